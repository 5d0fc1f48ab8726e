#!/usr/bin/env bash
# Builds the fuzz targets with clang (build-fuzz/) and runs them with their seed corpora.
# Usage: scripts/fuzz.sh TARGET SECONDS     one target (ical, xml, json, rrule, auth, url, charset, cache, command)
#        scripts/fuzz.sh all SECONDS        every target, one after another
# Environment: FUZZ_JOBS=N runs up to N targets of "all" at once (default 1);
#              FUZZ_ARGS adds libFuzzer options; BUILD_DIR overrides build-fuzz.
# The corpus is copied into a scratch folder, so runs never change fuzz/corpus/. Inputs that make a
# target fail are kept in BUILD_DIR/artifacts/TARGET/; each run's log is BUILD_DIR/logs/TARGET.log.
# Exit status: 0 when every target ran clean, 1 when one found a fault, 2 on a usage error.
set -euo pipefail
cd "$(dirname "$0")/.."

targets=(ical xml json rrule auth url charset cache command)
usage() {
  echo "usage: $0 {$(IFS='|'; echo "${targets[*]}")|all} SECONDS" >&2
  exit 2
}
[ $# -eq 2 ] || usage
[[ $2 =~ ^[0-9]+$ ]] && [ "$2" -gt 0 ] || usage
seconds=$2
if [ "$1" = all ]; then
  selected=("${targets[@]}")
else
  [[ " ${targets[*]} " == *" $1 "* ]] || usage
  selected=("$1")
fi

build_dir=${BUILD_DIR:-build-fuzz}
command -v clang++ >/dev/null || { echo "fuzz: clang++ is missing (scripts/install-deps.sh)" >&2; exit 1; }
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DQUORVEL_BUILD_FUZZ=ON -DQUORVEL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target "${selected[@]/#/fuzz_}"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$build_dir/logs"

# Larger inputs where the seeds are whole server answers.
max_len() {
  case $1 in
    ical | xml | cache) echo 16384 ;;
    *) echo 4096 ;;
  esac
}

run_one() {
  local target=$1
  local corpus="$scratch/$target"
  local artifacts="$build_dir/artifacts/$target/"
  local log="$build_dir/logs/$target.log"
  mkdir -p "$corpus" "$artifacts"
  cp -R fuzz/corpus/"$target"/. "$corpus"/
  local dict=()
  [ -f "fuzz/dict/$target.dict" ] && dict=("-dict=fuzz/dict/$target.dict")
  local status=0
  # shellcheck disable=SC2086
  "$build_dir/fuzz/fuzz_$target" "$corpus" "${dict[@]}" -max_total_time="$seconds" -timeout=25 \
    -rss_limit_mb=2048 -max_len="$(max_len "$target")" -use_value_profile=1 -artifact_prefix="$artifacts" \
    -print_final_stats=1 \
    ${FUZZ_ARGS:-} >"$log" 2>&1 || status=$?
  local execs
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ "$status" -eq 0 ]; then
    echo "fuzz: $target clean, ${seconds}s, ${execs:-?} runs, corpus $(ls "$corpus" | wc -l) inputs"
  else
    echo "fuzz: $target FAILED (status $status) after ${execs:-?} runs; see $log and $artifacts" >&2
    grep -m 5 -E "ERROR:|runtime error|fuzz check failed|SUMMARY" "$log" >&2 || true
  fi
  return "$status"
}

jobs=${FUZZ_JOBS:-1}
failed=0
running=0
for target in "${selected[@]}"; do
  if [ "$jobs" -le 1 ]; then
    run_one "$target" || failed=1
    continue
  fi
  run_one "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
