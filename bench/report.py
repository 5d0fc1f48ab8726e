#!/usr/bin/env python3
"""Prints the benchmark table from the figures of one run.

Usage: report.py RESULTS_DIR
RESULTS_DIR holds gbench.json (Google Benchmark's JSON output, with repetitions) and any number of
*.tsv files of "key<TAB>value" lines. A key given more than once (repeated runs) is read as the
median of its values, except the wall times of requests to the test server, read as the best of
them: the server's own time for the same request varies by up to 2x from one call to the next. Rows whose figures are missing say so instead of failing.
"""
import json
import pathlib
import statistics
import sys


def server_bound(key):
    """A wall time that includes the test server's work (not the CPU time of our side)."""
    return key.startswith(("curl.", "sync.", "core.")) and (key.endswith(".s") or key.endswith("_s")) \
        and not key.endswith("cpu_s")


def tsv_figures(folder):
    """Every figure of the folder's .tsv files (key, tab, number), the repeats of a key in a list."""
    lists = {}
    for tsv in sorted(folder.glob("*.tsv")):
        for line in tsv.read_text().splitlines():
            key, _, value = line.partition("\t")
            try:
                number = float(value)
            except ValueError:
                continue  # not measured (an empty figure)
            lists.setdefault(key, []).append(number)
    return lists


def load(results):
    values = {}
    gbench = results / "gbench.json"
    if gbench.exists():
        runs = {}
        for b in json.loads(gbench.read_text()).get("benchmarks", []):
            if b.get("error_occurred"):
                print(f"benchmark {b['name']} failed: {b.get('error_message')}", file=sys.stderr)
                continue
            if b.get("run_type") == "aggregate":
                if b.get("aggregate_name") != "median":
                    continue
            name = b.get("run_name", b["name"])
            runs[name] = b
        for name, b in runs.items():
            # CPU time in milliseconds whatever unit the benchmark printed: steadier than wall time on a
            # busy machine, and the same for these single-threaded loops on an idle one.
            scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
            values[f"{name}.ms"] = b["cpu_time"] * scale
            if "bytes_per_second" in b:
                values[f"{name}.mbps"] = b["bytes_per_second"] / 1e6
    for key, found in tsv_figures(results).items():
        values[key] = min(found) if server_bound(key) else statistics.median(found)
    return values


def difference(a, b):
    """a - b when both are measured."""
    return a - b if a is not None and b is not None else None


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: report.py RESULTS_DIR")
    v = load(pathlib.Path(sys.argv[1]))
    rows = []  # (figure, value text, target text, met text)

    def get(key):
        return v.get(key)

    def ratio(a, b):
        x, y = get(a), get(b)
        return x / y if x is not None and y else None

    def row(figure, value, fmt, target="", check=None, missing="not measured"):
        if value is None:
            rows.append((figure, missing, target, "-" if not target else "?"))
            return
        met = "" if check is None else ("yes" if check(value) else "NO")
        rows.append((figure, fmt.format(value), target, met))

    def section(title):
        rows.append((title, None, None, None))

    section("iCalendar codec, 10,000 generated VTODOs")
    row("parse + write, one object at a time: ours", get("ical/round_trip/objects/ours.mbps"), "{:.1f} MB/s")
    row("parse + write, one object at a time: libical", get("ical/round_trip/objects/libical.mbps"), "{:.1f} MB/s")
    row("  ratio ours / libical", ratio("ical/round_trip/objects/ours.mbps", "ical/round_trip/objects/libical.mbps"),
        "{:.1f}x", ">= 3x", lambda x: x >= 3)
    row("parse + write, one VCALENDAR: ours", get("ical/round_trip/calendar/ours.mbps"), "{:.1f} MB/s")
    row("parse + write, one VCALENDAR: libical", get("ical/round_trip/calendar/libical.mbps"), "{:.1f} MB/s")
    row("  ratio ours / libical", ratio("ical/round_trip/calendar/ours.mbps", "ical/round_trip/calendar/libical.mbps"),
        "{:.1f}x", ">= 3x", lambda x: x >= 3)
    row("parse only: ours", get("ical/parse/objects/ours.mbps"), "{:.1f} MB/s")
    row("parse only: libical", get("ical/parse/objects/libical.mbps"), "{:.1f} MB/s")
    row("write only: ours", get("ical/write/objects/ours.mbps"), "{:.1f} MB/s")
    row("write only: libical", get("ical/write/objects/libical.mbps"), "{:.1f} MB/s")

    section("Store and cache, 10,000 generated tasks (realistic unless said)")
    row("one edit (edit_task, revision raised)", get("store/edit.ms"), "{:.3f} ms", "< 2 ms", lambda x: x < 2)
    row("open_store of the cache file", get("cache/open_store.ms"), "{:.1f} ms")
    row("serialize_cache", get("cache/serialize_cache.ms"), "{:.1f} ms")
    row("snapshot_of_store + snapshot_to_json", get("cache/snapshot_json.ms"), "{:.1f} ms")
    row("snapshot_json_of_store (the program's snapshot event)", get("cache/snapshot_json_of_store.ms"), "{:.1f} ms")
    load_json = None
    if get("cache/open_store.ms") is not None and get("cache/snapshot_json_of_store.ms") is not None:
        load_json = get("cache/open_store.ms") + get("cache/snapshot_json_of_store.ms")
    row("cache load + snapshot JSON (warm, repeated)", load_json, "{:.1f} ms", "< 150 ms", lambda x: x < 150)
    row("  same, once in a fresh process: wall time", get("cache.load_json.ms"), "{:.1f} ms", "< 150 ms",
        lambda x: x < 150)
    row("  same, once in a fresh process: CPU time", get("cache.load_json.cpu_ms"), "{:.1f} ms", "< 150 ms",
        lambda x: x < 150)
    row("  peak RSS of that process", get("cache.load_json.rss_mib"), "{:.1f} MiB", "< 60 MB",
        lambda x: x * 1.048576 < 60)
    row("  memory the loaded store keeps per task (heap)", get("cache.heap_per_task_kib"), "{:.2f} KiB")
    row("  same, resident memory", get("cache.rss_per_task_kib"), "{:.2f} KiB")
    row("cache load + snapshot JSON, 20,000 tasks, fresh process: wall", get("cache.n20000.load_json.ms"),
        "{:.1f} ms", "< 300 ms", lambda x: x < 300)
    row("  CPU time", get("cache.n20000.load_json.cpu_ms"), "{:.1f} ms")
    row("  peak RSS of that process", get("cache.n20000.load_json.rss_mib"), "{:.1f} MiB")
    row("  memory the loaded store keeps per task (heap)", get("cache.n20000.heap_per_task_kib"), "{:.2f} KiB",
        "<= 2.5 KiB", lambda x: x <= 2.5)
    row("  same, resident memory", get("cache.n20000.rss_per_task_kib"), "{:.2f} KiB")
    row("  simple tasks: load + JSON, wall", get("cache.simple.n20000.load_json.ms"), "{:.1f} ms", "< 300 ms",
        lambda x: x < 300)
    row("  simple tasks: memory kept per task (heap)", get("cache.simple.n20000.heap_per_task_kib"), "{:.2f} KiB",
        "<= 1.5 KiB", lambda x: x <= 1.5)
    row("  simple tasks: same, resident memory", get("cache.simple.n20000.rss_per_task_kib"), "{:.2f} KiB")
    row("serialize_cache once in a fresh process: wall time", get("cache.serialize.ms"), "{:.1f} ms")
    row("  CPU time", get("cache.serialize.cpu_ms"), "{:.1f} ms")
    row("  peak RSS of that process (open_store first)", get("cache.serialize.rss_mib"), "{:.1f} MiB")
    row("cache file size", get("cache.file_mib"), "{:.1f} MiB")
    row("snapshot JSON size", get("cache.snapshot_json_mib"), "{:.1f} MiB")
    row("simple tasks (~300 B each, no history): load + JSON, wall", get("cache.simple.load_json.ms"), "{:.1f} ms",
        "< 150 ms", lambda x: x < 150)
    row("  CPU time", get("cache.simple.load_json.cpu_ms"), "{:.1f} ms", "< 150 ms", lambda x: x < 150)
    row("  peak RSS", get("cache.simple.load_json.rss_mib"), "{:.1f} MiB", "< 60 MB", lambda x: x * 1.048576 < 60)
    row("  serialize_cache, CPU time", get("cache.simple.serialize.cpu_ms"), "{:.1f} ms")
    row("  cache file size", get("cache.simple.file_mib"), "{:.1f} MiB")
    row("benchmark process doing nothing, peak RSS", get("idle.rss_mib"), "{:.1f} MiB")
    row("headless listing of 5,000 tasks (start, snapshot, stop): peak RSS", get("listing.n5000.peak_mib"),
        "{:.1f} MiB")
    row("  resident a second after the snapshot", get("listing.n5000.after_mib"), "{:.1f} MiB")
    row("  floor: the same with an empty store, peak RSS", get("listing.empty.peak_mib"), "{:.1f} MiB")
    row("  above that floor", difference(get("listing.n5000.peak_mib"), get("listing.empty.peak_mib")),
        "{:.1f} MiB")
    row("this machine: first writes to 64 MiB of fresh memory", get("machine.touch_64mib.ms"), "{:.1f} ms")

    section("Commands and the page, 10,000 generated tasks (realistic)")
    row("update_task round trip, headless driver: median", get("command.update_task.median_ms"), "{:.3f} ms",
        "< 2 ms", lambda x: x < 2)
    row("  99th percentile", get("command.update_task.p99_ms"), "{:.3f} ms", "< 2 ms", lambda x: x < 2)
    row("  longest", get("command.update_task.max_ms"), "{:.3f} ms")
    # One edit as the pages are told of it: the changes since the revision before it.
    row("one edit: changes written (changes_json_of_store)", get("changes_event.json_ms"), "{:.2f} ms")
    row("  changes size", get("changes_event.kib"), "{:.1f} KiB")
    row("  page: deliver call to the store holding it (Chromium)", get("page.changes.deliver_ms"), "{:.1f} ms",
        "< 100 ms", lambda x: x < 100)
    row("  page: longest task applying it", get("page.changes.longest_task_ms"), "{:.1f} ms", "< 50 ms",
        lambda x: x < 50)
    row("  CPU time of that task", get("page.changes.longest_task_cpu_ms"), "{:.1f} ms")
    row("  deliver to the list drawn", get("page.changes.drawn_ms"), "{:.1f} ms")
    # The whole store, read at start and after a gap: the floor the changes replace.
    row("whole snapshot: JSON of the store (snapshot_json_of_store)", get("snapshot_event.json_ms"), "{:.1f} ms")
    row("  snapshot size", get("snapshot_event.mib"), "{:.1f} MiB")
    row("  page: read and parsed (fake bridge's route)", get("page.snapshot.read_ms"), "{:.1f} ms")
    row("  page: longest task applying it", get("page.snapshot.longest_task_ms"), "{:.1f} ms")
    row("  CPU time of that task", get("page.snapshot.longest_task_cpu_ms"), "{:.1f} ms")
    row("  read to the list drawn", get("page.snapshot.drawn_ms"), "{:.1f} ms")
    # A keystroke shows within one frame at 60 Hz.
    # A word typed a key at a time: the median of the longest task per keystroke, and the most.
    row("page: a keystroke in the search filter, longest task (median of a word)", get("page.search.longest_task_ms"),
        "{:.1f} ms", "< 16 ms", lambda x: x < 16)
    row("  the word's slowest keystroke", get("page.search.longest_task_max_ms"), "{:.1f} ms")
    row("  CPU time of that task: median / slowest keystroke", None if get("page.search.longest_task_cpu_ms") is None else
        f"{get('page.search.longest_task_cpu_ms'):.1f} / {get('page.search.longest_task_cpu_max_ms') or 0:.1f} ms", "{}")
    row("page: a keystroke in the detail pane's title, longest task (median of a word)", get("page.title.longest_task_ms"),
        "{:.1f} ms", "< 16 ms", lambda x: x < 16)
    row("  the word's slowest keystroke", get("page.title.longest_task_max_ms"), "{:.1f} ms")
    row("  CPU time of that task: median / slowest keystroke", None if get("page.title.longest_task_cpu_ms") is None else
        f"{get('page.title.longest_task_cpu_ms'):.1f} / {get('page.title.longest_task_cpu_max_ms') or 0:.1f} ms", "{}")
    row("page: scrolling the whole list (a screen a frame), longest task", get("page.scroll.longest_task_ms"),
        "{:.1f} ms", "< 16 ms", lambda x: x < 16)
    row("  CPU time of that task", get("page.scroll.longest_task_cpu_ms"), "{:.1f} ms")
    row("  frames / frames later than 25 ms", None if get("page.scroll.frames") is None else
        f"{get('page.scroll.frames'):.0f} / {get('page.scroll.slow_frames'):.0f}", "{}")
    row("  rows drawn at most (of the tasks)", get("page.rows_drawn"), "{:.0f}")
    # The long frames of a scroll are the engine's full collections, fed by each frame's garbage.
    row("  full collections over the scroll", get("page.scroll.full_collections"), "{:.0f}")
    row("  allocated per frame: engine heap / script heap", None if get("page.scroll.engine_kb_per_frame") is None else
        f"{get('page.scroll.engine_kb_per_frame'):.0f} / {get('page.scroll.script_kb_per_frame') or 0:.0f} kB", "{}")
    row("page: first rows drawn after navigation (fake bridge)", get("page.first_rows_ms"), "{:.0f} ms")
    not_here = "not measured (needs the program under Xvfb)"
    row("bridge round trip from the page (update_task), real program: median", get("program.bridge_ms"),
        "{:.1f} ms", "< 16 ms", lambda x: x < 16, missing=not_here)
    row("  99th percentile", get("program.bridge_p99_ms"), "{:.1f} ms", "< 16 ms", lambda x: x < 16,
        missing=not_here)
    row("  longest", get("program.bridge_max_ms"), "{:.1f} ms", missing=not_here)
    row("  get_status the same way (the bridge alone): median", get("program.bridge_status_ms"), "{:.1f} ms",
        missing=not_here)
    row("  get_snapshot the same way (every task through the bridge): median", get("program.bridge_snapshot_ms"),
        "{:.0f} ms", missing=not_here)
    # The program and its floor both started by WebKitWebDriver (a session request, the clock read
    # just before it), one right after the other in each round.
    start_floor = get("floor.1.driver_start_ms")
    row("start to first snapshot drawn, real program", get("program.start_ms"), "{:.0f} ms",
        "<= 1.3x the floor", lambda x: start_floor is not None and x <= 1.3 * start_floor, missing=not_here)
    row("  of which: to the page's navigation start (native start, web process)",
        get("program.start_navigation_ms"), "{:.0f} ms", missing=not_here)
    row("  floor: bare web view, one-line page, started the same way, to first frame", start_floor,
        "{:.0f} ms", missing=not_here)
    row("  start over its floor", ratio("program.start_ms", "floor.1.driver_start_ms"), "{:.2f}x", "<= 1.3x",
        lambda x: x <= 1.3, missing=not_here)
    row("  bare web view started from a shell (the clock read before), to first frame", get("floor.1.start_ms"),
        "{:.0f} ms", missing=not_here)
    # The program has two web views (the main window and the quick-add box): what it may keep beyond
    # a bare program with two views, measured beside it in the same run.
    two_views = get("floor.2.pss_mib")
    memory_limit = two_views + 150 if two_views is not None else None
    row("memory after start, PSS of the program and its web processes", get("program.pss_mib"), "{:.0f} MiB",
        "<= two-view floor + 150 MiB" + (f" ({memory_limit:.0f})" if memory_limit is not None else ""),
        (lambda x: x <= memory_limit) if memory_limit is not None else None, missing=not_here)
    row("  above the two-view floor", difference(get("program.pss_mib"), two_views), "{:.0f} MiB",
        "<= 150 MiB", lambda x: x <= 150, missing=not_here)
    row("  floor here: PSS of a bare program with one web view", get("floor.1.pss_mib"), "{:.0f} MiB",
        missing=not_here)
    row("  same with two web views (as the main window and the quick-add box)", two_views,
        "{:.0f} MiB", missing=not_here)
    row("quick add while running (--quick-add), to the box shown and focused", get("program.quick_add_ms"),
        "{:.0f} ms", "< 150 ms", lambda x: x < 150, missing=not_here)
    row("  the same from the global shortcut", get("program.quick_add_shortcut_ms"), "{:.0f} ms", "< 150 ms",
        lambda x: x < 150, missing=not_here)

    # The page as a person runs it: the same probe in the real program (WebKitGTK, keys through the X
    # server), in Chromium (keys through Playwright) and in the real program on a short list (the
    # floor: the same page, started after the others in the same run).
    section("The page in the real program (WebKitGTK) at 10,000 tasks, beside Chromium and its floor")

    def engines(name, unit="ms", digits=1):
        found = [get(f"{prefix}.{name}") for prefix in ("program.page", "page", "floor.page")]
        if found[0] is None:
            return None
        return " / ".join("-" if x is None else f"{x:.{digits}f}" for x in found) + f" {unit}"

    def near_floor(name):
        """Within 1.5x the floor and under 50 ms, in the real program."""
        mine, low = get(f"program.page.{name}"), get(f"floor.page.{name}")
        return lambda _: mine is not None and low is not None and mine <= 1.5 * low and mine < 50

    row("figure: real program / Chromium / floor (short list)", "", "{}")
    row("a step by key (Down), to the detail pane drawn: median", engines("step_ms"), "{}",
        "<= 1.5x floor, < 50 ms", near_floor("step_ms"), missing=not_here)
    row("  slowest of 15", engines("step_max_ms"), "{}", missing=not_here)
    row("  to the selected row drawn (the pane follows in a render that yields)", engines("step_row_ms"), "{}",
        missing=not_here)
    row("  the engine drawing the frame that showed the pane (style, layout, painting)", engines("step_frame_ms"), "{}",
        missing=not_here)
    row("  the page's script in it (its listeners, what they drew at once)", engines("step_script_ms"), "{}",
        missing=not_here)
    row("End, to the last row's detail pane drawn", engines("end_ms"), "{}", missing=not_here)
    row("Down held 3 s: rows moved by the release", engines("held_rows", "rows", 0), "{}", missing=not_here)
    row("  rows moved after the first frame after the release", engines("held_after_rows", "rows", 0), "{}",
        "0 rows", lambda _: get("program.page.held_after_rows") == 0, missing=not_here)
    row("  repeats the page received after the release (real program)", get("program.page.held_late_keys"),
        "{:.0f}", missing=not_here)
    row("a keystroke in the search filter, to the list drawn: median of a word", engines("search_ms"), "{}",
        "<= 1.5x floor, < 50 ms", near_floor("search_ms"), missing=not_here)
    row("  the word's slowest keystroke", engines("search_max_ms"), "{}", missing=not_here)
    row("opening a task (a click on a row), to the detail pane drawn", engines("open_ms"), "{}",
        missing=not_here)
    # Chromium's figures of the same scroll are its own rows above (the page's section); the floor is
    # the same scroll of a bare scroller of the list box's size and height in its place (no rows).
    scroll = get("program.page.scroll_longest_frame_ms")

    def scrolls(*keys):
        """The real program's figure, Chromium's and the floor's, in ms; None without the first."""
        found = [get(key) if key else None for key in keys]
        if found[0] is None:
            return None
        return " / ".join("-" if x is None else f"{x:.1f}" for x in found) + " ms"

    row("scrolling the whole list (a screen a frame), longest frame",
        scrolls("program.page.scroll_longest_frame_ms", "page.scroll.longest_frame_gap_ms",
                "program.page.scroll_floor_longest_frame_ms"), "{}",
        "< 33 ms", lambda _: scroll < 33, missing=not_here)
    row("  median frame", scrolls("program.page.scroll_median_frame_ms", None,
                                  "program.page.scroll_floor_median_frame_ms"), "{}", missing=not_here)
    row("  CPU time a frame of the web process's main thread",
        scrolls("program.page.scroll_cpu_ms", None, "program.page.scroll_floor_cpu_ms"), "{}", missing=not_here)
    row("  frames / frames later than 25 ms", None if get("program.page.scroll_frames") is None
        else f"{get('program.page.scroll_frames'):.0f} / {get('program.page.scroll_slow_frames'):.0f} (real program); "
        + ("-" if get("page.scroll.frames") is None else
           f"{get('page.scroll.frames'):.0f} / {get('page.scroll.slow_frames'):.0f} (Chromium)") + "; "
        + ("-" if get("program.page.scroll_floor_frames") is None else
           f"{get('program.page.scroll_floor_frames'):.0f} / {get('program.page.scroll_floor_slow_frames'):.0f} (floor)"),
        "{}", missing=not_here)

    server_tasks = get("server.tasks")
    section(f"Synchronisation, {int(server_tasks) if server_tasks else 5000:,} tasks on the Baikal-like server")
    row("curl: PROPFIND Depth 1, entity tags", get("curl.etag_propfind.s"), "{:.3f} s")
    row("curl: PROPFIND Depth 1, collection listing", get("curl.collection.s"), "{:.3f} s")
    row("curl: calendar-query with data", get("curl.full_query.s"), "{:.3f} s")
    bounds = [1, 2, 4, 8]
    for n in bounds:
        row(f"bare requests: list's listing + multigets of 100, {n} at once", get(f"sync.bare.bound.{n}.s"),
            "{:.3f} s")
    # The best route the server allows, whichever it is: the whole list in one query, or its listing
    # and multigets.
    routes = []
    if get("curl.collection.s") is not None and get("curl.full_query.s") is not None:
        routes.append(get("curl.full_query.s"))
    routes += [get(f"sync.bare.bound.{n}.s") for n in bounds if get(f"sync.bare.bound.{n}.s") is not None]
    bare_first = get("curl.collection.s") + min(routes) if routes and get("curl.collection.s") is not None else None
    row("floor: bare time of a first sync (collections + the best route above)", bare_first, "{:.3f} s")
    not_built = "not measured (see the log above)"
    row("first sync (run_sync)", get("sync.first.s"), "{:.3f} s", missing=not_built)
    row("  requests", get("sync.first.requests"), "{:.0f}", missing=not_built)
    row("  CPU time of the program", get("sync.first.cpu_s"), "{:.3f} s", missing=not_built)
    row("  ratio to bare server time", (get("sync.first.s") / bare_first) if get("sync.first.s") and bare_first
        else None, "{:.2f}x", "<= 1.3x", lambda x: x <= 1.3, missing=not_built)
    row("  peak RSS", get("sync.first.rss_mib"), "{:.1f} MiB", "< 40 MB", lambda x: x * 1.048576 < 40,
        missing=not_built)
    row("while a first sync runs (sync_now, headless driver)", get("command.during_sync.sync_s"), "{:.3f} s",
        missing=not_built)
    row("  create_task round trip: median", get("command.during_sync.create_task.median_ms"), "{:.3f} ms",
        missing=not_built)
    row("  update_task round trip: median", get("command.during_sync.update_task.median_ms"), "{:.3f} ms",
        missing=not_built)
    row("  update_task round trip: longest", get("command.during_sync.update_task.max_ms"), "{:.3f} ms",
        missing=not_built)
    row("  get_snapshot round trip: median", get("command.during_sync.get_snapshot.median_ms"), "{:.3f} ms",
        missing=not_built)
    row("  get_snapshot round trip: longest", get("command.during_sync.get_snapshot.max_ms"), "{:.3f} ms",
        missing=not_built)
    row("no-change sync (run_sync)", get("sync.nochange.s"), "{:.3f} s", "<= 0.085 s (20x under 1.7 s)",
        lambda x: x <= 0.085, missing=not_built)
    row("  requests", get("sync.nochange.requests"), "{:.0f}", "1", lambda x: x == 1, missing=not_built)
    row("sync after one task changed on the server (run_sync)", get("sync.onechange.s"), "{:.3f} s",
        missing=not_built)
    row("  requests", get("sync.onechange.requests"), "{:.0f}", missing=not_built)
    row("core half of a first sync (requests + merge)", get("core.first.s"), "{:.3f} s")
    row("  requests (with the Digest challenge)", get("core.first.requests"), "{:.0f}")
    row("  CPU time of the client", get("core.first.cpu_s"), "{:.3f} s")
    row("  of the time: collection listing", get("core.first.listing_s"), "{:.3f} s")
    row("  of the time: list's listing and multigets, answers read and parsed", get("core.first.download_s"),
        "{:.3f} s")
    row("  of the time: store merge", get("core.first.merge_s"), "{:.3f} s")
    row("  ratio to bare server time", (get("core.first.s") / bare_first) if get("core.first.s") and bare_first
        else None, "{:.2f}x", "<= 1.3x", lambda x: x <= 1.3)
    row("  peak RSS", get("core.first.rss_mib"), "{:.1f} MiB", "< 40 MB", lambda x: x * 1.048576 < 40)
    row("core half of a no-change sync", get("core.nochange.s"), "{:.3f} s", "<= 0.085 s",
        lambda x: x <= 0.085)
    row("  requests", get("core.nochange.requests"), "{:.0f}", "1", lambda x: x == 1)

    large = get("sync.large.size")
    section(f"First synchronisation of a large list: {int(large) if large else 20000:,} tasks on the Baikal-like server"
            " as set up (no index)")
    fixed = {n: get(f"sync.large.bare.bound.{n}.s") for n in bounds}
    measured = [t for t in fixed.values() if t is not None]
    floor = min(measured) if measured else None
    paced = get("sync.large.paced.s")
    row("first sync (run_sync)", paced, "{:.1f} s", "<= 1.3x the floor",
        lambda x: floor is not None and x <= 1.3 * floor)
    row("  tasks it brought", get("sync.large.paced.tasks"), "{:.0f}",
        f"{int(large):,}" if large else "", (lambda x: x == large) if large else None)
    row("  requests", get("sync.large.paced.requests"), "{:.0f}")
    row("bare requests: list's listing", get("sync.large.bare.listing.s"), "{:.1f} s")
    for n in bounds:
        row(f"bare requests: listing + multigets of 100, {n} at once", fixed[n], "{:.1f} s")
    best = min((n for n in bounds if fixed[n] is not None), key=lambda n: fixed[n], default=None)
    row(f"  floor here: the best of those orders ({best} at once)" if best else "  floor here: the best of"
        " those orders", floor, "{:.1f} s")
    row("  ratio to the floor", paced / floor if paced is not None and floor else None, "{:.2f}x", "<= 1.3x",
        lambda x: x <= 1.3)

    widths = [max(len(r[i]) for r in rows if r[1] is not None) for i in range(4)]
    widths = [max(w, len(h)) for w, h in zip(widths, ("figure", "value", "target", "met?"))]
    line = "  ".join("{:<%d}" % w for w in widths)
    print(line.format("figure", "value", "target", "met?"))
    print(line.format(*("-" * w for w in widths)))
    for r in rows:
        if r[1] is None:
            print(f"[{r[0]}]")
        else:
            print(line.format(*r))


if __name__ == "__main__":
    main()
