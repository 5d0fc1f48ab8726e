#!/usr/bin/env bash
# Starts Radicale with Basic authentication (htpasswd) and a storage folder of its
# own in the background, makes sure the user has a task calendar (VTODO) and an
# event calendar (VEVENT), and prints its base URL.
#
# Usage: DAV_USER=name DAV_PASSWORD=secret start-radicale.sh PORT DATA_DIR
# DATA_DIR is created when missing; a storage folder already there is kept and the
# user's password set anew. Writes DATA_DIR/server.pid, server.log, server.env.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"

[ $# -eq 2 ] || die "usage: DAV_USER=name DAV_PASSWORD=secret $0 PORT DATA_DIR"
port=$1
check_port "$port"
check_credentials

mkdir -p "$2"
dir=$(cd "$2" && pwd)
stop_recorded_server "$dir"
mkdir -p "$dir/collections"

# apr1 (MD5) hashes: what Debian's Radicale checks without extra Python modules.
# The password goes through stdin, never the command line.
(umask 077; touch "$dir/users")
printf '%s\n' "$DAV_PASSWORD" | htpasswd -i -m "$dir/users" "$DAV_USER" 2>/dev/null \
  || die "htpasswd could not store the password"

cat > "$dir/config" <<CONF
[server]
hosts = 127.0.0.1:$port
max_connections = 16

[auth]
type = htpasswd
htpasswd_filename = $dir/users
htpasswd_encryption = md5
# A short pause after a wrong password instead of the default second.
delay = 0.05

[rights]
type = owner_only

[storage]
filesystem_folder = $dir/collections

[web]
type = none

[logging]
level = warning
mask_passwords = True
CONF

root="http://127.0.0.1:$port/"
launch_server "$dir" /usr/bin/radicale --config "$dir/config"
# Radicale answers an unauthenticated PROPFIND with 401 as soon as it listens.
wait_until_answers "$dir" "$root" 401 PROPFIND
curl -s -o /dev/null -D - --max-time 30 -X PROPFIND "$root" | grep -qi '^WWW-Authenticate: Basic realm="Radicale' \
  || die "port $port answers, but not as this server (is another server using it?)"

home="$root$DAV_USER/"
make_calendar() {  # name display-name component colour order
  local url="$home$1/" code
  code=$(curl -s -o /dev/null -w '%{http_code}' --max-time 60 -u "$DAV_USER:$DAV_PASSWORD" \
    -X PROPFIND -H 'Depth: 0' "$url" || true)
  [ "$code" = 207 ] && return 0
  code=$(curl -s -o "$dir/mkcalendar.out" -w '%{http_code}' --max-time 60 -u "$DAV_USER:$DAV_PASSWORD" \
    -X MKCALENDAR -H 'Content-Type: application/xml; charset=utf-8' --data-binary @- "$url" <<XML || true
<?xml version="1.0" encoding="utf-8"?>
<C:mkcalendar xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav" xmlns:I="http://apple.com/ns/ical/">
  <D:set><D:prop>
    <D:displayname>$2</D:displayname>
    <C:supported-calendar-component-set><C:comp name="$3"/></C:supported-calendar-component-set>
    <I:calendar-color>$4</I:calendar-color>
    <I:calendar-order>$5</I:calendar-order>
  </D:prop></D:set>
</C:mkcalendar>
XML
)
  [ "$code" = 201 ] || die "MKCALENDAR $url answered $code: $(cat "$dir/mkcalendar.out")"
  rm -f "$dir/mkcalendar.out"
}
make_calendar tasks Tasks VTODO '#3b82f6ff' 1
make_calendar events Events VEVENT '#ef4444ff' 2

write_server_env "$dir" \
  "DAV_SERVER=radicale" \
  "DAV_ROOT_URL=$root" \
  "DAV_BASE_URL=$root" \
  "DAV_AUTH=basic" \
  "DAV_REALM=Radicale - Password Required" \
  "DAV_USER=$DAV_USER" \
  "DAV_PASSWORD=$DAV_PASSWORD" \
  "DAV_PRINCIPAL_URL=$home" \
  "DAV_CALENDAR_HOME_URL=$home" \
  "DAV_TASKS_URL=${home}tasks/" \
  "DAV_EVENTS_URL=${home}events/" \
  "DAV_DATA_DIR=$dir" \
  "DAV_PID=$(cat "$dir/server.pid")"
echo "$root"
