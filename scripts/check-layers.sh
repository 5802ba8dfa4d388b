#!/bin/sh
# Fails on any include that runs against the order of the folders:
#   traffic <- canserver <- canopen <- device <- ui <- app
# A folder includes only from itself and the folders below it. Window code of a lower folder lives
# in its widgets/ subfolder, which stands between ui and app. canserver/qtbus is part of canserver
# and the only core folder that may use Qt (Core and SerialBus). sim stands beside the order: it
# uses traffic, canserver, the protocol vocabulary of canopen and the TOVA object map of device,
# and only app may use it. tools/ (programs beside the main one) stands above app. Qt Widgets
# headers appear only in ui/, app/ (not app/logic/), tools/ and */widgets/; the toolkit-free core
# includes no Qt header at all.
set -eu
cd "$(dirname "$0")/.."

widgets_dir=$(find /usr/include -maxdepth 3 -type d -name QtWidgets -path '*qt6*' 2>/dev/null | head -n 1)
widgets_list=$(mktemp)
trap 'rm -f "$widgets_list"' EXIT
if [ -n "$widgets_dir" ]; then ls "$widgets_dir" > "$widgets_list"; fi

git ls-files 'src/*.h' 'src/*.cpp' | xargs awk -v widgets="$widgets_list" '
function rank(path) {
    if (path ~ /(^|\/)widgets\//) return 55
    if (path ~ /^traffic\//) return 10
    if (path ~ /^canserver\//) return 20
    if (path ~ /^canopen\//) return 30
    if (path ~ /^device\//) return 40
    if (path ~ /^ui\//) return 50
    if (path ~ /^app\//) return 60
    if (path ~ /^tools\//) return 70
    if (path ~ /^sim\//) return 35
    return -1
}
function allowed_in_sim(target) {
    return target ~ /^(traffic|canserver|sim)\// ||
           target ~ /^canopen\/(FunctionCodes|SdoProtocol|SdoAbortCode)\.h$/ ||
           target == "device/TovaObjectMap.h"
}
function fail(message) {
    printf "%s:%d: %s\n", FILENAME, FNR, message
    failures++
}
BEGIN {
    if (widgets != "") while ((getline name < widgets) > 0) widgetHeader[name] = 1
}
FNR == 1 {
    file = FILENAME
    sub(/^src\//, "", file)
    own = rank(file)
    if (own < 0) fail("file outside the layered folders")
    core = file !~ /^(ui|app|tools)\// && file !~ /\/widgets\// && file !~ /^canserver\/qtbus\// && file != "sim/tova_node_main.cpp" || file ~ /^app\/logic\//
    windowCode = file ~ /^(ui|app|tools)\// && file !~ /^app\/logic\// || file ~ /\/widgets\//
}
/^[ \t]*#[ \t]*include[ \t]*"/ {
    target = $0
    sub(/^[^"]*"/, "", target)
    sub(/".*$/, "", target)
    if (target !~ /\//) next
    if (file ~ /^sim\//) {
        if (!allowed_in_sim(target)) fail("sim includes " target)
        next
    }
    if (target ~ /^sim\// && file !~ /^(app|tools)\// || target ~ /^app\/logic\// && file !~ /^(app|tools)\//) {
        fail(file " includes " target)
        next
    }
    targetRank = rank(target)
    if (targetRank < 0) fail("include outside the layered folders: " target)
    else if (targetRank > own && !(target ~ /^sim\// && file ~ /^(app|tools)\//)) fail(file " includes " target " from a higher layer")
}
/^[ \t]*#[ \t]*include[ \t]*</ {
    target = $0
    sub(/^[^<]*</, "", target)
    sub(/>.*$/, "", target)
    if (target !~ /^Q/) next
    if (core) fail("Qt header in the toolkit-free core: " target)
    else if (!windowCode && (target in widgetHeader || target ~ /^QtWidgets\//)) fail("Qt Widgets header outside window code: " target)
}
END {
    if (failures > 0) {
        printf "%d include(s) against the order of the folders\n", failures
        exit 1
    }
    print "includes follow the order of the folders"
}'
