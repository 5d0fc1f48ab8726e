#!/usr/bin/env bash
# Installs what is needed, builds everything and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build
if [ -x build/app/quorvel ]; then
  exec build/app/quorvel "$@"
fi
echo "Built the core library and its tests (build/). The desktop program is not part of this build yet."
