#!/usr/bin/env bash
# The long form of the soak against the real test servers: every kind of fault on both servers,
# each with SOAK_SEEDS (default 1,2,3,4,5) runs of SOAK_ACTIONS (default 2000) user actions.
# Usage: scripts/soak.sh [GTEST_FILTER]   (BUILD_DIR, SOAK_JOBS override the build folder and the
# number of runs at once, default 4). The figures of every run go to BUILD_DIR/soak-report.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
jobs=${SOAK_JOBS:-4}
filter=${1:-Servers/SoakServerTest.*}

bash scripts/install-deps.sh
bash scripts/build.sh "$build_dir"
tests=$build_dir/app/quorvel-lib-server-tests
state=$(mkdir -p "$build_dir/soak-servers" && cd "$build_dir/soak-servers" && pwd)
report=$(cd "$build_dir" && pwd)/soak-report.txt

cleanup() {
  bash scripts/test-servers/fixture.sh cleanup baikal "$state" >/dev/null 2>&1 || true
  bash scripts/test-servers/fixture.sh cleanup radicale "$state" >/dev/null 2>&1 || true
}
trap cleanup EXIT
bash scripts/test-servers/fixture.sh setup baikal "$state"
bash scripts/test-servers/fixture.sh setup radicale "$state"

export QUORVEL_BAIKAL_ENV=$state/baikal.env QUORVEL_RADICALE_ENV=$state/radicale.env CI=true
export QUORVEL_SOAK_ACTIONS=${SOAK_ACTIONS:-2000} QUORVEL_SOAK_SEEDS=${SOAK_SEEDS:-1,2,3,4,5}
export QUORVEL_SOAK_REPORT=$report
: >"$report"

# One process per soak and seed, seed by seed across the soaks, several at once; each prints its
# figures and its failures.
seeds=$(echo "$QUORVEL_SOAK_SEEDS" | tr ',' ' ')
names=$("$tests" --gtest_list_tests --gtest_filter="$filter" | awk '/^[^ ]/ {suite=$1} /^  / {print suite $1}')
for seed in $seeds; do for name in $names; do echo "$name $seed"; done; done |
  xargs -P "$jobs" -L 1 sh -c 'log="$1/$(echo "$2" | tr / _)-seed$3.log"; \
    QUORVEL_SOAK_SEEDS=$3 "$0" --gtest_filter="$2" >"$log" 2>&1; \
    echo "$2 seed $3: $(grep -c "^\[  FAILED  \]" "$log" || true) failed"' "$tests" "$state"

echo
sort "$report"
if grep -l "^\[  FAILED  \]" "$state"/*.log >/dev/null 2>&1; then
  echo "Failures: see the logs in $state"
  exit 1
fi
