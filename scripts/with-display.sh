#!/usr/bin/env bash
# Runs a command on a private X display (Xvfb) inside a private D-Bus session, with its own HOME and
# XDG folders, so that GTK and WebKit tests need no desktop and touch nothing of the user's.
# Usage: scripts/with-display.sh CMD [ARGS...]    Exit status: the command's.
#
# Listing GoogleTest cases (--gtest_list_tests) needs no display: such a command runs as it is.
# WebKit runs here without its sandbox and with software rendering; these settings are for tests
# only and are never made by the program.
set -euo pipefail

[ $# -ge 1 ] || { echo "usage: $0 CMD [ARGS...]" >&2; exit 2; }
for arg in "$@"; do
  [ "$arg" = "--gtest_list_tests" ] && exec "$@"
done
for tool in Xvfb dbus-run-session; do
  command -v "$tool" >/dev/null || { echo "with-display: $tool is missing (run scripts/install-deps.sh)" >&2; exit 1; }
done

session_dir=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-display.XXXXXX")
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$session_dir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Xvfb picks a free display number and writes it once it accepts clients. The wait ends then, or
# when Xvfb ends; its bound is for a server that hangs, not for a slow start on a busy machine.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$session_dir/display" \
  >"$session_dir/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1200); do
  [ -s "$session_dir/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.05
done
if [ ! -s "$session_dir/display" ]; then
  cat "$session_dir/xvfb.log" >&2 || true
  echo "with-display: Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$(tr -d '[:space:]' <"$session_dir/display")"

export HOME="$session_dir/home"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$session_dir/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$session_dir" "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
export GDK_BACKEND=x11 NO_AT_BRIDGE=1 GTK_A11Y=none
export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1 WEBKIT_DISABLE_COMPOSITING_MODE=1 LIBGL_ALWAYS_SOFTWARE=1

status=0
dbus-run-session -- "$@" || status=$?
exit "$status"
