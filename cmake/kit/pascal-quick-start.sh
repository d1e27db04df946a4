# The Delphi / Free Pascal quick start of the Linux README: these lines, as
# a developer types them in the unpacked archive's folder, are what
# check-pascal-quick-start.py carries out there.
mkdir -p pascal-game
cp bin/topten lib/libtopten_host.so.1 pascal-game/
fpc -Mdelphi -Fushare/topten/delphi -Fllib -k-rpath='$ORIGIN' -FEpascal-game share/doc/topten/examples/game.pas
pascal-game/game 78400 Hanako
