#!/usr/bin/env bash
# Writes COUNT generated to-do items straight into a running (or stopped) test
# server's storage, much faster than PUTting them one by one. The calendar is
# created (VTODO) when missing. Items are named seed-CALENDAR-NNNNNN.ics, counting
# from FIRST (default 1), so a second call with another FIRST adds more.
#
# Usage: seed-tasks.sh SERVER_ENV CALENDAR COUNT [FIRST]
#   SERVER_ENV: the server.env a start script wrote (or a fixture's baikal.env).
#   SEED_OBJECT_INDEX=1: (Baikal-like server) also add an index on the object table, which the
#   server as set up does not have.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"

[ $# -ge 3 ] && [ $# -le 4 ] || die "usage: $0 SERVER_ENV CALENDAR COUNT [FIRST]"
envfile=$1
[ -r "$envfile" ] || die "cannot read $envfile"
server=$(env_value "$envfile" DAV_SERVER) || die "$envfile names no DAV_SERVER"
dir=$(env_value "$envfile" DAV_DATA_DIR) || die "$envfile names no DAV_DATA_DIR"
user=$(env_value "$envfile" DAV_USER) || die "$envfile names no DAV_USER"
exec php -d display_errors=stderr -d "include_path=.:/usr/share/php" "$here/seed.php" \
  "$server" "$dir" "$user" "$2" "$3" "${4:-1}"
