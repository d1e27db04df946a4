#!/bin/sh
# Writes a .tar.gz of FOLDER whose bytes depend only on the files' contents,
# after adding FOLDER/SHA256SUMS (the sha256sum lines of every other file,
# names relative to FOLDER). Entries are sorted by name, every time is EPOCH,
# owners are 0, modes are 0755 for folders and programs and 0644 for the
# rest, whatever the umask of the build; gzip stores no name or time.
#   make-tar.sh OUTPUT EPOCH FOLDER
set -eu
output=$1
epoch=$2
folder=$3
parent=$(dirname "$folder")
top=$(basename "$folder")
rm -f "$folder/SHA256SUMS" "$output"
(cd "$folder" && find . -type f -printf '%P\0' | LC_ALL=C sort -z | xargs -0 sha256sum --) \
  >"$parent/SHA256SUMS"
mv "$parent/SHA256SUMS" "$folder/SHA256SUMS"
(cd "$parent" && LC_ALL=C tar --create --file="$output.tar" --format=gnu --sort=name \
  --owner=0 --group=0 --numeric-owner --mtime="@$epoch" --mode='u=rwX,go=rX' "$top")
# Compressed into a new file, then renamed, so a failed run leaves no archive.
gzip -9 -n -c "$output.tar" >"$output.partial"
rm "$output.tar"
mv "$output.partial" "$output"
