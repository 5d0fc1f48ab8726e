#!/usr/bin/env python3
"""Starts quorvel-headless once for each hostile shape of the data or log folder (a FIFO, a link to
/dev/zero, a huge file, many keys, a bad cache entry, a corrupt reminders.json, a link or a FIFO in
place of the log) and prints each start's peak memory, CPU time and what the log said.

Usage: bench/hostile_disk.py [BUILD_DIR]   (BUILD_DIR defaults to build; it must hold app/quorvel-headless)
The shapes take about 200 MB under a temporary folder, removed at the end.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
HEADLESS = os.path.abspath(os.path.join(BUILD, "app", "quorvel-headless"))
APP = "app.quorvel.desktop"


def vtodo(uid, summary):
    return (f"BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//T//T//EN\r\nBEGIN:VTODO\r\nUID:{uid}\r\n"
            f"SUMMARY:{summary}\r\nEND:VTODO\r\nEND:VCALENDAR\r\n")


def cache_text(tasks, bad_entry=False):
    entries = [{"href": f"/c/{i}.ics", "listId": "/c/", "etag": f"\"{i}\"", "ics": vtodo(f"u{i}", f"Task {i}"),
                "state": "synced", "version": 0} for i in range(tasks)]
    text = json.dumps({"schema": 1, "account": None, "lists": [{"id": "/c/", "name": "Work"}], "entries": entries,
                       "history": {}}, separators=(",", ":"))
    if bad_entry:
        text = text.replace('"entries":[', '"entries":[{"href":"/c/bad.ics","listId":"/c/","ics":5,"state":"synced"},', 1)
    return text


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


def huge_field(path):
    with open(path, "w") as f:
        f.write('{"quickAddShortcut":"')
        block = "x" * (1 << 20)
        for _ in range(100):
            f.write(block)
        f.write('"}')


def many_keys(path):
    with open(path, "w") as f:
        f.write("{")
        for start in range(0, 8_000_000, 100_000):
            f.write(("," if start else "") + ",".join(f'"k{i}":0' for i in range(start, start + 100_000)))
        f.write("}")


def sparse(path, size):
    with open(path, "w") as f:
        f.truncate(size)


# (name, file the shape is put at: "data/<name>" or "log", how it is made)
SHAPES = [
    ("empty data folder", None, None),
    ("settings.json is a FIFO", "data/settings.json", os.mkfifo),
    ("tasks-cache.json is a FIFO", "data/tasks-cache.json", os.mkfifo),
    ("reminders.json is a FIFO", "data/reminders.json", os.mkfifo),
    ("settings.json links to /dev/zero", "data/settings.json", lambda p: os.symlink("/dev/zero", p)),
    ("tasks-cache.json links to /dev/zero", "data/tasks-cache.json", lambda p: os.symlink("/dev/zero", p)),
    ("settings.json of one 100 MB field", "data/settings.json", huge_field),
    ("settings.json of 8 million keys", "data/settings.json", many_keys),
    ("tasks-cache.json of 2 GiB (sparse)", "data/tasks-cache.json", lambda p: sparse(p, 2 << 30)),
    ("tasks-cache.json of 1,000 tasks", "data/tasks-cache.json", lambda p: write(p, cache_text(1000))),
    ("the same with one bad entry", "data/tasks-cache.json", lambda p: write(p, cache_text(1000, True))),
    ("reminders.json corrupt", "data/reminders.json", lambda p: write(p, '{"snoozed":{"u1":5}}')),
    ("Quorvel.log links to a file", "log", None),
    ("Quorvel.log is a FIFO", "log", os.mkfifo),
]

WORDS = ("cannot be read", "does not read", "unreadable", "did not read", "moved aside", "kept as")


def run(home):
    """The start's peak resident size (KiB), CPU seconds and exit status, and its wall time. The start
    runs under /usr/bin/time: a child forked from this script would carry the script's own peak into
    its figure."""
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=f"{home}/data", XDG_STATE_HOME=f"{home}/state",
               XDG_CONFIG_HOME=f"{home}/config", XDG_CACHE_HOME=f"{home}/cache")
    figures = os.path.join(home, "time.txt")
    started = time.monotonic()
    try:
        status = subprocess.run(["/usr/bin/time", "-o", figures, "-f", "%M %U %S", HEADLESS], stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env, timeout=60).returncode
    except subprocess.TimeoutExpired:
        return None, None, "timed out", time.monotonic() - started
    with open(figures) as f:
        peak, user, system = f.read().split()[-3:]
    return int(peak), float(user) + float(system), status, time.monotonic() - started


def main():
    if not os.path.exists(HEADLESS):
        sys.exit(f"no {HEADLESS}: build the target quorvel-headless first")
    root = tempfile.mkdtemp(prefix="quorvel-hostile-")
    try:
        print(f"{'shape':38} {'peak RSS':>9} {'CPU':>7} {'wall':>6}  what the log says")
        for name, where, make in SHAPES:
            home = os.path.join(root, name.replace(" ", "-").replace("/", "_"))
            data = os.path.join(home, "data", APP)
            logs = os.path.join(home, "state", APP, "logs")
            os.makedirs(data)
            os.makedirs(logs)
            target = os.path.join(home, "target.txt")
            write(target, "keep")
            if where == "log":
                path = os.path.join(logs, "Quorvel.log")
                (make or (lambda p: os.symlink(target, p)))(path)
            elif where:
                make(os.path.join(data, where[len("data/"):]))
            peak, cpu, status, wall = run(home)
            said = []
            try:
                with open(os.path.join(logs, "Quorvel.log"), errors="replace") as log:
                    for line in log:
                        if any(word in line for word in WORDS):
                            said.append(line.split("] ", 1)[-1].strip().replace(home, "~")[:150])
            except OSError as e:
                said.append(f"(no log: {e.strerror})")
            if where == "log":
                with open(target) as f:
                    said.append(f"target.txt still holds {f.read()!r}")
            if peak is None:
                print(f"{name:38} {'-':>11} {'-':>7} {wall:5.1f}s  timed out")
                continue
            end = "" if status == 0 else f" [ended with {status}]"
            print(f"{name:38} {peak / 1024:7.1f} MiB {cpu:6.2f}s {wall:5.1f}s  {' | '.join(said[:2]) or '-'}{end}")
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
