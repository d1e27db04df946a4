#!/bin/sh
# Prepares what the test VM boots: Debian's own kernel (which runs 32-bit x86
# code) and a small initramfs that mounts the host's files over 9p.
# Usage: prepare.sh VM_DIR. The kernel is fetched once into VM_DIR/kernel; the
# initramfs is remade every time, as it is cheap and follows scripts/vm/init.
set -eu
vm=$1
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$vm"
kernel_root=$vm/kernel

# Debian's kernel package, unpacked rather than installed: installing it would
# rebuild the host's own initramfs twice, and the host never boots it.
if [ ! -f "$kernel_root/.ready" ]; then
  rm -rf "$kernel_root" "$vm/download"
  mkdir -p "$kernel_root" "$vm/download"
  image_package() {
    apt-cache depends linux-image-amd64 2>/dev/null |
      sed -n 's/^ *Depends: \(linux-image-[0-9][^ ]*\)$/\1/p' | head -n 1
  }
  package=$(image_package)
  if [ -z "$package" ] || ! (cd "$vm/download" && apt-get download -q "$package" >/dev/null 2>&1); then
    as_root=""
    [ "$(id -u)" -eq 0 ] || as_root="sudo"
    $as_root apt-get update -qq
    package=$(image_package)
    [ -n "$package" ] || { echo "vm: no linux-image-amd64 in the package lists" >&2; exit 1; }
    (cd "$vm/download" && apt-get download -q "$package")
  fi
  dpkg-deb -x "$vm"/download/*.deb "$kernel_root"
  version=$(ls "$kernel_root/lib/modules")
  depmod -b "$kernel_root" "$version"
  rm -rf "$vm/download"
  touch "$kernel_root/.ready"
fi
version=$(ls "$kernel_root/lib/modules")
cp "$kernel_root/boot/vmlinuz-$version" "$vm/vmlinuz"

# The initramfs: a static busybox, the modules for virtio, 9p and overlayfs in
# the order their dependencies need, the init script and the guest script.
tree=$vm/initramfs
rm -rf "$tree"
mkdir -p "$tree/bin" "$tree/modules" "$tree/proc" "$tree/sys" "$tree/dev"
cp /bin/busybox "$tree/bin/busybox"
cp "$here/init" "$tree/init"
cp "$here/guest.sh" "$tree/guest.sh"
chmod 755 "$tree/init" "$tree/guest.sh"
: >"$tree/modules/order"
for module in virtio_pci 9pnet_virtio 9p overlay; do
  modprobe -d "$kernel_root" -S "$version" --show-depends "$module" |
    awk '$1 == "insmod" { print $2 }'
done | awk '!seen[$0]++' | while read -r path; do
  name=$(basename "$path")
  cp "$path" "$tree/modules/$name"
  echo "$name" >>"$tree/modules/order"
done
(cd "$tree" && find . | cpio -o -H newc --quiet | gzip -1) >"$vm/initramfs.gz"
