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

export CI=true
export QUORVEL_SOAK_ACTIONS=${SOAK_ACTIONS:-2000} QUORVEL_SOAK_SEEDS=${SOAK_SEEDS:-1,2,3,4,5}
export QUORVEL_SOAK_REPORT=$report
: >"$report"

# One process per soak and seed, seed by seed across the soaks, several at once, each against a
# server of its own started afresh (one shared server would be the bottleneck, and its history of
# changes would grow with every run); each prints its figures and its failures.
run_one() {
  local tests=$1 state=$2 name=$3 seed=$4
  local server=${name##*/} run
  run=$(echo "$name" | tr / _)-seed$seed
  local log=$state/$run.log
  if ! bash scripts/test-servers/fixture.sh setup "$server" "$state/$run" >"$log" 2>&1; then
    echo "$name seed $seed: the server did not start"
    echo "[  FAILED  ] $name: the server did not start" >>"$log"
    return
  fi
  local env_name
  env_name=QUORVEL_$(echo "$server" | tr '[:lower:]' '[:upper:]')_ENV
  env "$env_name=$state/$run/$server.env" QUORVEL_SOAK_SEEDS="$seed" "$tests" --gtest_filter="$name" >>"$log" 2>&1
  bash scripts/test-servers/fixture.sh cleanup "$server" "$state/$run" >/dev/null 2>&1 || true
  local failed
  failed=$(grep -c "^\[  FAILED  \]" "$log" || true)
  # A passed run's server data goes (a few hundred MB a run); a failed run's stays for a look.
  if [ "$failed" = 0 ]; then rm -rf "${state:?}/$run"; fi
  echo "$name seed $seed: $failed failed"
}
export -f run_one
# Stops the servers of runs cut short.
cleanup() {
  local dir server
  for dir in "$state"/*/; do
    for server in baikal radicale; do
      if [ -f "$dir$server.env" ]; then bash scripts/test-servers/fixture.sh cleanup "$server" "$dir" >/dev/null 2>&1; fi
    done
  done
  return 0
}
trap cleanup EXIT
seeds=$(echo "$QUORVEL_SOAK_SEEDS" | tr ',' ' ')
names=$("$tests" --gtest_list_tests --gtest_filter="$filter" | awk '/^[^ ]/ {suite=$1} /^  / {print suite $1}')
for seed in $seeds; do for name in $names; do echo "$name $seed"; done; done |
  xargs -P "$jobs" -L 1 bash -c 'run_one "$0" "$1" "$2" "$3"' "$tests" "$state"

echo
sort "$report"
if grep -l "^\[  FAILED  \]" "$state"/*.log >/dev/null 2>&1; then
  echo "Failures: see the logs in $state"
  exit 1
fi
