#!/usr/bin/env python3
"""Whole-process figures at scale: every gos subcommand, and programs that load, walk and release
the same file, each run as its own process on generated prefabs of the sample module's types.

    bench_scale.py BUILD_DIR [--repetitions N] [--markdown]

BUILD_DIR is a release build with the benchmarks (gos, gos_bench_generate_sample,
gos_bench_process). Runs from the repository root, where the sample prefabs' nested paths lead.
Each process runs N times (3 by default), interleaved; the table gives the fastest wall time, the
median, the CPU time (user + system) of the fastest run and the peak resident memory, each next to
the same figure of pugixml loading and walking the same file. The per-object columns compare the
cost per game object at the largest size with that at the smallest (goal: within 1.15x).
"""

import os
import statistics
import subprocess
import sys
import time

from bench_ratios import print_table

SIZES = [1000, 10000, 100000]
# About 50 MB: the whole-process load figures and the road a user runs.
ROAD_SIZE = 25000

COMMANDS = [
    ("gos inspect", ["gos", "inspect", "{file}"]),
    ("gos instantiate --count 1", ["gos", "instantiate", "--count", "1", "--no-timing", "{file}"]),
    ("gos validate", ["gos", "validate", "{file}"]),
    ("gos assets", ["gos", "assets", "{file}"]),
    ("gos graph", ["gos", "graph", "{file}"]),
    ("gos diff", ["gos", "diff", "{file}", "{edited}"]),
    ("gos apply", ["gos", "apply", "{file}", "{overrides}", "-o", "{applied}"]),
    ("data sections: load, walk, release", ["process", "sections", "{file}"]),
    ("pugixml, default options: load, walk, release", ["process", "pugixml", "{file}"]),
    ("pugixml, the layer's options: load, walk, release", ["process", "pugixml-layer-options", "{file}"]),
    ("Boost.PropertyTree: load, walk, release", ["process", "ptree", "{file}"]),
]
BASELINE = "pugixml, default options: load, walk, release"
# Boost.PropertyTree needs several times the memory and time of the others: run at the road size only.
ROAD_ONLY = {"Boost.PropertyTree: load, walk, release"}


def run(argv):
    """Wall seconds, CPU seconds and peak resident bytes of one process (its output discarded)."""
    start = time.perf_counter()
    process = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode not in (0, 1):
        raise SystemExit(f"{' '.join(argv)} failed with status {process.returncode}")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss * 1024


def edit(path, edited):
    """Writes a copy of the prefab with about one value in twenty changed (each "-5" that opens a
    value made "-6"): what diff compares with the prefab, and what its overrides turn it into."""
    # Line by line: a process started from this one counts this one's memory at the start in its
    # peak, so this one never holds a whole prefab.
    with open(path, encoding="utf-8") as source, open(edited, "w", encoding="utf-8") as target:
        for line in source:
            target.write(line.replace("<value>-5", "<value>-6"))


def measure(programs, files, repetitions):
    """(what, size) -> list of (wall, cpu, rss) over the repetitions, interleaved run by run.
    `files` gives each size its paths by placeholder ("file", "edited", "overrides", "applied")."""
    results = {}
    for _ in range(repetitions):
        for size, paths in files.items():
            for what, template in COMMANDS:
                if what in ROAD_ONLY and size != ROAD_SIZE:
                    continue
                argv = []
                for part in template:
                    part = programs.get(part, part)
                    for name, path in paths.items():
                        part = part.replace("{" + name + "}", path)
                    argv.append(part)
                results.setdefault((what, size), []).append(run(argv))
    return results


def seconds(value):
    return f"{value:.3f} s" if value < 10 else f"{value:.1f} s"


def table(results, sizes, markdown):
    header = ["command", "objects", "wall (min)", "wall (median)", "CPU", "peak memory",
              "wall vs pugixml (min)", "(median)", "memory vs pugixml"]
    rows = []
    for what, _ in COMMANDS:
        for size in sizes:
            runs = results.get((what, size))
            if not runs:
                continue
            base = results[(BASELINE, size)]
            fastest = min(runs)
            rows.append([what, f"{size:,}", seconds(fastest[0]), seconds(statistics.median(r[0] for r in runs)),
                         seconds(fastest[1]), f"{max(r[2] for r in runs) / 1e6:.0f} MB",
                         f"{fastest[0] / min(base)[0]:.2f}x",
                         f"{statistics.median(r[0] for r in runs) / statistics.median(r[0] for r in base):.2f}x",
                         f"{max(r[2] for r in runs) / max(r[2] for r in base):.2f}x"])
    print_rows(header, rows, markdown)


def per_object(results, markdown):
    small, large = SIZES[0], SIZES[-1]
    header = ["command", f"wall per object, {large:,} vs {small:,} (min)", "(median)", "CPU per object", "goal", "met"]
    rows = []
    for what, _ in COMMANDS:
        a, b = results.get((what, large)), results.get((what, small))
        if not a or not b:
            continue
        scale = small / large
        wall = min(a)[0] / min(b)[0] * scale
        median = statistics.median(r[0] for r in a) / statistics.median(r[0] for r in b) * scale
        cpu = min(r[1] for r in a) / min(r[1] for r in b) * scale
        rows.append([what, f"{wall:.2f}x", f"{median:.2f}x", f"{cpu:.2f}x", "<= 1.15x",
                     "yes" if max(wall, median) <= 1.15 else "NO"])
    print_rows(header, rows, markdown)


def print_rows(header, rows, markdown):
    """A table as the benchmark table prints its own, then a blank line."""
    print_table(header, [list(row) for row in rows], markdown)
    print()


def main(argv):
    markdown = "--markdown" in argv
    args = [a for a in argv if a != "--markdown"]
    repetitions = 3
    if "--repetitions" in args:
        at = args.index("--repetitions")
        repetitions = int(args[at + 1])
        del args[at:at + 2]
    if len(args) != 1:
        print(__doc__)
        return 2
    build = args[0]
    programs = {"gos": f"{build}/tools/gos", "process": f"{build}/bench/gos_bench_process"}
    inputs = f"{build}/scale-inputs"
    os.makedirs(inputs, exist_ok=True)
    files = {}
    for size in SIZES + [ROAD_SIZE]:
        path = f"{inputs}/sample_{size}.prefab"
        subprocess.run([f"{build}/bench/gos_bench_generate_sample", str(size), path], check=True)
        edited = f"{inputs}/sample_{size}_edited.prefab"
        edit(path, edited)
        overrides = f"{inputs}/sample_{size}.overrides.xml"
        with open(overrides, "w", encoding="utf-8") as out:
            subprocess.run([programs["gos"], "diff", path, edited], stdout=out, check=True)
        files[size] = {"file": path, "edited": edited, "overrides": overrides,
                       "applied": f"{inputs}/sample_{size}_applied.prefab"}
    load = os.getloadavg()
    results = measure(programs, files, repetitions)
    load_after = os.getloadavg()
    print(f"Whole processes, {repetitions} runs each, interleaved; load average {load[0]:.2f} before, "
          f"{load_after[0]:.2f} after (1 minute).")
    sizes = ", ".join(f"{s:,} game objects {os.path.getsize(p['file']) / 1e6:.0f} MB" for s, p in files.items())
    print(f"Inputs: {sizes}.")
    print()
    table(results, SIZES, markdown)
    per_object(results, markdown)
    print(f"The road a user runs, on the {ROAD_SIZE:,}-object prefab "
          f"({os.path.getsize(files[ROAD_SIZE]['file']) / 1e6:.0f} MB):")
    print()
    table(results, [ROAD_SIZE], markdown)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
