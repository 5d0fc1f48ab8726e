#!/usr/bin/env bash
# Stops a test server started by start-baikal.sh or start-radicale.sh, by the pid
# recorded in its data folder. Usage: stop.sh DATA_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
[ $# -eq 1 ] || die "usage: $0 DATA_DIR"
[ -d "$1" ] || die "no such folder: $1"
dir=$(cd "$1" && pwd)
stop_recorded_server "$dir"
