#!/bin/sh
# Exits 0 when clang can build a libFuzzer target with the sanitizers.
set -eu
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' >"$dir/t.cpp"
clang++ -fsanitize=fuzzer,address,undefined "$dir/t.cpp" -o "$dir/t" >/dev/null 2>&1
