REM The Delphi / Free Pascal quick start of the Windows README, 64-bit: these
REM lines, as a developer types them in the unpacked archive's folder, are
REM what check-pascal-quick-start.py carries out there.
mkdir pascal-game
copy topten.exe pascal-game
copy x64\topten_host.dll pascal-game
fpc -Px86_64 -Twin64 -Mdelphi -Fubindings -FEpascal-game examples\game.pas
pascal-game\game.exe 78400 Hanako
