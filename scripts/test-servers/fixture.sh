#!/usr/bin/env bash
# Sets up or tears down one test server for the test suite (run by CTest fixtures).
#
# Usage: fixture.sh setup|cleanup baikal|radicale STATE_DIR
#
# setup: starts the server afresh on a free port with its data in STATE_DIR/NAME,
#   a user "tester" and a newly drawn password, then writes STATE_DIR/NAME.env
#   (DAV_BASE_URL, DAV_USER, DAV_PASSWORD, calendar URLs, ...) for the tests.
# cleanup: removes STATE_DIR/NAME.env and stops the server. The data folder and
#   the server's log stay for a look after a failed run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"

[ $# -eq 3 ] || die "usage: $0 setup|cleanup baikal|radicale STATE_DIR"
action=$1 name=$2
case "$name" in baikal|radicale) ;; *) die "unknown server: $name";; esac
mkdir -p "$3"
state=$(cd "$3" && pwd)
dir="$state/$name"
info="$state/$name.env"

case "$action" in
  setup)
    rm -f "$info"
    if [ -d "$dir" ]; then
      stop_recorded_server "$dir"
      rm -rf "$dir"
    fi
    export DAV_USER=tester
    DAV_PASSWORD=$(od -An -tx1 -N12 /dev/urandom | tr -d ' \n')
    export DAV_PASSWORD
    # Another process may take the chosen port before the server binds it: the
    # start script notices, and the next attempt draws another port.
    for attempt in 1 2 3 4 5; do
      port=$(free_port)
      if out=$("$here/start-$name.sh" "$port" "$dir" 2>&1); then
        (umask 077; cp "$dir/server.env" "$info.tmp")
        mv -f "$info.tmp" "$info"
        echo "$name: $out (attempt $attempt; details in $info)"
        exit 0
      fi
      echo "$name: attempt $attempt on port $port failed: $out" >&2
      stop_recorded_server "$dir"
    done
    die "$name did not start"
    ;;
  cleanup)
    rm -f "$info"
    [ -d "$dir" ] && stop_recorded_server "$dir"
    echo "$name stopped"
    ;;
  *) die "unknown action: $action" ;;
esac
