#!/usr/bin/env python3
"""The memory of a listing through the headless command driver: start, one snapshot, stop.

Usage: headless_listing.py HEADLESS_DRIVER KEY [CACHE_FILE]

Starts the driver in a temporary home whose data folder holds CACHE_FILE as the program's cache
(none: an empty store, the floor), calls get_snapshot once, reads the process's resident memory a
second after the answer (what the read left behind), then stops it. Prints KEY.peak_mib (the
process's peak resident memory, from the kernel's accounting of the ended child), KEY.after_mib
and KEY.tasks as "key<TAB>value" lines.
"""
import sys
import time

from headless_driver import HeadlessDriver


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
    with HeadlessDriver(driver, "quorvel-bench-listing-", cache) as headless:
        answer = headless.call("snapshot", "get_snapshot")
        if "ok" not in answer:
            sys.exit(f"bench: get_snapshot failed: {answer.get('error')}")
        time.sleep(1)
        after = rss_mib(headless.pid)
        usage = headless.stop()
    print(f"{key}.tasks\t{len(answer['ok']['tasks'])}")
    print(f"{key}.peak_mib\t{usage.ru_maxrss / 1024:.1f}")
    if after is not None:
        print(f"{key}.after_mib\t{after:.1f}")


main()
