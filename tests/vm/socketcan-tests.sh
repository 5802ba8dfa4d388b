#!/bin/sh
# Runs the adapter's SocketCAN tests on real kernel CAN: boots the installed Debian kernel under
# qemu with this machine's root file system shared read-only, loads the CAN modules, creates the
# virtual CAN interfaces can0 and can1, and runs the test programs there.
#
# Usage: tests/vm/socketcan-tests.sh BUILD_DIR [SCRIPT]   (SCRIPT: run that instead of the tests)
# Needs: qemu-system-x86 linux-image-amd64 busybox-static kmod iproute2 (installed when missing).
set -eu
PATH="$PATH:/usr/sbin:/sbin"  # modprobe, for users whose PATH lacks the system folders
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
"$here/../../scripts/install-packages.sh" qemu-system-x86 linux-image-amd64 busybox-static kmod iproute2

kernel_version=$(ls /lib/modules | sort -V | tail -1)
work=$(mktemp -d /tmp/orvane-vm.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/initrd/bin" "$work/initrd/modules" "$work/exchange"

# An initramfs with busybox and the modules for 9p and CAN, in load order.
cp /bin/busybox "$work/initrd/bin/busybox"
n=0
for module in virtio_pci 9pnet_virtio 9p can_raw vcan; do
    modprobe -S "$kernel_version" --show-depends "$module" | awk '$1 == "insmod" { print $2 }'
done | awk '!seen[$0]++' | while read -r file; do
    n=$((n + 1))
    cp "$file" "$work/initrd/modules/$(printf '%02d' "$n")-$(basename "$file")"
done
if [ -z "$(ls "$work/initrd/modules")" ]; then
    echo "socketcan-tests: no kernel modules found for $kernel_version" >&2
    exit 1
fi

# The guest gets a fresh /tmp, so the test programs travel through the exchange folder. The log
# file's test on a file system that fills up runs there too, on a 16 kB tmpfs at /tmp/tiny.
cp "$build/tests/qtbus_tests" "$build/tests/traffic_tests" "$work/exchange/"
cat > "$work/exchange/run.sh" <<'RUN'
cd /tmp
QT_QPA_PLATFORM=offscreen /tmp/exchange/qtbus_tests --gtest_also_run_disabled_tests --gtest_filter='*SocketCan*' &&
    ORVANE_TINY_FS=/tmp/tiny /tmp/exchange/traffic_tests --gtest_filter='*FullFileSystem*'
RUN
# Another script to run in the guest instead (the benchmarks use this); it sees the host's files.
if [ -n "${2:-}" ]; then cp "$2" "$work/exchange/run.sh"; fi

cat > "$work/initrd/init" <<'INIT'
#!/bin/busybox sh
/bin/busybox --install -s /bin
mkdir -p /proc /sys /dev /host /exchange
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
for m in /modules/*; do insmod "$m" 2>/dev/null || true; done
mount -t 9p -o trans=virtio,version=9p2000.L,ro hostroot /host
mount -t 9p -o trans=virtio,version=9p2000.L exchange /exchange
for fs in proc sys dev; do mount --bind /$fs /host/$fs; done
mount -t tmpfs tmp /host/tmp
mkdir -p /host/tmp/tiny && mount -t tmpfs -o size=16k tiny /host/tmp/tiny
mkdir -p /host/tmp/exchange && mount --bind /exchange /host/tmp/exchange
chroot /host /bin/sh -c '
    ip link set lo up
    for i in can0 can1; do ip link add $i type vcan && ip link set $i up; done
    export HOME=/tmp
    sh /tmp/exchange/run.sh > /tmp/exchange/output 2>&1
    echo $? > /tmp/exchange/status'
sync
poweroff -f
INIT
chmod +x "$work/initrd/init"
(cd "$work/initrd" && find . | cpio -o -H newc 2>/dev/null | gzip -1 > "$work/initrd.gz")

timeout 900 qemu-system-x86_64 -m 2048 -smp 2 -nographic -no-reboot \
    -kernel "/boot/vmlinuz-$kernel_version" -initrd "$work/initrd.gz" \
    -append "console=ttyS0 panic=-1 loglevel=3 rdinit=/init" \
    -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on \
    -virtfs local,path="$work/exchange",mount_tag=exchange,security_model=none \
    > "$work/console" 2>&1 || true

if [ ! -f "$work/exchange/status" ]; then
    echo "socketcan-tests: the virtual machine did not finish; console tail:"
    tail -20 "$work/console"
    exit 1
fi
cat "$work/exchange/output"
exit "$(cat "$work/exchange/status")"
