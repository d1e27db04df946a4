#!/bin/sh
# Runs a command inside a throw-away VM that can execute 32-bit x86 code, on
# this machine's own files: Debian's kernel under QEMU (software emulation),
# the host's root filesystem read-only with a tmpfs over it, and the project
# folder writable at its own path. The command's output streams here; its exit
# status becomes this script's.
# Usage: scripts/vm/run.sh COMMAND [ARGS...]   (runs in the current folder,
# which must be inside the project). VM_TIMEOUT (seconds, default 7200) bounds
# the whole run; VM_MEMORY (MiB, default 4096) sizes the guest.
set -eu
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGS...]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
project=$(cd "$here/../.." && pwd)
working=$(pwd)
case "$working/" in
  "$project"/*) ;;
  *) echo "vm: run it from inside $project (the only folder the VM can write)" >&2; exit 2 ;;
esac

"$project/scripts/install-deps.sh" vm
vm=$project/build/vm
"$here/prepare.sh" "$vm"

session=$vm/session
rm -rf "$session"
mkdir -p "$session"
printf '%s\n' "$project" >"$session/project-path"
printf '%s\n' "$working" >"$session/working-folder"
# The command, each argument quoted for sh.
for argument in "$@"; do
  printf "'%s' " "$(printf '%s' "$argument" | sed "s/'/'\\\\''/g")"
done >"$session/command"
: >"$session/output.log"

qemu_pid=""
tail_pid=""
cleanup() {
  [ -n "$qemu_pid" ] && kill -9 "$qemu_pid" 2>/dev/null || true
  [ -n "$tail_pid" ] && kill "$tail_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# -cpu max alone makes 32-bit processes die with a kernel oops on IRET; SMAP
# off avoids it. No network: the guest needs none.
timeout --kill-after=10 "${VM_TIMEOUT:-7200}" qemu-system-x86_64 \
  -accel tcg,thread=multi -cpu max,-smap -smp "$(nproc)" -m "${VM_MEMORY:-4096}" \
  -nic none -no-reboot -display none -monitor none \
  -serial "file:$session/console.log" -serial "file:$session/output.log" \
  -kernel "$vm/vmlinuz" -initrd "$vm/initramfs.gz" \
  -append "console=ttyS0 panic=-1 loglevel=4" \
  -virtfs "local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap" \
  -virtfs "local,path=$project,mount_tag=project,security_model=none" &
qemu_pid=$!
tail -n +1 -f --pid="$qemu_pid" "$session/output.log" &
tail_pid=$!
qemu_status=0
wait "$qemu_pid" || qemu_status=$?
qemu_pid=""
wait "$tail_pid" 2>/dev/null || true
tail_pid=""

if [ ! -s "$session/status" ]; then
  if [ "$qemu_status" -eq 124 ] || [ "$qemu_status" -eq 137 ]; then
    echo "vm: the time limit of ${VM_TIMEOUT:-7200} s passed; the guest was stopped" >&2
  else
    echo "vm: the guest ended without finishing the command (QEMU status $qemu_status)" >&2
  fi
  echo "--- guest console (last 60 lines):" >&2
  tail -n 60 "$session/console.log" >&2 || true
  exit 1
fi
exit "$(cat "$session/status")"
