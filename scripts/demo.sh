#!/bin/sh
# Builds topten and runs it on a scratch copy of the bundled Shift-JIS sample:
# shows the exchange file before and after (as UTF-8) and the place won.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh native
cmake --preset native >/dev/null
cmake --build --preset native --target topten >/dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/my game"
cp sample/exchange.txt "$scratch/my game/ranking.txt"

show() { iconv -f SHIFT_JIS -t UTF-8 "$1" | tr -d '\r'; }
echo "== exchange file before (name, score, current ranking):"
show "$scratch/my game/ranking.txt"
build/native/topten rankingentry "$scratch/my game/ranking.txt"
echo "== exchange file after (the new ranking):"
show "$scratch/my game/ranking.txt"
echo "== rank file (place won): $(cat "$scratch/my game/ranking.txt.sys")"
