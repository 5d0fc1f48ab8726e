#!/usr/bin/env bash
# Runs a command inside a private D-Bus session with an unlocked, throw-away gnome-keyring, so that
# tests reach a real Secret Service without ever touching the user's own keyring.
# Usage: scripts/with-test-session.sh CMD [ARGS...]    Exit status: the command's.
#
# The session lives in a temporary folder that is also HOME and the XDG folders for the command, and
# is removed afterwards. Needs no display, no terminal and no standard input; works as root.
# The command sees QUORVEL_TEST_SESSION=1, which the real-keyring tests look for.
set -euo pipefail

readonly keyring_password="quorvel-test-session"
self=$(readlink -f "${BASH_SOURCE[0]}")

die() {
  echo "with-test-session: $*" >&2
  exit 1
}

if [ "${1:-}" != "--inside-session" ]; then
  # Outside: a private folder and environment, then a private bus running this script again.
  [ $# -ge 1 ] || { echo "usage: $0 CMD [ARGS...]" >&2; exit 2; }
  for tool in dbus-run-session dbus-send gnome-keyring-daemon secret-tool; do
    command -v "$tool" >/dev/null || die "$tool is missing (run scripts/install-deps.sh)"
  done

  session_dir=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-test-session.XXXXXX")
  trap 'rm -rf "$session_dir"' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  export HOME="$session_dir/home"
  export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
  # gnome-keyring finds an already running daemon through the runtime folder: a private one keeps
  # the user's daemon (and its keyring) out of reach.
  export XDG_RUNTIME_DIR="$session_dir/run"
  mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$session_dir" "$XDG_RUNTIME_DIR"
  unset DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL GNOME_KEYRING_PID SSH_AUTH_SOCK

  status=0
  dbus-run-session -- bash "$self" --inside-session "$@" || status=$?
  exit "$status"
fi

# Inside the private bus: start the keyring daemon, wait until it serves (or ends: the bound is for a
# daemon that hangs, not for a slow start on a busy machine), run the command.
shift
log="$XDG_RUNTIME_DIR/gnome-keyring.log"
printf '%s' "$keyring_password" |
  gnome-keyring-daemon --foreground --unlock --components=secrets >"$log" 2>&1 &
keyring_pid=$!
stop_keyring() {
  kill "$keyring_pid" 2>/dev/null || true
  wait "$keyring_pid" 2>/dev/null || true
}
trap stop_keyring EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

serving() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'
}
for _ in $(seq 600); do
  serving && break
  kill -0 "$keyring_pid" 2>/dev/null || break
  sleep 0.1
done
if ! serving; then
  cat "$log" >&2 || true
  die "gnome-keyring-daemon did not start serving the Secret Service"
fi

# The default collection must take an item without asking anyone.
if ! printf 'probe' | secret-tool store --label="test session probe" quorvel-test-session probe >/dev/null 2>&1 ||
  [ "$(secret-tool lookup quorvel-test-session probe 2>/dev/null)" != "probe" ]; then
  cat "$log" >&2 || true
  die "the test keyring is not usable"
fi
secret-tool clear quorvel-test-session probe >/dev/null 2>&1 || true

export QUORVEL_TEST_SESSION=1
status=0
"$@" || status=$?
exit "$status"
