# Shared shell functions for the test-server scripts. Sourced, not run.

die() { echo "$(basename "$0"): $*" >&2; exit 1; }

# A TCP port on 127.0.0.1 that nothing listens on right now (the caller still
# checks that its server got it: another process may take it meanwhile).
free_port() {
  python3 -c 'import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])
s.close()'
}

# Checks the user name and password handed in by the caller.
check_credentials() {
  [ -n "${DAV_USER:-}" ] || die "set DAV_USER to the test user's name"
  [ -n "${DAV_PASSWORD:-}" ] || die "set DAV_PASSWORD to the test user's password"
  [[ "$DAV_USER" =~ ^[A-Za-z0-9._-]+$ ]] || die "DAV_USER may hold only letters, digits, '.', '_' and '-'"
  case "$DAV_PASSWORD" in *$'\n'*|*$'\r'*) die "DAV_PASSWORD must be one line";; esac
}

check_port() {
  [[ "$1" =~ ^[0-9]+$ ]] && [ "$1" -ge 1 ] && [ "$1" -le 65535 ] || die "not a port: $1"
}

# True while the process recorded in DIR/server.pid runs and still is the one
# started for DIR (its command line names DIR), so a reused pid is never taken
# for ours.
recorded_server_alive() {
  local dir=$1 pid
  [ -f "$dir/server.pid" ] || return 1
  pid=$(cat "$dir/server.pid")
  [[ "$pid" =~ ^[0-9]+$ ]] || return 1
  [ -r "/proc/$pid/environ" ] || return 1
  { tr '\0' '\n' < "/proc/$pid/environ"; } 2>/dev/null | grep -qxF "TEST_SERVER_DIR=$dir"
}

# Stops the server recorded in DIR/server.pid: TERM to its process group (the
# server runs in a session of its own, so its workers go too), KILL after 10 s.
stop_recorded_server() {
  local dir=$1 pid i
  if recorded_server_alive "$dir"; then
    pid=$(cat "$dir/server.pid")
    kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || true
    for i in $(seq 100); do
      recorded_server_alive "$dir" || break
      sleep 0.1
    done
    if recorded_server_alive "$dir"; then
      kill -KILL -- "-$pid" 2>/dev/null || kill -KILL "$pid" 2>/dev/null || true
    fi
  fi
  rm -f "$dir/server.pid"
}

# Runs "$@" as a server in a session of its own, detached from the caller's
# terminal and pipes (a CTest fixture would otherwise wait for them to close),
# with its output in DIR/server.log. Records the pid in DIR/server.pid.
launch_server() {
  local dir=$1; shift
  rm -f "$dir/server.pid"
  TEST_SERVER_DIR=$dir setsid bash -c 'echo $$ > "$0/server.pid"; exec "$@"' "$dir" "$@" \
    </dev/null >"$dir/server.log" 2>&1 &
  local i launched=$!
  # The bound is for a start that hangs; a busy machine can take seconds to start a shell.
  for i in $(seq 600); do
    [ -s "$dir/server.pid" ] && return 0
    kill -0 "$launched" 2>/dev/null || break
    sleep 0.05
  done
  [ -s "$dir/server.pid" ] && return 0
  die "the server process did not start (see $dir/server.log)"
}

# Waits until URL answers METHOD (default GET) with the expected status (up to
# 90 s: a busy machine can take long to start PHP or Python) while the recorded
# server runs. Fails early when the server exits.
wait_until_answers() {
  local dir=$1 url=$2 want=$3 method=${4:-GET} code i
  for i in $(seq 900); do
    if ! recorded_server_alive "$dir"; then
      echo "--- $dir/server.log" >&2; tail -n 20 "$dir/server.log" >&2 || true
      die "the server exited before it answered"
    fi
    code=$(curl -s -o /dev/null -w '%{http_code}' --max-time 2 -X "$method" "$url" || true)
    [ "$code" = "$want" ] && return 0
    sleep 0.1
  done
  die "no answer $want from $url within 90 s (see $dir/server.log)"
}

# Writes the server's connection details to DIR/server.env, readable by the
# owner only (it holds the test password). One KEY=VALUE a line, the value
# running to the end of the line, unquoted.
write_server_env() {
  local dir=$1; shift
  local tmp="$dir/server.env.tmp"
  (umask 077; printf '%s\n' "$@" > "$tmp")
  mv -f "$tmp" "$dir/server.env"
}

# Reads KEY from a server.env-style file.
env_value() {
  local file=$1 key=$2 k v
  while IFS='=' read -r k v; do
    if [ "$k" = "$key" ]; then printf '%s' "$v"; return 0; fi
  done < "$file"
  return 1
}
