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
import io
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def server_details(path):
    values = {}
    with open(path) as env:
        for line in env:
            key, _, value = line.rstrip("\n").partition("=")
            values[key] = value
    return values


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: commands_during_sync.py HEADLESS_DRIVER SERVER_ENV")
    driver, server = sys.argv[1], server_details(sys.argv[2])
    home = tempfile.mkdtemp(prefix="quorvel-bench-during-sync-")
    try:
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                   XDG_STATE_HOME=os.path.join(home, "state"), XDG_CONFIG_HOME=os.path.join(home, "config"),
                   XDG_SESSION_TYPE="x11", XDG_CURRENT_DESKTOP="Headless")
        process = subprocess.Popen([driver, "--hidden"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   env=env, bufsize=0)
        reader = io.BufferedReader(process.stdout, 1 << 20)
        answered = {}

        def send(line):
            process.stdin.write((json.dumps(line) + "\n").encode())

        def read_line():
            line = reader.readline()
            if not line:
                sys.exit("bench: the headless driver ended early")
            if line.startswith(b'{"id":'):
                answer = json.loads(line)
                answered[answer["id"]] = (time.perf_counter(), answer)
            return line

        def answer_of(call_id):
            while call_id not in answered:
                read_line()
            return answered.pop(call_id)[1]

        while b'"ready"' not in read_line():
            pass
        send({"id": "connect", "call": "connect", "args": {"args": {
            "serverUrl": server["DAV_BASE_URL"], "username": server["DAV_USER"], "password": server["DAV_PASSWORD"]}}})
        connected = answer_of("connect")
        if "ok" not in connected:
            sys.exit(f"bench: connect failed: {connected.get('error')}")
        send({"id": "snapshot", "call": "get_snapshot"})
        lists = [l["id"] for l in answer_of("snapshot")["ok"]["lists"] if not l.get("readOnly")]
        if not lists:
            sys.exit("bench: the account has no writable list")

        started = time.perf_counter()
        send({"id": "sync", "call": "sync_now"})
        times = {"create_task": [], "update_task": [], "get_snapshot": []}
        task = None
        i = 0
        while "sync" not in answered:
            i += 1
            if task is None:
                name, args = "create_task", {"listId": lists[0], "task": {"summary": f"Added during the sync {i}"}}
            elif i % 3 == 1:
                name, args = "get_snapshot", {}
            else:
                name, args = "update_task", {"id": task, "patch": {"summary": f"Edited during the sync {i}"}}
            start = time.perf_counter()
            send({"id": i, "call": name, "args": args})
            answer = answer_of(i)
            elapsed = (time.perf_counter() - start) * 1000
            if "ok" not in answer:
                sys.exit(f"bench: {name} failed: {answer.get('error')}")
            if name == "create_task":
                task = answer["ok"]["task"]["id"]
            times[name].append(elapsed)
        synced_at, synced = answered.pop("sync")
        if "ok" not in synced or synced["ok"].get("error"):
            sys.exit(f"bench: the synchronisation failed: {synced}")

        send({"control": "stop"})
        process.stdin.close()
        reader.read()
        process.wait(timeout=120)

        print(f"command.during_sync.sync_s\t{synced_at - started:.3f}")
        print(f"command.during_sync.calls\t{sum(len(t) for t in times.values())}")
        for name, measured in times.items():
            if measured:
                print(f"command.during_sync.{name}.median_ms\t{statistics.median(measured):.4f}")
                print(f"command.during_sync.{name}.max_ms\t{max(measured):.4f}")
    finally:
        shutil.rmtree(home, ignore_errors=True)


main()
