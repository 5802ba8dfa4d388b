#!/bin/sh
# CPU per received frame of the program's receive road against a plain listener, side by side on
# the same flood: over virtualcan against Qt's canbusutil, and (with --vm) over kernel SocketCAN in
# the VM against candump logging to a file. The program side is bench/peer_receiver: a port window
# (offscreen) in "TOVA" format logging to a file. Prints frames taken by each and the ratio.
#
# Usage: bench/peer-ratio.sh [BUILD_DIR] [--vm]     (COUNT and RATE from the environment)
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

virtualcan
