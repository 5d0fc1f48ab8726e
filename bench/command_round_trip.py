#!/usr/bin/env python3
"""Times the update_task command (a title edit) through the headless command driver.

Usage: command_round_trip.py HEADLESS_DRIVER CACHE_FILE CALLS

Starts the driver in a temporary home whose data folder holds CACHE_FILE as the program's cache,
reads the task ids from get_snapshot, then sends CALLS title edits one after the other (after 20
that warm up), each timed from the moment its line is written to the driver's standard input to
the moment its answer line is read: the dispatcher's whole path on the main thread and the task
pool, plus the pipe both ways. Prints command.update_task.median_ms, .p99_ms, .max_ms and
.tasks as "key<TAB>value" lines, and command.get_status.median_ms: the same path for a command that
answers on the main thread without touching the tasks (what the driver and the pipe cost).
"""
import statistics
import sys
import time

from headless_driver import HeadlessDriver

WARM_UP = 20


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: command_round_trip.py HEADLESS_DRIVER CACHE_FILE CALLS")
    driver, cache, calls = sys.argv[1], sys.argv[2], int(sys.argv[3])
    with HeadlessDriver(driver, "quorvel-bench-commands-", cache) as headless:
        snapshot = headless.call("snapshot", "get_snapshot")
        if "ok" not in snapshot:
            sys.exit(f"bench: get_snapshot failed: {snapshot.get('error')}")
        writable = {l["id"] for l in snapshot["ok"]["lists"] if not l.get("readOnly")}
        ids = [t["id"] for t in snapshot["ok"]["tasks"] if t["listId"] in writable]
        if not ids:
            sys.exit("bench: the cache holds no writable task")

        times = []
        for i in range(WARM_UP + calls):
            task = ids[(i * 7919) % len(ids)]
            start = time.perf_counter()
            answer = headless.call(i, "update_task", {"id": task, "patch": {"summary": f"Edited title {i}"}})
            elapsed = (time.perf_counter() - start) * 1000
            if "ok" not in answer:
                sys.exit(f"bench: update_task failed: {answer.get('error')}")
            if i >= WARM_UP:
                times.append(elapsed)
        floor = []
        for i in range(200):
            start = time.perf_counter()
            headless.call(f"status-{i}", "get_status")
            floor.append((time.perf_counter() - start) * 1000)
        headless.stop()

    times.sort()
    p99 = times[min(len(times) - 1, int(len(times) * 0.99))]
    print(f"command.update_task.tasks\t{len(snapshot['ok']['tasks'])}")
    print(f"command.update_task.median_ms\t{statistics.median(times):.4f}")
    print(f"command.update_task.p99_ms\t{p99:.4f}")
    print(f"command.update_task.max_ms\t{times[-1]:.4f}")
    print(f"command.get_status.median_ms\t{statistics.median(floor):.4f}")


main()
