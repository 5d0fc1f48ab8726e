#!/usr/bin/env bash
# Configures and builds the project.
# Usage: [BUILD_JOBS=N] [BUILD_TARGETS="a b"] [QUORVEL_WERROR=1] scripts/build.sh [BUILD_DIR] [extra cmake options...]
# BUILD_TARGETS builds only those targets (and what they need) instead of everything;
# QUORVEL_WERROR=1 makes every compiler warning an error (CI builds so).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
shift || true
launcher=()
# ccache, when installed, lets several work trees and rebuilds share compiled objects.
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd .. && pwd)}"
  export CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
werror=OFF
if [ "${QUORVEL_WERROR:-0}" = 1 ]; then werror=ON; fi
targets=()
for target in ${BUILD_TARGETS:-}; do targets+=(--target "$target"); done
# Each stage prints one line with its wall time, so a slow stage shows in every run.
started=$SECONDS
cmake -S . -B "$build_dir" -G Ninja "${launcher[@]}" -DQUORVEL_WERROR=$werror "$@" >/dev/null
echo "stage: configure $((SECONDS - started)) s"
started=$SECONDS
cmake --build "$build_dir" -j "${BUILD_JOBS:-$(nproc)}" "${targets[@]}"
echo "stage: build $((SECONDS - started)) s ($(nproc) cores)"
python3 scripts/stage-times.py build "$build_dir" || true
