# The Delphi / Free Pascal quick start of the Windows README, 64-bit: these
# lines build the sample game in a shell with Free Pascal for 64-bit Windows,
# and pascal-quick-start.bat runs it; check-pascal-quick-start.py runs both
# from the unpacked archive's folder.
mkdir -p pascal-game
cp topten.exe x64/topten_host.dll pascal-game/
fpc -Px86_64 -Twin64 -Mdelphi -Fubindings -FEpascal-game examples/game.pas
