#!/usr/bin/env bash
# Builds the benchmarks (Release, in build-bench/), runs them all and prints one table: figure,
# value, target, met. Works on a fresh Debian 12 machine: installs what it needs first.
#
# Usage: scripts/bench.sh [--size N | --growth]
#   --size N       the measurements against the test server with N seeded tasks (default 5,000)
#   --growth       only the measurements against the test server, at 1,000, 5,000 and 20,000 tasks,
#                  each with the server's object table as sabre/dav 1.8 lays it out (no index: "plain")
#                  and once more with an index on it ("indexed"); prints one table with how each
#                  figure grows from one size to the next (about half an hour: a first
#                  synchronisation of 20,000 plain tasks alone takes minutes)
#   BUILD_DIR=dir  build folder (default build-bench)
#   BENCH_SYNC=0   skip the measurements against the Baikal-like test server
#   BENCH_LARGE_SYNC=0  skip the first synchronisation of a large list (20,000 tasks, several
#                  minutes): the program's against the bare requests (a listing, then multigets of 100
#                  with 1, 2, 4 and 8 at once), the best of which is its floor
#   BENCH_LARGE_SIZE=N  tasks of that list (default 20000)
#   BENCH_LARGE_REPEAT=N  rounds of those runs (default 1; the table shows the best of each)
#   BENCH_REPEAT=N repetitions of each measurement (default 5; the table shows medians)
#   BUILD_JOBS=N   parallel compile jobs (default: the number of cores)
#   BENCH_PAGE=0   skip the page's figures in Chromium (they build the web UI with npm first)
#   BENCH_PROGRAM=0  skip the real program's figures (start, memory, bridge, quick add, and the page's:
#                  a step by key, a held key, a search keystroke, opening a task, a scroll, beside the
#                  same on a short list), measured on a private X display as the end-to-end test runs
#                  the program (they build the program with its web UI first)
#   QUORVEL_BENCH_PAGE_ONLY=1  of the real program's figures, only the page's (one start on each cache)
#   QUORVEL_BENCH_START_ONLY=1  of the real program's figures, only its start and the floor's (for
#                  comparing changes to the start: no memory, bridge or quick-add figures)
#   QUORVEL_BENCH_PROFILE=dir  also write the page's CPU profiles there (each measured action runs
#                  once more under the profiler first; a build with `vite build --minify false`
#                  names the functions)
#   QUORVEL_BENCH_TRACE=dir  also write each measured page action's Chromium trace there (NAME.json,
#                  with the timeline's and V8's events: what the longest task did)
#   QUORVEL_BENCH_ONLY=scroll  the page's scroll figures alone (to compare changes to the rows), in
#                  Chromium and, with QUORVEL_BENCH_PAGE_ONLY=1, in the real program
# The raw figures stay in BUILD_DIR/bench-results/ (gbench.json, *.tsv, table.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

# The measurements against the Baikal-like test server (run by the main part below as
# "bench.sh --sync BIN RESULTS REPEAT SIZE LAYOUT [CORE]"): starts the server with SIZE tasks (LAYOUT
# "indexed" adds an index on its object table, "plain" leaves it as set up), times the bare requests
# with curl, the core's synchronisation (unless CORE is 0) and the program's, then stops the server.
if [ "${1:-}" = --sync ]; then
  bin=$2 results=$3 repeat=$4 size=${5:-5000} layout=${6:-plain} core=${7:-1}
  servers="$results/servers"
  curl_config="$servers/curl.conf"
  stop_server() {
    rm -f "$curl_config"
    scripts/test-servers/fixture.sh cleanup baikal "$servers" >/dev/null 2>&1 || true
  }
  trap stop_server EXIT
  echo "bench: starting the Baikal-like server with $size tasks ($layout)" >&2
  scripts/test-servers/fixture.sh setup baikal "$servers" >&2
  env_file="$servers/baikal.env"
  SEED_OBJECT_INDEX=$([ "$layout" = indexed ] && echo 1 || echo 0) \
    scripts/test-servers/seed-tasks.sh "$env_file" tasks "$size" >&2
  printf 'server.tasks\t%s\n' "$size" >>"$results/server.tsv"
  value() { grep -m1 "^$1=" "$env_file" | cut -d= -f2-; }
  home_url=$(value DAV_CALENDAR_HOME_URL)
  tasks_url=$(value DAV_TASKS_URL)
  # The password goes to curl in a file readable by us only, never on a command line.
  (umask 077; printf 'user = "%s:%s"\n' "$(value DAV_USER)" "$(value DAV_PASSWORD)" >"$curl_config")
  "$bin/quorvel-bench-run" bodies "$servers"

  # One request as curl makes it (Digest: a challenge, then the request): prints its seconds, or
  # nothing (the figure is then not measured) when the server does not answer 207.
  curl_time() {
    local out
    out=$(curl -s -o /dev/null -K "$curl_config" --digest -X "$1" -H "Depth: $2" \
      -H 'Content-Type: application/xml; charset=utf-8' --data-binary "@$servers/$4" \
      -w '%{http_code} %{time_total}' "$3")
    if [ "${out%% *}" != 207 ]; then
      echo "bench: curl $1 $3 answered ${out%% *}" >&2
      return 0
    fi
    echo "${out#* }"
  }
  measure_curl() {
    local etags collection full
    etags=$(curl_time PROPFIND 1 "$tasks_url" etag-propfind.xml)
    collection=$(curl_time PROPFIND 1 "$home_url" collection-query.xml)
    full=$(curl_time REPORT 1 "$tasks_url" full-query.xml)
    printf 'curl.etag_propfind.s\t%s\ncurl.collection.s\t%s\ncurl.full_query.s\t%s\n' "$etags" "$collection" "$full"
  }
  echo "bench: synchronisation requests" >&2
  measure_curl >/dev/null  # warms the server's caches for everyone alike
  for _ in $(seq "$repeat"); do
    measure_curl >>"$results/curl.tsv"
    # The other route's bare requests: the listing, then multigets 1, 2, 4 and 8 at once.
    /usr/bin/python3 "$root/bench/bare_sync.py" "$env_file" sync.bare >>"$results/curl.tsv" ||
      echo "bench: the bare requests failed (see above)" >&2
    if [ "$core" != 0 ]; then "$bin/quorvel-bench-run" core-sync "$env_file" >>"$results/sync.tsv"; fi
    "$bin/quorvel-bench-app" sync-run "$env_file" >>"$results/sync.tsv"
  done
  # Last: the tasks it adds reach the server once the synchronisation has ended.
  echo "bench: commands while a first synchronisation runs" >&2
  scripts/with-test-session.sh /usr/bin/python3 "$root/bench/commands_during_sync.py" "$bin/quorvel-bench-headless" \
    "$env_file" >>"$results/sync.tsv" || echo "bench: the commands during a synchronisation failed (see above)" >&2
  exit 0
fi

# The first synchronisation of a large list (run by the main part below as
# "bench.sh --large-sync BIN RESULTS SIZE ROUNDS"): starts a server of its own with SIZE tasks as the
# server is set up (no index), then in each round the program's first synchronisation and its floor,
# the bare requests of the best order the server allows (bench/bare_sync.py: the listing, then
# multigets 8, 4, 2 and 1 at once; the whole list in one query is past this server's time limit),
# in turns so that a slower stretch of the machine falls on all of them alike.
if [ "${1:-}" = --large-sync ]; then
  bin=$2 results=$3 size=$4 rounds=$5
  servers="$results/large-servers"
  stop_server() { scripts/test-servers/fixture.sh cleanup baikal "$servers" >/dev/null 2>&1 || true; }
  trap stop_server EXIT
  echo "bench: starting the Baikal-like server with $size tasks for the large first synchronisation" >&2
  scripts/test-servers/fixture.sh setup baikal "$servers" >&2
  env_file="$servers/baikal.env"
  SEED_OBJECT_INDEX=0 scripts/test-servers/seed-tasks.sh "$env_file" tasks "$size" >&2
  printf 'sync.large.size\t%s\n' "$size" >>"$results/large-sync.tsv"
  for round in $(seq "$rounds"); do
    echo "bench: large first synchronisation, round $round, the program" >&2
    "$bin/quorvel-bench-app" sync-first "$env_file" 0 >>"$results/large-sync.tsv" ||
      echo "bench: that run failed (see above)" >&2
    echo "bench: large first synchronisation, round $round, the bare requests" >&2
    /usr/bin/python3 "$root/bench/bare_sync.py" "$env_file" sync.large.bare 8 4 2 1 >>"$results/large-sync.tsv" ||
      echo "bench: the bare requests failed (see above)" >&2
  done
  exit 0
fi

mode=all size=5000
case "${1:-}" in
  --size)
    size=${2:-}
    [[ "$size" =~ ^[1-9][0-9]*$ ]] || { echo "bench: --size takes a positive number of tasks" >&2; exit 2; } ;;
  --growth) mode=growth ;;
  "") ;;
  *) echo "usage: scripts/bench.sh [--size N | --growth]" >&2; exit 2 ;;
esac

build_dir=${BUILD_DIR:-build-bench}
repeat=${BENCH_REPEAT:-5}
[[ "$repeat" =~ ^[1-9][0-9]*$ ]] || { echo "bench: BENCH_REPEAT must be a positive number" >&2; exit 2; }

bash scripts/install-deps.sh >&2
# The Node.js of the project's own, where scripts/install-deps.sh installed one (the system's was too old).
own_node=${QUORVEL_NODE_HOME:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvel/node}/current/bin
if [ -x "$own_node/node" ]; then export PATH="$own_node:$PATH"; fi
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BUILD_BENCH=ON \
  -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_SANITIZE=OFF >/dev/null
cmake --build "$build_dir" -j "${BUILD_JOBS:-$(nproc)}" --target quorvel-bench quorvel-bench-run quorvel-bench-app \
  quorvel-bench-headless quorvel-bench-webkit-floor >&2

bin="$root/$build_dir/bench"
results="$root/$build_dir/bench-results"
rm -rf "$results"
mkdir -p "$results"

if [ "$mode" = growth ]; then
  # Each size and layout on a server of its own; the first synchronisation of the largest plain
  # list takes minutes, so it is measured once.
  for size in 1000 5000 20000; do
    for layout in plain indexed; do
      dir="$results/growth-$size-$layout"
      mkdir -p "$dir"
      runs=$repeat
      if [ "$size" -ge 20000 ] && [ "$layout" = plain ]; then runs=1; fi
      bash "$root/scripts/bench.sh" --sync "$bin" "$dir" "$runs" "$size" "$layout" 0 ||
        echo "bench: the measurements at $size tasks ($layout) failed (see above)" >&2
    done
  done
  {
    echo "Quorvel synchronisation growth, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores," \
      "load $(cut -d' ' -f1-3 /proc/loadavg)"
    echo "(times with the server: best of $repeat runs, of 1 for 20,000 plain; growth: this figure over the one of the"
    echo " size before, in the same layout; tasks grow 5x then 4x)"
    echo
    python3 bench/growth.py "$results"
  } | tee "$results/growth.txt"
  exit 0
fi

echo "bench: codec, store and cache benchmarks" >&2
"$bin/quorvel-bench" --benchmark_repetitions="$repeat" --benchmark_report_aggregates_only=true \
  --benchmark_out="$results/gbench.json" --benchmark_out_format=json >&2

# Whole-process figures: each run is a process of its own, so its peak memory is its own.
"$bin/quorvel-bench-run" idle >>"$results/process.tsv"
for _ in $(seq "$repeat"); do "$bin/quorvel-bench-run" touch >>"$results/process.tsv"; done
for kind in realistic simple; do
  cache_file="$results/tasks-cache-$kind.json"
  "$bin/quorvel-bench-run" cache-write "$cache_file" "$kind" >>"$results/process.tsv"
  for _ in $(seq "$repeat"); do
    "$bin/quorvel-bench-run" cache-load "$cache_file" "$kind" >>"$results/process.tsv"
    "$bin/quorvel-bench-run" cache-serialize "$cache_file" "$kind" >>"$results/process.tsv"
  done
done
# The start and the memory of a store twice that size.
for kind in realistic simple; do
  cache_file="$results/tasks-cache-$kind-20000.json"
  "$bin/quorvel-bench-run" cache-write "$cache_file" "$kind" 20000 >>"$results/process.tsv"
  for _ in $(seq "$repeat"); do
    "$bin/quorvel-bench-run" cache-load "$cache_file" "$kind" 20000 >>"$results/process.tsv"
  done
  rm -f "$cache_file"
done

# The command round trip through the headless driver, and the snapshot event's native half (which
# also writes the snapshot the page's figures deliver).
cache_file="$results/tasks-cache-realistic.json"
/usr/bin/python3 bench/command_round_trip.py "$bin/quorvel-bench-headless" "$cache_file" 1000 >>"$results/commands.tsv" ||
  echo "bench: the command round trip failed (see above)" >&2
"$bin/quorvel-bench-app" snapshot-event "$cache_file" "$results/snapshot.json" "$repeat" >>"$results/process.tsv"
# The memory of a listing of 5,000 tasks through the headless driver (start, snapshot, stop), and of
# the same with an empty store: its floor.
listing_cache="$results/tasks-cache-realistic-5000.json"
"$bin/quorvel-bench-run" cache-write "$listing_cache" realistic 5000 >>"$results/process.tsv"
for _ in $(seq "$repeat"); do
  { /usr/bin/python3 bench/headless_listing.py "$bin/quorvel-bench-headless" listing.n5000 "$listing_cache" &&
    /usr/bin/python3 bench/headless_listing.py "$bin/quorvel-bench-headless" listing.empty; } >>"$results/process.tsv" ||
    echo "bench: the headless listing failed (see above)" >&2
done
rm -f "$listing_cache"

# The page in Chromium at 10,000 tasks: the built web UI with the fake bridge.
if [ "${BENCH_PAGE:-1}" != 0 ]; then
  echo "bench: the page's figures in Chromium" >&2
  (cd ui && { [ -d node_modules ] || npm ci >&2; } && npm run build >&2 &&
    QUORVEL_BENCH_SNAPSHOT="$results/snapshot.json" QUORVEL_BENCH_RESULTS="$results" npm run bench >&2) ||
    echo "bench: the page's figures failed (see above); the table marks them not measured" >&2
fi

# The real program on a private display, on the same 10,000-task cache.
if [ "${BENCH_PROGRAM:-1}" != 0 ]; then
  echo "bench: the real program's figures under Xvfb" >&2
  if cmake --build "$build_dir" -j "${BUILD_JOBS:-$(nproc)}" --target quorvel >&2; then
    # The page's floor: the same page on a short list (a screen or two of rows).
    small_cache="$results/tasks-cache-short.json"
    "$bin/quorvel-bench-run" cache-write "$small_cache" realistic 60 >/dev/null
    scripts/with-display.sh scripts/with-test-session.sh \
      node bench/program_figures.mjs "$root/$build_dir/desktop/quorvel" "$cache_file" "$repeat" "$results/program.tsv" \
      "$bin/quorvel-bench-webkit-floor" "$small_cache" >&2 ||
      echo "bench: the real program's figures failed (see above); the table marks them not measured" >&2
    # Bare web views on a display and session of their own, started from the shell (the clock read
    # just before each start, one warm-up start first): what the web engine alone costs, in memory
    # above all. The start's own floor is measured above, through the driver as the program starts.
    echo "bench: bare web views under Xvfb (the web engine's own start and memory)" >&2
    scripts/with-display.sh scripts/with-test-session.sh bash -c '
      for views in 1 2; do
        for i in $(seq 0 "$2"); do
          figures=$("$1" "$views" "$(date +%s%3N)" 2>/dev/null) || { echo "bench: the bare web view run failed" >&2; break; }
          [ "$i" = 0 ] || grep "^floor\." <<<"$figures"
        done
      done' floor "$bin/quorvel-bench-webkit-floor" "$repeat" >>"$results/floor.tsv" ||
      echo "bench: the bare web views failed (see above)" >&2
  else
    echo "bench: the program did not build (see above); its figures are not measured" >&2
  fi
fi

if [ "${BENCH_SYNC:-1}" != 0 ]; then
  # In a shell of its own, so that a server that does not start costs only these rows.
  bash "$root/scripts/bench.sh" --sync "$bin" "$results" "$repeat" "$size" plain ||
    echo "bench: the synchronisation measurements failed (see above); the table marks them not measured" >&2
fi

if [ "${BENCH_LARGE_SYNC:-1}" != 0 ]; then
  large_size=${BENCH_LARGE_SIZE:-20000} large_rounds=${BENCH_LARGE_REPEAT:-1}
  [[ "$large_size" =~ ^[1-9][0-9]*$ && "$large_rounds" =~ ^[1-9][0-9]*$ ]] ||
    { echo "bench: BENCH_LARGE_SIZE and BENCH_LARGE_REPEAT must be positive numbers" >&2; exit 2; }
  bash "$root/scripts/bench.sh" --large-sync "$bin" "$results" "$large_size" "$large_rounds" ||
    echo "bench: the large first synchronisation failed (see above); the table marks it not measured" >&2
fi

{
  echo "Quorvel benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores," \
    "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), load $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "(medians of $repeat runs; codec, store and cache times are CPU time; times with the server: best of $repeat)"
  echo
  python3 bench/report.py "$results"
} | tee "$results/table.txt"
