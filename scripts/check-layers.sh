#!/bin/sh
# Fails on any include that runs against the order of the folders. Each folder may include from the
# folders listed for it below, and from nothing else; a file belongs to the longest folder of the
# table that holds it.
#
#   base             text and file basics
#   traffic          frames, message list, log                        base
#   protocol         the bus's vocabulary and the decoder             base traffic
#   trace            the trace: filters, trace files                  base traffic protocol
#   dictionary       EDS and DCF files, the EDS folder                base traffic protocol
#   canserver        the CAN server contract, the port connection     base traffic protocol
#   canserver/qtbus  the QtSerialBus adapter (Qt Core, SerialBus)     ... canserver
#   canopen          the CANopen master                               base traffic protocol canserver dictionary
#   device           the TOVA engine                                  ... canopen
#   sim              simulated buses and nodes, beside the engine     base traffic protocol canserver dictionary
#   setup            settings file and port set-up (Qt Core)          ... canserver, qtbus, sim
#   ui               the window kit: knows no protocol                base
#   windows          the windows, one folder per family               the engine, ui
#   app/logic        the program's toolkit-free window rules          the engine, setup
#   app              the program                                      the engine, setup, ui, windows
#   tools/cli        orvane-cli (Qt Core, no window code)             the engine, setup
#   tools/simnode    orvane-simnode (Qt Core, no window code)         base traffic protocol dictionary sim
#   tools/render     the window renderer                              everything
#
# Qt: the engine, sim and app/logic include no Qt header at all; canserver/qtbus, setup, tools/cli
# and tools/simnode include no header of Qt Widgets, Gui or Charts.
set -eu
cd "$(dirname "$0")/.."

window_list=$(mktemp)
trap 'rm -f "$window_list"' EXIT
for module in QtWidgets QtGui QtCharts; do
    dir=$(find /usr/include -maxdepth 3 -type d -name "$module" -path '*qt6*' 2>/dev/null | head -n 1)
    if [ -n "$dir" ]; then ls "$dir" >> "$window_list"; fi
done

git ls-files 'src/*.h' 'src/*.cpp' | xargs awk -v windowHeaders="$window_list" '
BEGIN {
    engine = "base traffic protocol trace dictionary canserver canopen device"
    allowed["base"] = "base"
    allowed["traffic"] = "base traffic"
    allowed["protocol"] = "base traffic protocol"
    allowed["trace"] = "base traffic protocol trace"
    allowed["dictionary"] = "base traffic protocol dictionary"
    allowed["canserver"] = "base traffic protocol canserver"
    allowed["canserver/qtbus"] = "base traffic protocol canserver canserver/qtbus"
    allowed["canopen"] = "base traffic protocol dictionary canserver canopen"
    allowed["device"] = engine
    allowed["sim"] = "base traffic protocol dictionary canserver sim"
    allowed["setup"] = "base traffic protocol canserver canserver/qtbus sim setup"
    allowed["ui"] = "base ui"
    allowed["windows/canopen"] = engine " ui windows/canopen"
    allowed["windows/tova"] = engine " ui windows/tova"
    allowed["windows/trace"] = engine " ui windows/trace"
    allowed["app/logic"] = engine " setup app/logic"
    allowed["app"] = engine " setup ui windows/canopen windows/tova windows/trace app/logic app"
    allowed["tools/cli"] = engine " setup tools/cli"
    allowed["tools/simnode"] = "base traffic protocol dictionary sim tools/simnode"
    allowed["tools/render"] = engine " sim setup canserver/qtbus ui windows/canopen windows/tova windows/trace app/logic app tools/render"
    # Which Qt headers a folder may include: none, core (no window module) or all.
    qt["canserver/qtbus"] = "core"; qt["setup"] = "core"; qt["tools/cli"] = "core"; qt["tools/simnode"] = "core"
    qt["ui"] = "all"; qt["windows/canopen"] = "all"; qt["windows/tova"] = "all"; qt["windows/trace"] = "all"; qt["app"] = "all"
    qt["tools/render"] = "all"
    while ((getline name < windowHeaders) > 0) windowHeader[name] = 1
}
function folder(path,    best, f) {
    best = ""
    for (f in allowed)
        if (index(path, f "/") == 1 && length(f) > length(best)) best = f
    return best
}
function mayInclude(own, target,    n, list, i) {
    n = split(allowed[own], list, " ")
    for (i = 1; i <= n; i++) if (list[i] == target) return 1
    return 0
}
function fail(message) {
    printf "%s:%d: %s\n", FILENAME, FNR, message
    failures++
}
FNR == 1 {
    file = FILENAME
    sub(/^src\//, "", file)
    own = folder(file)
    if (own == "") fail("file outside the folders of the table")
}
own != "" && /^[ \t]*#[ \t]*include[ \t]*"/ {
    target = $0
    sub(/^[^"]*"/, "", target)
    sub(/".*$/, "", target)
    if (target !~ /\//) next
    targetFolder = folder(target)
    if (targetFolder == "") fail("include outside the folders of the table: " target)
    else if (!mayInclude(own, targetFolder)) fail(own " includes " target)
}
own != "" && /^[ \t]*#[ \t]*include[ \t]*</ {
    target = $0
    sub(/^[^<]*</, "", target)
    sub(/>.*$/, "", target)
    if (target !~ /^Q/) next
    level = (own in qt) ? qt[own] : "none"
    if (level == "none") fail("Qt header in the toolkit-free " own ": " target)
    else if (level == "core" && (target in windowHeader || target ~ /^Qt(Widgets|Gui|Charts)\//))
        fail("window header in " own ": " target)
}
END {
    if (failures > 0) {
        printf "%d include(s) against the order of the folders\n", failures
        exit 1
    }
    print "includes follow the order of the folders"
}'
