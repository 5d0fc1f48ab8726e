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
import io
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

WARM_UP = 20


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: command_round_trip.py HEADLESS_DRIVER CACHE_FILE CALLS")
    driver, cache, calls = sys.argv[1], sys.argv[2], int(sys.argv[3])
    home = tempfile.mkdtemp(prefix="quorvel-bench-commands-")
    try:
        data = os.path.join(home, "data", "app.quorvel.desktop")
        os.makedirs(data)
        shutil.copyfile(cache, os.path.join(data, "tasks-cache.json"))
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                   XDG_STATE_HOME=os.path.join(home, "state"), XDG_CONFIG_HOME=os.path.join(home, "config"),
                   XDG_SESSION_TYPE="x11", XDG_CURRENT_DESKTOP="Headless")
        process = subprocess.Popen([driver, "--hidden"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   env=env, bufsize=0)
        # Buffered: a bare pipe's readline reads one byte per system call, which would time the
        # reader rather than the program for an answer of a few hundred bytes.
        reader = io.BufferedReader(process.stdout, 1 << 20)

        def send(line):
            process.stdin.write((json.dumps(line) + "\n").encode())

        def answer_of(call_id):
            # Event and action lines come in between; an answer line starts with its id.
            prefix = ('{"id":' + json.dumps(call_id)).encode()
            while True:
                line = reader.readline()
                if not line:
                    sys.exit("bench: the headless driver ended early")
                if line.startswith(prefix):
                    return json.loads(line)

        while True:
            line = reader.readline()
            if not line:
                sys.exit("bench: the headless driver ended before it was ready")
            if b'"ready"' in line:
                break
        send({"id": "snapshot", "call": "get_snapshot"})
        snapshot = answer_of("snapshot")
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
            send({"id": i, "call": "update_task", "args": {"id": task, "patch": {"summary": f"Edited title {i}"}}})
            answer = answer_of(i)
            elapsed = (time.perf_counter() - start) * 1000
            if "ok" not in answer:
                sys.exit(f"bench: update_task failed: {answer.get('error')}")
            if i >= WARM_UP:
                times.append(elapsed)
        floor = []
        for i in range(200):
            start = time.perf_counter()
            send({"id": f"status-{i}", "call": "get_status"})
            answer_of(f"status-{i}")
            floor.append((time.perf_counter() - start) * 1000)

        send({"control": "stop"})
        process.stdin.close()
        reader.read()
        process.wait(timeout=60)

        times.sort()
        p99 = times[min(len(times) - 1, int(len(times) * 0.99))]
        print(f"command.update_task.tasks\t{len(snapshot['ok']['tasks'])}")
        print(f"command.update_task.median_ms\t{statistics.median(times):.4f}")
        print(f"command.update_task.p99_ms\t{p99:.4f}")
        print(f"command.update_task.max_ms\t{times[-1]:.4f}")
        print(f"command.get_status.median_ms\t{statistics.median(floor):.4f}")
    finally:
        shutil.rmtree(home, ignore_errors=True)


main()
