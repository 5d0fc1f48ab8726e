#!/usr/bin/env python3
"""Times commands that need no server while a first synchronisation runs, through the headless driver.

Usage: commands_during_sync.py HEADLESS_DRIVER SERVER_ENV
(inside scripts/with-test-session.sh: the driver keeps the password in the session's keyring)

Starts the driver in a temporary home, signs in to the test server of SERVER_ENV with `connect`,
sends `sync_now` (a first synchronisation of every task the server holds) and, until its answer
comes, sends create_task, update_task and get_snapshot one after the other, each timed from the
moment its line is written to the moment its answer line is read. Prints
command.during_sync.<name>.median_ms and .max_ms, command.during_sync.calls and
command.during_sync.sync_s as "key<TAB>value" lines.
"""
import statistics
import sys
import time

from bare_sync import read_env
from headless_driver import HeadlessDriver


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: commands_during_sync.py HEADLESS_DRIVER SERVER_ENV")
    driver, server = sys.argv[1], read_env(sys.argv[2])
    with HeadlessDriver(driver, "quorvel-bench-during-sync-") as headless:
        connected = headless.call("connect", "connect", {"args": {
            "serverUrl": server["DAV_BASE_URL"], "username": server["DAV_USER"], "password": server["DAV_PASSWORD"]}})
        if "ok" not in connected:
            sys.exit(f"bench: connect failed: {connected.get('error')}")
        snapshot = headless.call("snapshot", "get_snapshot")
        lists = [l["id"] for l in snapshot["ok"]["lists"] if not l.get("readOnly")]
        if not lists:
            sys.exit("bench: the account has no writable list")

        started = time.perf_counter()
        headless.send({"id": "sync", "call": "sync_now"})
        times = {"create_task": [], "update_task": [], "get_snapshot": []}
        task = None
        i = 0
        while "sync" not in headless.answered:
            i += 1
            if task is None:
                name, args = "create_task", {"listId": lists[0], "task": {"summary": f"Added during the sync {i}"}}
            elif i % 3 == 1:
                name, args = "get_snapshot", {}
            else:
                name, args = "update_task", {"id": task, "patch": {"summary": f"Edited during the sync {i}"}}
            start = time.perf_counter()
            answer = headless.call(i, name, args)
            elapsed = (time.perf_counter() - start) * 1000
            if "ok" not in answer:
                sys.exit(f"bench: {name} failed: {answer.get('error')}")
            if name == "create_task":
                task = answer["ok"]["task"]["id"]
            times[name].append(elapsed)
        synced_at, synced = headless.answered.pop("sync")
        if "ok" not in synced or synced["ok"].get("error"):
            sys.exit(f"bench: the synchronisation failed: {synced}")
        headless.stop()

    print(f"command.during_sync.sync_s\t{synced_at - started:.3f}")
    print(f"command.during_sync.calls\t{sum(len(t) for t in times.values())}")
    for name, measured in times.items():
        if measured:
            print(f"command.during_sync.{name}.median_ms\t{statistics.median(measured):.4f}")
            print(f"command.during_sync.{name}.max_ms\t{max(measured):.4f}")


main()
