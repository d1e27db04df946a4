#!/bin/sh
# Plays the sample game (examples/game.c, built from a kit) through a new
# ranking in the scratch data folder DATA_HOME (XDG_DATA_HOME): an entry, a
# better one that pushes it down, and a score that does not rank and
# changes nothing. Each run starts in DATA_HOME, not in the game's folder, so
# the game must find topten beside itself. Checks what the game prints, and
# the ranking's files: ranking.txt, its place file .sys and its lock file
# .lock, in a folder of the player's alone.
#   play-sample.sh GAME DATA_HOME
set -eu
game=$1
data=$2
ranking=$data/topten-sample/ranking.txt
status=0
problem() {
  echo "play-sample.sh $game: $*" >&2
  status=1
}

rm -rf "$data"
mkdir -p "$data"
# Ten rows, each "PLACE NAME SCORE" once spaces are collapsed; the rows
# given, then empty ones.
table() {
  shown=0
  for row in "$@"; do
    echo "$row"
    shown=$((shown + 1))
  done
  while [ "$shown" -lt 10 ]; do
    shown=$((shown + 1))
    printf '%2d\n' "$shown"
  done
}
play() { # SCORE NAME EXPECTED...
  score=$1
  name=$2
  shift 2
  output=$(cd "$data" && XDG_DATA_HOME="$data" "$game" "$score" "$name" </dev/null 2>&1) || {
    problem "$score $name failed: $output"
    return
  }
  first=$(echo "$output" | head -n 1)
  [ "$first" = "Ranking: $ranking" ] || problem "$score $name: first line $first"
  shown=$(echo "$output" | tail -n +2 | sed 's/  */ /g; s/ $//')
  expected=$(for line in "$@"; do echo "$line"; done)
  [ "$shown" = "$expected" ] || problem "$score $name printed:
$output
expected, spaces collapsed:
$expected"
}

play 78400 Hanako "Place 1!" "$(table " 1 Hanako 78400")"
play 91500 花子 "Place 1!" "$(table " 1 花子 91500" " 2 Hanako 78400")"
cp "$ranking" "$data/before" || problem "no ranking after two entries"
play 0 Taro "0 does not make the ten best." "$(table " 1 花子 91500" " 2 Hanako 78400")"
cmp -s "$ranking" "$data/before" || problem "a score that does not rank changed the ranking"

# The place file holds the last entry's place; the lock file stays empty.
[ "$(cat "$ranking.sys" 2>&1)" = 1 ] || problem "$ranking.sys: $(cat "$ranking.sys" 2>&1)"
[ -f "$ranking.lock" ] && [ ! -s "$ranking.lock" ] || problem "no empty $ranking.lock"
[ "$(stat -c %a "$data/topten-sample")" = 700 ] ||
  problem "topten-sample has mode $(stat -c %a "$data/topten-sample")"
[ "$status" -eq 0 ] && echo "$game: entered two results and one that does not rank, in $ranking"
exit "$status"
