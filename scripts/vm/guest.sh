#!/bin/sh
# Runs inside the test VM as its first process, in the host's own userland:
# mounts the usual kernel file systems and the project folder at its host
# path, runs the session's command in its folder with its output on the second
# serial port, stores the exit status in the session folder and powers the VM
# off. Usage (from the initramfs): guest.sh PROJECT_PATH SHARE_OPTIONS
project=$1
share_options=$2
session=$project/build/vm/session
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mkdir -p /dev/pts /dev/shm
mount -t devpts devpts /dev/pts
mount -t tmpfs tmpfs /dev/shm
mount -t tmpfs tmpfs /tmp
mount -t tmpfs tmpfs /run
mkdir -p "$project"
if ! mount -t 9p -o "$share_options" project "$project"; then
  echo "vm guest: cannot mount the project at $project"
  busybox poweroff -f
fi
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
export HOME=/root LANG=C.UTF-8
# Through a pipe, not straight to the serial port: on a terminal, ctest and
# GoogleTest would colour their output.
cd "$(cat "$session/working-folder")" && {
  sh "$session/command" </dev/null 2>&1
  echo $? >"$session/status"
} | cat >/dev/ttyS1
# Wineservers left running save their prefix's registry when asked to end;
# a power-off would lose it.
if pkill -TERM -x wineserver 2>/dev/null; then
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    pgrep -x wineserver >/dev/null || break
    sleep 1
  done
fi
sync
busybox poweroff -f
