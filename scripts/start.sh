#!/usr/bin/env bash
# Installs what is needed, builds the program (in Release, without the tests) and starts it.
# Arguments go to the program. BUILD_JOBS=N limits the compiler jobs (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
echo "start.sh: building the program in build/ (a first build compiles a few hundred files and" \
     "downloads the web UI's npm packages; it can take half an hour on a small machine, later" \
     "builds only what changed)"
BUILD_TARGETS=quorvel bash scripts/build.sh build -DCMAKE_BUILD_TYPE=Release
exec build/desktop/quorvel "$@"
