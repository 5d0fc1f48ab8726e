#!/usr/bin/env python3
"""The memory of a listing through the headless command driver: start, one snapshot, stop.

Usage: headless_listing.py HEADLESS_DRIVER KEY [CACHE_FILE]

Starts the driver in a temporary home whose data folder holds CACHE_FILE as the program's cache
(none: an empty store, the floor), calls get_snapshot once, reads the process's resident memory a
second after the answer (what the read left behind), then stops it. Prints KEY.peak_mib (the
process's peak resident memory, from the kernel's accounting of the ended child), KEY.after_mib
and KEY.tasks as "key<TAB>value" lines.
"""
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time


def rss_mib(pid):
    with open(f"/proc/{pid}/status", encoding="ascii") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return None


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit("usage: headless_listing.py HEADLESS_DRIVER KEY [CACHE_FILE]")
    driver, key = sys.argv[1], sys.argv[2]
    cache = sys.argv[3] if len(sys.argv) == 4 else None
    home = tempfile.mkdtemp(prefix="quorvel-bench-listing-")
    try:
        data = os.path.join(home, "data", "app.quorvel.desktop")
        os.makedirs(data)
        if cache:
            shutil.copyfile(cache, os.path.join(data, "tasks-cache.json"))
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                   XDG_STATE_HOME=os.path.join(home, "state"), XDG_CONFIG_HOME=os.path.join(home, "config"),
                   XDG_SESSION_TYPE="x11", XDG_CURRENT_DESKTOP="Headless")
        process = subprocess.Popen([driver, "--hidden"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   env=env, bufsize=0)
        reader = io.BufferedReader(process.stdout, 1 << 20)
        while True:
            line = reader.readline()
            if not line:
                sys.exit("bench: the headless driver ended before it was ready")
            if b'"ready"' in line:
                break
        process.stdin.write(b'{"id":"snapshot","call":"get_snapshot"}\n')
        while True:
            line = reader.readline()
            if not line:
                sys.exit("bench: the headless driver ended early")
            if line.startswith(b'{"id":"snapshot"'):
                answer = json.loads(line)
                break
        if "ok" not in answer:
            sys.exit(f"bench: get_snapshot failed: {answer.get('error')}")
        time.sleep(1)
        after = rss_mib(process.pid)
        process.stdin.write(b'{"control":"stop"}\n')
        process.stdin.close()
        reader.read()
        _, _, usage = os.wait4(process.pid, 0)
        print(f"{key}.tasks\t{len(answer['ok']['tasks'])}")
        print(f"{key}.peak_mib\t{usage.ru_maxrss / 1024:.1f}")
        if after is not None:
            print(f"{key}.after_mib\t{after:.1f}")
    finally:
        shutil.rmtree(home, ignore_errors=True)


main()
