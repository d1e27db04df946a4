# The Delphi / Free Pascal quick start of the Windows README, 32-bit: these
# lines build the sample game in a shell with Free Pascal for 32-bit Windows,
# and pascal-quick-start.bat runs it; check-pascal-quick-start.py runs both
# from the unpacked archive's folder.
mkdir -p pascal-game
cp topten.exe x86/topten_host.dll pascal-game/
fpc -Pi386 -Twin32 -Mdelphi -Fubindings -FEpascal-game examples/game.pas
