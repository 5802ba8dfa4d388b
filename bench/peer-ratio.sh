#!/bin/sh
# CPU per received frame of the program's receive road against a plain listener, side by side on
# the same flood: over virtualcan against Qt's canbusutil, and (with --vm) over kernel SocketCAN in
# the VM against candump logging to a file. The program side is bench/peer_receiver: a port window
# (offscreen) in "TOVA" format logging to a file. Prints frames taken by each and the ratio.
#
# Usage: bench/peer-ratio.sh [BUILD_DIR] [--vm | --vm-only]   (COUNT, RATE, RATES, TRACE from the environment)
set -eu
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
count=${COUNT:-300000}
rate=${RATE:-100000}
hz=$(getconf CLK_TCK)

cpu_of() {  # user + system seconds of a running process
    awk -v hz="$hz" '{ printf "%.3f", ($14 + $15) / hz }' "/proc/$1/stat"
}

ratio() {  # name program_cpu program_frames peer_cpu peer_frames sent
    awk -v n="$1" -v pc="$2" -v pf="$3" -v qc="$4" -v qf="$5" -v s="$6" 'BEGIN {
        printf "%s: sent %d; program %d frames, %.2f us/frame; peer %d frames, %.2f us/frame; ratio %.2f\n",
            n, s, pf, pc * 1e6 / pf, qf, qc * 1e6 / qf, (pc / pf) / (qc / qf) }'
}

virtualcan() {
    work=$(mktemp -d /tmp/orvane-peer.XXXXXX)
    port=$((42000 + $$ % 8000))
    url="tcp://127.0.0.1:$port/"
    # The flood hosts the bus; the listeners attach during its first seconds.
    "$build/bench/virtualcan_flood" virtualcan "${url}can0" "$count" "$rate" 6000 > "$work/flood.out" &
    flood=$!
    sleep 1
    /usr/lib/qt6/bin/canbusutil -l virtualcan "${url}can0" > "$work/canbusutil.out" &
    util=$!
    QT_QPA_PLATFORM=offscreen "$build/bench/peer_receiver" virtualcan "${url}{port}" can0 "$work/program.log" 2000 \
        > "$work/program.out" 2> "$work/program.err" &
    program=$!
    wait "$flood"
    wait "$program" || { echo "program failed:"; cat "$work/program.err"; }
    util_cpu=$(cpu_of "$util")
    kill -INT "$util" 2> /dev/null || true
    wait "$util" 2> /dev/null || true
    util_frames=$(grep -c . "$work/canbusutil.out" || true)
    program_frames=$(awk '{ print $2 }' "$work/program.out")
    program_cpu=$(awk '{ print $4 }' "$work/program.out")
    ratio "virtualcan vs canbusutil" "$program_cpu" "$program_frames" "$util_cpu" "$util_frames" "$count"
    rm -rf "$work"
}

# The same over kernel SocketCAN in the virtual machine: cangen floods can0 at each rate of RATES
# (frames/s; 10 s each), candump -L logs it to a file, the program's road listens beside it (with
# TRACE=1 in the environment: its Trace window open, following, and recording to a pcapng file).
# The machine is emulated (nested KVM hangs the guest here), so only the ratios count, and a rate the
# emulated flood cannot reach is printed as the time the flood took.
socketcan_in_vm() {
    ./scripts/install-packages.sh can-utils
    script=$(mktemp /tmp/orvane-peer-vm.XXXXXX)
    {
        echo "cd /tmp"
        for rate in ${RATES:-1000 4000 20000}; do
            gap=$(awk -v r="$rate" 'BEGIN { printf "%.4f", 1000 / r }')
            frames=$((rate * ${SECONDS_PER_RATE:-10}))
            cat <<VM
rm -f /tmp/candump.log /tmp/program.log /tmp/trace.pcapng /tmp/ready
candump -L can0 > /tmp/candump.log &
dump=\$!
READY_FILE=/tmp/ready TRACE_RECORD=${TRACE:+/tmp/trace.pcapng} QT_QPA_PLATFORM=offscreen "$build/bench/peer_receiver" socketcan "{port}" can0 /tmp/program.log 10000 \
    > /tmp/program.out 2> /tmp/program.err &
program=\$!
waited=0
while [ ! -e /tmp/ready ] && [ \$waited -lt 600 ]; do sleep 0.2; waited=\$((waited + 1)); done
cpu() { awk -v hz=\$(getconf CLK_TCK) '{ printf "%.3f", (\$14 + \$15) / hz }' /proc/\$1/stat; }
program_cpu0=\$(cpu \$program)
dump_cpu0=\$(cpu \$dump)
start=\$(date +%s.%N)
cangen can0 -g $gap -n $frames -I 181 -L 8 -D i
took=\$(awk -v s=\$start -v e=\$(date +%s.%N) 'BEGIN { printf "%.2f", e - s }')
sleep 2
# Both are read at the same moments: from the program's readiness to two seconds after the flood.
program_cpu=\$(awk -v a=\$program_cpu0 -v b=\$(cpu \$program) 'BEGIN { printf "%.3f", b - a }')
dump_cpu=\$(awk -v a=\$dump_cpu0 -v b=\$(cpu \$dump) 'BEGIN { printf "%.3f", b - a }')
wait \$program || cat /tmp/program.err
kill -INT \$dump
wait \$dump 2> /dev/null
echo "vm $rate \$took \$(awk '{ print \$2 }' /tmp/program.out) \$program_cpu \$(grep -c . /tmp/candump.log) \$dump_cpu"
VM
        done
        cat <<VM
IDLE_SECONDS=20 TRACE_RECORD=${TRACE:+/tmp/trace.pcapng} QT_QPA_PLATFORM=offscreen "$build/bench/peer_receiver" socketcan "{port}" can0 /tmp/idle.log
VM
    } > "$script"
    tests/vm/socketcan-tests.sh "$build" "$script" > "$script.out" || { cat "$script.out"; exit 1; }
    grep '^vm ' "$script.out" | while read -r _ rate took program_frames program_cpu dump_frames dump_cpu; do
        ratio "SocketCAN in the VM at $rate frames/s (flood took $took s) vs candump -L" \
            "$program_cpu" "$program_frames" "$dump_cpu" "$dump_frames" "$((rate * ${SECONDS_PER_RATE:-10}))"
    done
    grep '^idle ' "$script.out" | sed 's/^/SocketCAN in the VM, open port without traffic: /'
    rm -f "$script" "$script.out"
}

if [ "${2:-}" = "--vm-only" ]; then socketcan_in_vm; exit 0; fi
virtualcan
if [ "${2:-}" = "--vm" ]; then socketcan_in_vm; fi
