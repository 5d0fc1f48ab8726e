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
for tool in Xvfb xprop dbus-run-session; do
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

# Each session takes a display number at random from a wide range. Xvfb's own choice (-displayfd)
# is the lowest free number, the one a session that is just ending gives up: its server can remove
# the socket file after the new server has made its own there, which leaves the new display
# unreachable. A number that is taken (a lock file, or a server that ends at once) is passed over.
# The wait for a server ends once it answers, or when it ends; its bound is for a server that
# hangs, not for a slow start on a busy machine.
# -noreset: by default the server resets itself when its last client leaves, and that client can be
# the probe below; a client connecting during the reset (the tests' window manager, say) is refused,
# more often the busier the machine.
display_number=""
for _ in $(seq 20); do
  candidate=$((1000 + RANDOM % 30000))
  [ -e "/tmp/.X$candidate-lock" ] && continue
  Xvfb ":$candidate" -screen 0 1920x1080x24 -nolisten tcp -noreset >"$session_dir/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1200); do
    kill -0 "$xvfb_pid" 2>/dev/null || break
    # The server answering must be ours: two sessions may try one number at once.
    if xprop -display ":$candidate" -root >/dev/null 2>&1; then
      [ "$(tr -d ' \n' <"/tmp/.X$candidate-lock" 2>/dev/null)" = "$xvfb_pid" ] && display_number=$candidate
      break
    fi
    sleep 0.05
  done
  [ -n "$display_number" ] && break
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
done
if [ -z "$display_number" ]; then
  cat "$session_dir/xvfb.log" >&2 || true
  echo "with-display: Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$display_number"

export HOME="$session_dir/home"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$session_dir/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$session_dir" "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
export GDK_BACKEND=x11 NO_AT_BRIDGE=1 GTK_A11Y=none
# Nor an accessibility bus: WebKit would have this private session bus start one (its launcher, a
# second bus and the registry) at every program's start and wait for it on the program's main
# thread, seconds on a busy machine. It finds none at this address and goes on without.
export AT_SPI_BUS_ADDRESS="unix:path=$session_dir/no-accessibility-bus"
export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1 WEBKIT_DISABLE_COMPOSITING_MODE=1 LIBGL_ALWAYS_SOFTWARE=1

status=0
dbus-run-session -- "$@" || status=$?
exit "$status"
