#!/usr/bin/env bash
# The desktop entry, the AppStream metainfo and the man pages as a desktop and man(1) read
# them: each must pass its validator without a warning.
#   check_metadata.sh GENERATED_DIST_DIR APP_ID
set -euo pipefail
dist="$1"
app_id="$2"

desktop-file-validate "$dist/$app_id.desktop"
appstreamcli validate --no-net --pedantic "$dist/$app_id.metainfo.xml"

# Exec runs the program without any option, as the issue of an installed launcher asks.
grep -qx 'Exec=vorpa-sms' "$dist/$app_id.desktop"
grep -qx 'Categories=Network;' "$dist/$app_id.desktop"
grep -q '^Name\[zh_CN\]=' "$dist/$app_id.desktop"
# The number board, the history and the statistics window open from the entry's actions too.
grep -qx 'Actions=board;history;stats;' "$dist/$app_id.desktop"
action() {  # the lines of the entry's action $1, up to the next group
    sed -n "/^\[Desktop Action $1\]\$/,/^\$/p" "$dist/$app_id.desktop"
}
action board | grep -qx 'Exec=vorpa-sms --board'
action board | grep -qx 'Name=号码面板'
action history | grep -qx 'Exec=vorpa-sms --history'
action history | grep -qx 'Name=历史记录'
action stats | grep -qx 'Exec=vorpa-sms --stats'
action stats | grep -qx 'Name=统计'

for page in vorpa-sms vorpa-sim vorpa-cli; do
    warnings="$(groff -man -Kutf8 -Tutf8 -ww -z "$dist/man/$page.1" 2>&1)"
    if [ -n "$warnings" ]; then
        echo "$page.1: $warnings" >&2
        exit 1
    fi
    gzip -t "$dist/man/$page.1.gz"
done
echo "metadata valid"
