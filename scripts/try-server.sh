#!/usr/bin/env bash
# A CalDAV server to try the program with, on this machine only: starts one of the test servers
# (scripts/test-servers) with a demo account holding a few tasks and events, and prints the
# address, user and password to sign in with. It keeps running in the background.
#
# Usage: scripts/try-server.sh [baikal|radicale]   start it (Baikal-like by default)
#        scripts/try-server.sh stop                stop it
# Its data stays in ${XDG_CACHE_HOME:-~/.cache}/quorvel/try-server (TRY_SERVER_DIR moves it): a
# second start keeps the account, its password and what you changed; starting the other server
# starts afresh. TRY_SERVER_PORT picks the port (default 8642, or a free one when that is taken).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/test-servers/common.sh"

dir=${TRY_SERVER_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvel/try-server}
what=${1:-baikal}
case "$what" in
  stop)
    if [ -d "$dir" ]; then "$here/test-servers/stop.sh" "$dir"; fi
    echo "try-server: stopped"
    exit 0
    ;;
  baikal|radicale) ;;
  *) die "usage: $0 [baikal|radicale|stop]" ;;
esac
for tool in curl php radicale htpasswd python3; do
  command -v "$tool" >/dev/null 2>&1 || die "$tool is missing: run scripts/install-deps.sh first"
done

mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
stop_recorded_server "$dir"
previous=""
if [ -f "$dir/server.env" ]; then previous=$(env_value "$dir/server.env" DAV_SERVER || true); fi
if [ -n "$previous" ] && [ "$previous" != "$what" ]; then
  # Another server's storage: start afresh.
  find "$dir" -mindepth 1 -delete
fi

export DAV_USER=demo
DAV_PASSWORD=""
if [ -f "$dir/server.env" ]; then DAV_PASSWORD=$(env_value "$dir/server.env" DAV_PASSWORD || true); fi
if [ -z "$DAV_PASSWORD" ]; then DAV_PASSWORD=$(od -An -tx1 -N6 /dev/urandom | tr -d ' \n'); fi
export DAV_PASSWORD

port=${TRY_SERVER_PORT:-8642}
check_port "$port"
if ! out=$("$here/test-servers/start-$what.sh" "$port" "$dir" 2>&1); then
  [ -z "${TRY_SERVER_PORT:-}" ] || die "the server did not start on port $port: $out"
  stop_recorded_server "$dir"
  port=$(free_port)
  out=$("$here/test-servers/start-$what.sh" "$port" "$dir" 2>&1) || die "the server did not start: $out"
fi
base=$(env_value "$dir/server.env" DAV_BASE_URL)
tasks_url=$(env_value "$dir/server.env" DAV_TASKS_URL)
events_url=$(env_value "$dir/server.env" DAV_EVENTS_URL)
auth=$(env_value "$dir/server.env" DAV_AUTH)

# The demo items, once: later starts keep what was changed in them.
if [ ! -f "$dir/demo-items" ]; then
  curl_auth=(--basic)
  if [ "$auth" = digest ]; then curl_auth=(--digest); fi
  stamp=$(date -u +%Y%m%dT%H%M%SZ)
  day() { date -d "$1" +%Y%m%d; }                       # a local date, as a DATE value
  at() { date -u -d "$1" +%Y%m%dT%H%M%SZ; }             # a local time, in UTC
  put() {  # URL NAME COMPONENT-LINES...
    local url=$1 name=$2 code
    shift 2
    code=$( { printf 'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Quorvel//try-server//EN\r\n'
              printf '%s\r\n' "$@"
              printf 'END:VCALENDAR\r\n'; } |
      curl -s -o /dev/null -w '%{http_code}' --max-time 10 "${curl_auth[@]}" -K <(printf 'user = "%s:%s"\n' "$DAV_USER" "$DAV_PASSWORD") \
        -X PUT -H 'Content-Type: text/calendar; charset=utf-8' --data-binary @- "$url$name.ics" || true)
    case "$code" in 201|204) ;; *) die "storing the demo item $name answered $code" ;; esac
  }
  put "$tasks_url" welcome BEGIN:VTODO UID:demo-welcome "DTSTAMP:$stamp" "SUMMARY:Welcome to Quorvel" \
    "DESCRIPTION:These tasks live on a test server on this machine. Edit them\\, add some\\, tick them off: each change is sent to the server." \
    PRIORITY:1 END:VTODO
  put "$tasks_url" groceries BEGIN:VTODO UID:demo-groceries "DTSTAMP:$stamp" "SUMMARY:Buy groceries" \
    "DUE;VALUE=DATE:$(day today)" CATEGORIES:Home END:VTODO
  put "$tasks_url" library BEGIN:VTODO UID:demo-library "DTSTAMP:$stamp" "SUMMARY:Return the library books" \
    "DUE;VALUE=DATE:$(day '2 days ago')" CATEGORIES:Home END:VTODO
  put "$tasks_url" report BEGIN:VTODO UID:demo-report "DTSTAMP:$stamp" "SUMMARY:Prepare the quarterly report" \
    "DUE:$(at '3 days 17:00')" PRIORITY:5 CATEGORIES:Work END:VTODO
  put "$tasks_url" report-outline BEGIN:VTODO UID:demo-report-outline "DTSTAMP:$stamp" "SUMMARY:Draft the outline" \
    RELATED-TO:demo-report "DUE;VALUE=DATE:$(day tomorrow)" CATEGORIES:Work END:VTODO
  put "$tasks_url" report-figures BEGIN:VTODO UID:demo-report-figures "DTSTAMP:$stamp" "SUMMARY:Collect the figures" \
    RELATED-TO:demo-report CATEGORIES:Work STATUS:COMPLETED "COMPLETED:$stamp" PERCENT-COMPLETE:100 END:VTODO
  put "$tasks_url" dentist BEGIN:VTODO UID:demo-dentist "DTSTAMP:$stamp" "SUMMARY:Call the dentist" \
    "DUE:$(at 'tomorrow 10:00')" BEGIN:VALARM ACTION:DISPLAY "DESCRIPTION:Call the dentist" TRIGGER:-PT15M END:VALARM \
    END:VTODO
  put "$tasks_url" plants BEGIN:VTODO UID:demo-plants "DTSTAMP:$stamp" "SUMMARY:Water the plants" \
    "DTSTART;VALUE=DATE:$(day 'next saturday')" "DUE;VALUE=DATE:$(day 'next saturday')" RRULE:FREQ=WEEKLY \
    CATEGORIES:Home END:VTODO
  put "$tasks_url" passport BEGIN:VTODO UID:demo-passport "DTSTAMP:$stamp" "SUMMARY:Renew the passport" \
    STATUS:COMPLETED "COMPLETED:$stamp" PERCENT-COMPLETE:100 END:VTODO
  put "$events_url" team-meeting BEGIN:VEVENT UID:demo-team-meeting "DTSTAMP:$stamp" "SUMMARY:Team meeting" \
    "DTSTART:$(at 'tomorrow 09:30')" "DTEND:$(at 'tomorrow 10:30')" RRULE:FREQ=WEEKLY END:VEVENT
  put "$events_url" lunch BEGIN:VEVENT UID:demo-lunch "DTSTAMP:$stamp" "SUMMARY:Lunch with Sam" \
    "DTSTART:$(at '2 days 12:30')" "DTEND:$(at '2 days 13:30')" END:VEVENT
  put "$events_url" holiday BEGIN:VEVENT UID:demo-holiday "DTSTAMP:$stamp" "SUMMARY:Holiday" \
    "DTSTART;VALUE=DATE:$(day '7 days')" "DTEND;VALUE=DATE:$(day '10 days')" END:VEVENT
  touch "$dir/demo-items"
fi

cat <<EOF
try-server: a $what CalDAV server runs on this machine (its data: $dir)
  Server address: $base
  User name:      $DAV_USER
  Password:       $DAV_PASSWORD
Stop it with: scripts/try-server.sh stop
EOF
