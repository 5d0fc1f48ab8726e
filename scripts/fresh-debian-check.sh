#!/usr/bin/env bash
# Tries the README's start on a clean Debian 12: makes a fresh root with debootstrap from Debian's
# own mirror, copies this work tree into it (the files git knows, without build folders or
# node_modules), and in a chroot runs scripts/install-deps.sh and then `scripts/start.sh --version`,
# which builds the program as a newcomer's start does and runs it once (the version needs no
# display). Prints how long each step took. Not part of the tests: it downloads about a gigabyte
# of packages and builds from nothing.
#
# Usage (as root, with debootstrap installed): scripts/fresh-debian-check.sh [WORK_DIR]
#   WORK_DIR: where the root is made (default: a new folder under /var/tmp); removed at the end
#   unless KEEP_ROOT=1. BUILD_JOBS: compiler jobs in the chroot (default 3).
#   DEBIAN_MIRROR: default http://deb.debian.org/debian. The full output is in WORK_DIR.log.
#   APT_ARCHIVES=DIR: .deb files to offer apt in the root before it downloads (for example this
#   machine's /var/cache/apt/archives; apt takes only those that match the archive), for a quicker
#   second run; the download is then not part of the time.
#   CCACHE_FROM=DIR: a ccache folder of this machine shared with the build in the root (for example
#   this machine's ~/.cache/ccache): quicker, but the build is then no longer one from nothing.
# Certificate authorities of this machine's own (/usr/local/share/ca-certificates, such as a
# TLS-inspecting proxy's) are trusted in the root too, and NODE_EXTRA_CA_CERTS is passed on, so
# that the root reaches the npm registry as this machine does.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
die() { echo "fresh-debian-check: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || die "run it as root (debootstrap, chroot and mounts need it)"
command -v debootstrap >/dev/null 2>&1 || die "debootstrap is missing: apt-get install debootstrap"
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
jobs=${BUILD_JOBS:-3}
work=${1:-$(mktemp -d /var/tmp/quorvel-fresh-debian.XXXXXX)}
mkdir -p "$work"
work=$(cd "$work" && pwd)
[ -z "$(ls -A "$work")" ] || die "$work is not empty"
root="$work/root"
log="$work.log"
: > "$log"

# Everything is mounted inside a private bind mount of the root, so nothing propagates to the host
# and one recursive unmount undoes it all.
mounted=0
cleanup() {
  local status=$?
  if [ "$mounted" = 1 ]; then
    umount -R "$root" 2>/dev/null || umount -R -l "$root" 2>/dev/null || true
  fi
  if findmnt -rn -o TARGET | grep -q "^$root\(/\|$\)"; then
    echo "fresh-debian-check: something is still mounted under $root; it is left as it is" >&2
  elif [ "${KEEP_ROOT:-0}" != 1 ]; then
    rm -rf --one-file-system "$work"
  fi
  exit $status
}
trap cleanup EXIT

step_names=()
step_seconds=()
# Runs "$@" with its output in the log, and records how long it took under name $1.
timed() {
  local name=$1 start status
  shift
  echo "fresh-debian-check: $name ..."
  start=$(date +%s)
  status=0
  "$@" >>"$log" 2>&1 || status=$?
  step_names+=("$name")
  step_seconds+=($(( $(date +%s) - start )))
  if [ $status -ne 0 ]; then
    echo "--- last lines of $log" >&2
    tail -n 40 "$log" >&2
    die "$name failed (status $status)"
  fi
}

root_env=(HOME=/root LANG=C.UTF-8 TERM=dumb BUILD_JOBS="$jobs"
          PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)
if [ -n "${NODE_EXTRA_CA_CERTS:-}" ]; then root_env+=(NODE_EXTRA_CA_CERTS="$NODE_EXTRA_CA_CERTS"); fi
in_root() {
  chroot "$root" /usr/bin/env -i "${root_env[@]}" bash -c "cd /root/quorvel && $1"
}

mkdir -p "$root"
timed "debootstrap (Debian 12, minbase)" debootstrap --variant=minbase bookworm "$root" "$mirror"

# The sources of a fresh installation, and no service started by a package's installation.
cat > "$root/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
EOF
printf '#!/bin/sh\nexit 101\n' > "$root/usr/sbin/policy-rc.d"
chmod +x "$root/usr/sbin/policy-rc.d"
cp /etc/resolv.conf "$root/etc/resolv.conf"
if [ -d /usr/local/share/ca-certificates ]; then
  # Read when install-deps.sh installs ca-certificates.
  cp -a /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/"
fi
if [ -n "${APT_ARCHIVES:-}" ]; then
  for deb in "$APT_ARCHIVES"/*.deb; do
    [ -f "$deb" ] || continue
    ln -f "$deb" "$root/var/cache/apt/archives/" 2>/dev/null || cp -f "$deb" "$root/var/cache/apt/archives/"
  done
fi

mount --bind "$root" "$root"
mount --make-private "$root"
mounted=1
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount -t tmpfs -o mode=755 tmpfs "$root/dev"
for node in null:1:3 zero:1:5 full:1:7 random:1:8 urandom:1:9 tty:5:0; do
  IFS=: read -r name major minor <<<"$node"
  mknod -m 666 "$root/dev/$name" c "$major" "$minor"
done
mkdir -p "$root/dev/pts" "$root/dev/shm"
mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
ln -s pts/ptmx "$root/dev/ptmx"
mount -t tmpfs tmpfs "$root/dev/shm"
ln -s /proc/self/fd "$root/dev/fd"

if [ -n "${CCACHE_FROM:-}" ]; then
  mkdir -p "$root/root/.cache/ccache"
  mount --bind "$CCACHE_FROM" "$root/root/.cache/ccache"
fi

mkdir -p "$root/root/quorvel"
(cd "$source_dir" && git ls-files -z --cached --others --exclude-standard \
  | tar --null --ignore-failed-read -T - -cf -) | tar -xf - -C "$root/root/quorvel"

timed "scripts/install-deps.sh" in_root "bash scripts/install-deps.sh"
timed "scripts/start.sh (the program's build, $jobs jobs)" in_root "bash scripts/start.sh --version"
version=$(in_root "build/desktop/quorvel --version" 2>&1 | head -n 1)
node_line=$(grep -m1 "^install-deps: .*Node" "$log" || true)

echo
echo "fresh-debian-check: passed; the program says: $version"
echo "  $node_line"
total=0
for i in "${!step_names[@]}"; do
  printf '  %-50s %4d min %02d s\n' "${step_names[$i]}" $((step_seconds[i] / 60)) $((step_seconds[i] % 60))
  total=$((total + step_seconds[i]))
done
printf '  %-50s %4d min %02d s\n' "total" $((total / 60)) $((total % 60))
echo "  (full output: $log)"
