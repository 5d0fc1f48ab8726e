#!/usr/bin/env bash
# Starts the Baikal-like CalDAV server (sabre/dav under PHP's built-in web server)
# in the background and prints its CalDAV base URL.
#
# Usage: DAV_USER=name DAV_PASSWORD=secret start-baikal.sh PORT DATA_DIR
# Optional environment: BAIKAL_AUTH=digest|basic (default digest),
#   BAIKAL_WORKERS (parallel PHP workers, default 4).
# DATA_DIR is created when missing; a database already there is kept and the
# user's password set anew. Writes DATA_DIR/server.pid, server.log, server.env.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"

[ $# -eq 2 ] || die "usage: DAV_USER=name DAV_PASSWORD=secret $0 PORT DATA_DIR"
port=$1
check_port "$port"
check_credentials
auth=$(echo "${BAIKAL_AUTH:-digest}" | tr '[:upper:]' '[:lower:]')
case "$auth" in digest|basic) ;; *) die "BAIKAL_AUTH must be digest or basic";; esac
workers=${BAIKAL_WORKERS:-4}
[[ "$workers" =~ ^[1-9][0-9]*$ ]] || die "BAIKAL_WORKERS must be a positive number"

mkdir -p "$2"
dir=$(cd "$2" && pwd)
stop_recorded_server "$dir"

BAIKAL_DATA_DIR=$dir php -d display_errors=stderr "$here/baikal/setup.php"

root="http://127.0.0.1:$port/"
base="${root}dav.php/"
BAIKAL_DATA_DIR=$dir BAIKAL_AUTH=$auth PHP_CLI_SERVER_WORKERS=$workers \
  launch_server "$dir" php -d display_errors=0 -d log_errors=1 -d "error_log=$dir/php-errors.log" \
    -d "include_path=.:/usr/share/php" -S "127.0.0.1:$port" "$here/baikal/router.php"
wait_until_answers "$dir" "$base" 401

# Make sure the answer came from our server, not from another one on that port.
curl -s -o /dev/null -D - --max-time 30 "$base" | grep -qi '^WWW-Authenticate:.*realm="BaikalDAV"' \
  || die "port $port answers, but not as this server (is another server using it?)"

home="${base}calendars/$DAV_USER/"
write_server_env "$dir" \
  "DAV_SERVER=baikal" \
  "DAV_ROOT_URL=$root" \
  "DAV_BASE_URL=$base" \
  "DAV_AUTH=$auth" \
  "DAV_REALM=BaikalDAV" \
  "DAV_USER=$DAV_USER" \
  "DAV_PASSWORD=$DAV_PASSWORD" \
  "DAV_PRINCIPAL_URL=${base}principals/$DAV_USER/" \
  "DAV_CALENDAR_HOME_URL=$home" \
  "DAV_TASKS_URL=${home}tasks/" \
  "DAV_EVENTS_URL=${home}events/" \
  "DAV_DATA_DIR=$dir" \
  "DAV_PID=$(cat "$dir/server.pid")"
echo "$base"
