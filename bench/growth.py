#!/usr/bin/env python3
"""Prints the growth table of the synchronisation measurements at several sizes and layouts.

Usage: growth.py RESULTS_DIR
RESULTS_DIR holds one folder growth-SIZE-LAYOUT per measured size and server layout ("plain": the
object table as the test server sets it up; "indexed": with an index on it), each with the *.tsv
files of "key<TAB>value" lines that bench.sh --sync writes. Times with the server are read as the
best of their runs, other figures as the median. Beside each figure: how many times the figure of
the size before (same layout) it is; "-": failed or not measured.
"""
import pathlib
import re
import statistics
import sys

from report import tsv_figures

FIGURES = [
    # (key, heading, scale, format)
    ("sync.first.s", "first sync", 1.0, "{:.2f} s"),
    ("sync.first.requests", "requests", 1.0, "{:.0f}"),
    ("sync.nochange.s", "no-change sync", 1000.0, "{:.1f} ms"),
    ("curl.collection.s", "home listing", 1000.0, "{:.1f} ms"),
    ("curl.etag_propfind.s", "member PROPFIND", 1000.0, "{:.0f} ms"),
    ("curl.full_query.s", "full query", 1.0, "{:.2f} s"),
    ("sync.first.rss_mib", "peak RSS", 1.0, "{:.1f} MiB"),
]


def load(folder):
    values = {}
    for key, found in tsv_figures(folder).items():
        server_bound = key.startswith(("curl.", "sync.")) and key.endswith(".s")
        values[key] = min(found) if server_bound else statistics.median(found)
    return values


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: growth.py RESULTS_DIR")
    runs = {}
    for folder in pathlib.Path(sys.argv[1]).glob("growth-*-*"):
        match = re.fullmatch(r"growth-(\d+)-(\w+)", folder.name)
        if match:
            runs[(int(match.group(1)), match.group(2))] = load(folder)
    header = ["tasks", "layout"] + [heading for _, heading, _, _ in FIGURES] + ["RSS per task"]
    rows = []
    for layout in ("plain", "indexed"):
        previous = None
        for size in sorted({size for size, l in runs if l == layout}):
            values = runs[(size, layout)]
            row = [f"{size:,}", layout]
            for key, _, scale, fmt in FIGURES:
                value = values.get(key)
                if value is None:
                    row.append("-")
                    continue
                text = fmt.format(value * scale)
                before = previous.get(key) if previous else None
                if before:
                    text += f" (x{value / before:.1f})"
                row.append(text)
            rss = values.get("sync.first.rss_mib")
            row.append(f"{rss * 1024 / size:.2f} KiB" if rss else "-")
            rows.append(row)
            previous = values
    widths = [max(len(r[i]) for r in rows + [header]) for i in range(len(header))]
    line = "  ".join("{:<%d}" % w for w in widths)
    print(line.format(*header))
    print(line.format(*("-" * w for w in widths)))
    for row in rows:
        print(line.format(*row))


main()
