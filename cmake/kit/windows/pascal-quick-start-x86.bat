REM The Delphi / Free Pascal quick start of the Windows README, 32-bit: these
REM lines, as a developer types them in the unpacked archive's folder, are
REM what check-pascal-quick-start.py carries out there.
mkdir pascal-game
copy topten.exe pascal-game
copy x86\topten_host.dll pascal-game
fpc -Pi386 -Twin32 -Mdelphi -Fubindings -FEpascal-game examples\game.pas
pascal-game\game.exe 78400 Hanako
