#!/bin/sh
# Exits 0 when this machine can run 32-bit x86 programs, which 32-bit Wine
# needs. Some kernels are built without that support.
set -eu
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf '.globl _start\n_start:\n movl $1, %%eax\n xorl %%ebx, %%ebx\n int $0x80\n' >"$dir/probe.s"
as --32 -o "$dir/probe.o" "$dir/probe.s" 2>/dev/null &&
  ld -m elf_i386 -o "$dir/probe" "$dir/probe.o" 2>/dev/null &&
  "$dir/probe" 2>/dev/null
