#!/usr/bin/env bash
# Installs the Debian packages Quorvel needs to build and test. Safe to run again.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config git ca-certificates curl
  clang libclang-rt-14-dev
  # core libraries
  nlohmann-json3-dev libcurl4-openssl-dev libicu-dev libssl-dev
  libhowardhinnant-date-dev tzdata libasio-dev libspdlog-dev libfmt-dev
  libsecret-1-dev libglib2.0-dev libnotify-dev
  # update packages: minisign signatures checked with libsodium, signed with minisign in tests
  libsodium-dev minisign shared-mime-info
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libical-dev
  # real servers and services for integration tests
  php-cli php-sqlite3 php-xml php-mbstring php-sabre-dav radicale apache2-utils python3
  gnome-keyring dbus dbus-x11 libsecret-tools stunnel4 openssl
  procps psmisc ccache
  # a notification server on a private bus for the notifier's tests
  python3-dbusmock
  # the web UI's browser tests drive Debian's Chromium (nothing downloads a browser)
  chromium
  # the desktop front end: GTK 3, WebKitGTK and the embedded pages' brotli; its tests on a private
  # X display with synthetic input, and a window manager for the program's own tests
  libgtk-3-dev libwebkit2gtk-4.1-dev libbrotli-dev xvfb xauth xdotool openbox x11-utils
  # the real program driven end to end through WebDriver
  webkit2gtk-driver
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
