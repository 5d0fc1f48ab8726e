#!/usr/bin/env python3
"""Prints where a build's and a test run's time went, from Ninja's log and CTest's last run.

Usage: scripts/stage-times.py build BUILD_DIR           (compile and link time per CMake target)
       scripts/stage-times.py tests BUILD_DIR CTEST_OUT (test time per test program, and the slowest
                                                         tests, from CTest's console output)
Each line is "stage-time: WHAT SECONDS"; the figures are summed over parallel jobs, so they say
where the machine's time went, not the wall clock (run-tests.sh prints that per stage).
"""
import json
import os
import re
import subprocess
import sys
from collections import defaultdict

TOP = 12


def build_times(build_dir):
    """Sums each CMake target's steps from the newest Ninja log entries of the last build."""
    path = os.path.join(build_dir, ".ninja_log")
    try:
        lines = open(path, encoding="utf-8", errors="replace").read().splitlines()[1:]
    except OSError:
        return
    entries = {}
    for line in lines:
        parts = line.split("\t")
        if len(parts) < 4:
            continue
        start, end, output = int(parts[0]), int(parts[1]), parts[3]
        entries[output] = (start, end)  # a later line for the same output is the newer build
    per_target = defaultdict(float)
    for output, (start, end) in entries.items():
        match = re.search(r"CMakeFiles/([^/]+)\.dir/", output)
        if match:
            target = match.group(1)
        elif "node_modules" in output:
            target = "ui npm ci"
        elif output.startswith("ui/") or "/ui/" in output:
            target = "ui " + os.path.basename(output)
        else:
            target = os.path.basename(output)
        per_target[target] += (end - start) / 1000.0
    ranked = sorted(per_target.items(), key=lambda item: -item[1])
    for target, seconds in ranked[:TOP]:
        print(f"stage-time: build {target} {seconds:.0f} s")
    rest = sum(seconds for _, seconds in ranked[TOP:])
    print(f"stage-time: build (other targets) {rest:.0f} s")


def test_programs(build_dir):
    """Maps each CTest test to the program it runs (its first command word)."""
    try:
        out = subprocess.run(["ctest", "--test-dir", build_dir, "--show-only=json-v1"],
                             capture_output=True, text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return {}
    programs = {}
    for test in json.loads(out).get("tests", []):
        command = test.get("command") or ["?"]
        word = os.path.basename(command[0])
        # Tests run through a wrapper or an interpreter are named by their script; an inline script
        # (sh -c "...") or an npm script by the test's own name.
        if word in ("bash", "sh", "node", "python3", "cmake", "env") and len(command) > 1:
            args = [arg for arg in command[1:] if not arg.startswith("-") and not re.match(r"^\w+=", arg) and arg != "env"]
            word = os.path.basename(args[0]) if args else word
            if "-c" in command or word in ("npm", "npx"):
                word = test["name"]
        programs[test["name"].split("  #")[0]] = word
    return programs


def test_times(build_dir, console_log):
    """Sums a CTest run's test times per program, from its console output, and names the slowest."""
    try:
        text = open(console_log, encoding="utf-8", errors="replace").read()
    except OSError:
        return
    times = {}
    for line in text.splitlines():
        match = re.match(r"^\s*\d+/\d+ Test +#\d+: (.+?) \.{3,}.*?([0-9.]+) sec", line)
        if match:
            times[match.group(1).split("  #")[0].strip()] = float(match.group(2))
    programs = test_programs(build_dir)
    per_program = defaultdict(float)
    for test, seconds in times.items():
        per_program[programs.get(test, test)] += seconds
    for program, seconds in sorted(per_program.items(), key=lambda item: -item[1])[:TOP]:
        print(f"stage-time: tests {program} {seconds:.0f} s")
    for test, seconds in sorted(times.items(), key=lambda item: -item[1])[:TOP]:
        print(f"stage-time: slowest test {test} {seconds:.0f} s")


def main():
    if sys.argv[1:2] == ["build"] and len(sys.argv) == 3:
        build_times(sys.argv[2])
    elif sys.argv[1:2] == ["tests"] and len(sys.argv) == 4:
        test_times(sys.argv[2], sys.argv[3])
    else:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
