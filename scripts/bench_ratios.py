#!/usr/bin/env python3
"""Prints the benchmark figures next to their baselines, the ratios and the goals.

Reads the JSON files that the Google Benchmark programs write (--benchmark_out). With repeated
runs every figure is the smallest of its repetitions: other load on a shared machine only ever
adds time, so the minimum is the steadiest estimate. Times are CPU time, which moves less with
other load than wall time does. The ratio of the medians is printed beside it, as a check on a
minimum that one lucky run decided; a goal is met only when both ratios meet it. The last column
pairs the repetitions in turn (the first of each side, then the second, ...) and gives the range of
their ratios: how far the figure moves from one run to the next on this machine. `--markdown` prints
the table as Markdown (for bench/README.md).
"""

import json
import sys

# (figure, what, ours, baseline, metric, goal kind, goal)
#   metric: "time" (CPU time per iteration) or the name of a counter;
#   goal kind: "at most" (ours / baseline), "times faster" (baseline / ours),
#              "extra at most" (ours - baseline), "value at most" (ours alone),
#              "shown" (ours / baseline, beside a goal's figure; not judged).
FIGURES = [
    ("1", "load, full read, release: vs pugixml", "BM_Load_DataSection", "BM_Load_Pugixml", "time", "at most", 1.5),
    ("1", "load, full read, release: vs Boost.PropertyTree", "BM_Load_DataSection", "BM_Load_PropertyTree", "time",
     "times faster", 3.0),
    ("1", "loaded tree, heap bytes: vs pugixml", "BM_Load_DataSection", "BM_Load_Pugixml", "treeBytes", "at most", 1.5),
    ("1", "loaded tree, heap bytes: vs Boost.PropertyTree", "BM_Load_DataSection", "BM_Load_PropertyTree", "treeBytes",
     "at most", 1.0 / 3.0),
    ("2", "openSection + read*: vs pugixml", "BM_Reads_DataSection", "BM_Reads_Pugixml", "time", "at most", 1.5),
    ("2", "heap allocations per read beyond pugixml's", "BM_Reads_DataSection", "BM_Reads_Pugixml", "allocsPerRead",
     "extra at most", 0.0),
    ("3", "1 MB subtree deep copy: vs append_copy", "BM_CopySubtree_DataSection", "BM_CopySubtree_Pugixml", "time",
     "at most", 1.5),
    ("3", "1 MB subtree compare: vs raw walk", "BM_CompareSubtree_DataSection", "BM_CompareSubtree_Pugixml", "time",
     "at most", 2.0),
    ("4", "prefab to descriptors: vs its load", "BM_PrefabToDescriptors", "BM_PrefabLoad_DataSection", "time",
     "at most", 3.0),
    ("5", "instantiate (us/instance): vs re-loading the text", "BM_Instantiate_Descriptors",
     "BM_Instantiate_ReloadingPrefabText", "usPerInstance", "times faster", 20.0),
    ("5", "instantiate (us/instance): vs direct framework calls", "BM_Instantiate_Descriptors",
     "BM_Instantiate_DirectThroughFramework", "usPerInstance", "at most", 5.0),
    ("5", "instantiate, a different override set per instance (us/instance): vs direct framework calls",
     "BM_Instantiate_Descriptors_DistinctOverrides", "BM_Instantiate_DirectThroughFramework", "usPerInstance",
     "at most", 5.0),
    ("5", "instantiate, override sets never seen before (us/instance): vs direct framework calls",
     "BM_Instantiate_Descriptors_FirstSightOverrides", "BM_Instantiate_DirectThroughFramework", "usPerInstance",
     "at most", 5.0),
    ("6", "override file read: vs pugixml", "BM_ReadOverrides_Records", "BM_ReadOverrides_Pugixml", "time",
     "at most", 2.0),
    ("6", "override file write: vs pugixml", "BM_WriteOverrides_Records", "BM_WriteOverrides_Pugixml", "time",
     "at most", 2.0),
    ("7", "catalogue of 200 types to a file: vs pugixml", "BM_Catalogue_Serializer", "BM_Catalogue_Pugixml", "time",
     "at most", 2.0),
    ("8", "bytes per held detached value (pugixml: document each)", "BM_HeldValues_DataSection",
     "BM_HeldValues_PugixmlDocumentEach", "bytesPerValue", "value at most", 400.0),
    ("8", "store one value: vs node in a shared document", "BM_StoreValue_DataSection", "BM_StoreValue_PugixmlNode",
     "time", "at most", 3.0),
    ("8", "copy one value: vs node in a shared document", "BM_CopyValue_DataSection", "BM_CopyValue_PugixmlNode",
     "time", "at most", 3.0),
    ("8", "compare one value: vs node in a shared document", "BM_CompareValue_DataSection",
     "BM_CompareValue_PugixmlNode", "time", "at most", 3.0),
]

# The pool against heap-allocated components, per scenario of gos_bench_hierarchy.
POOL_SCENARIOS = [
    ("reused_shuffled", "kept storage, shuffled frees"),
    ("reused_last_made_first", "kept storage, frees last made first"),
    ("fresh_last_made_first", "new storage, frees last made first"),
]
FIGURES += [
    ("pool", f"1M hierarchy components, {what}: vs vector<unique_ptr>", f"BM_HierarchyStorage_Lifecycle/{scenario}",
     f"BM_VectorOfUniquePtr_Lifecycle/{scenario}", "time", "times faster", 1.1)
    for scenario, what in POOL_SCENARIOS
]

# The goals that followed the first ones (their own rows; the rows above keep their first goals).
FIGURES += [
    ("G1", "load, full read, release: vs pugixml with the same parse options", "BM_Load_DataSection",
     "BM_Load_PugixmlLayerOptions", "time", "at most", 1.2),
    ("G1", "load, full read, release: vs pugixml with its default options", "BM_Load_DataSection", "BM_Load_Pugixml",
     "time", "at most", 1.0),
    ("G2", "prefab to descriptors: vs its load", "BM_PrefabToDescriptors", "BM_PrefabLoad_DataSection", "time",
     "at most", 1.5),
    ("G2", "prefab to descriptors and its first instance (prefab values derived): vs its load",
     "BM_PrefabToFirstInstance", "BM_PrefabLoad_DataSection", "time", "shown", None),
    ("G3", "instantiate (us/instance): vs direct framework calls", "BM_Instantiate_Descriptors",
     "BM_Instantiate_DirectThroughFramework", "usPerInstance", "at most", 1.5),
    ("G3", "instantiate, a different override set per instance: vs direct framework calls",
     "BM_Instantiate_Descriptors_DistinctOverrides", "BM_Instantiate_DirectThroughFramework", "usPerInstance",
     "at most", 2.0),
    ("G3", "instantiate, override sets never seen before: vs direct framework calls",
     "BM_Instantiate_Descriptors_FirstSightOverrides", "BM_Instantiate_DirectThroughFramework", "usPerInstance",
     "at most", 3.0),
    ("G4", "override file read: vs pugixml", "BM_ReadOverrides_Records", "BM_ReadOverrides_Pugixml", "time",
     "at most", 1.3),
    ("G4", "override file write: vs pugixml", "BM_WriteOverrides_Records", "BM_WriteOverrides_Pugixml", "time",
     "at most", 1.3),
    ("G5", "catalogue of 200 types to a file: vs pugixml", "BM_Catalogue_Serializer", "BM_Catalogue_Pugixml", "time",
     "at most", 1.5),
]
FIGURES += [
    ("G6", f"1M hierarchy components, {what}: vs vector<unique_ptr>", f"BM_HierarchyStorage_Lifecycle/{scenario}",
     f"BM_VectorOfUniquePtr_Lifecycle/{scenario}", "time", "times faster", 1.2)
    for scenario, what in POOL_SCENARIOS
]
# Time per game object at 100 000 game objects against that at 1 000 (gos_bench_scale).
FIGURES += [
    ("G7", f"{what}, time per game object: 100 000 vs 1 000 game objects", f"BM_Scale_{name}/100000",
     f"BM_Scale_{name}/1000", "nsPerObject", "at most", 1.15)
    for name, what in (("Load", "load, full read, release"), ("PrefabToDescriptors", "prefab to descriptors"),
                       ("Instantiate", "one instance of the whole prefab"))
]
# The same growth for raw pugixml's load and walk with the layer's options: the machine's share of
# the load row's growth (shown, no goal).
FIGURES += [
    ("G7", "pugixml load, walk, release (layer's options), time per game object: 100 000 vs 1 000 game objects",
     "BM_Scale_LoadPugixml/100000", "BM_Scale_LoadPugixml/1000", "nsPerObject", "shown", None),
]

UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}

# The curves of gos_bench_scale: time per game object at each size, and Google Benchmark's fit of the
# whole time to N (its coefficient is the time per object of the fitted line; its RMS how far the
# sizes sit from that line).
SCALE_ROWS = (("Load", "load, full read, release"),
              ("LoadPugixml", "pugixml load, walk, release (layer's options)"),
              ("PrefabToDescriptors", "prefab to descriptors"),
              ("Instantiate", "one instance of the whole prefab"))
SCALE_SIZES = (1000, 10000, 100000)


def load_runs(paths):
    """Benchmark name -> its repetitions (aggregates are left out)."""
    runs = {}
    for path in paths:
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        for run in data.get("benchmarks", []):
            if run.get("run_type") == "aggregate":
                continue
            full = run.get("run_name", run["name"])
            # Under its plain name, and under its name with its arguments for benchmarks told apart by
            # argument (settings such as min_time left out).
            parts = [part for part in full.split("/") if ":" not in part]
            runs.setdefault(parts[0], []).append(run)
            if len(parts) > 1:
                runs.setdefault("/".join(parts), []).append(run)
    return runs


def load_fits(paths):
    """Benchmark family -> its complexity fit (coefficient in ns per object, RMS as a fraction)."""
    fits = {}
    for path in paths:
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        for run in data.get("benchmarks", []):
            aggregate = run.get("aggregate_name")
            if aggregate not in ("BigO", "RMS"):
                continue
            family = run.get("run_name", run["name"]).split("/")[0]
            fit = fits.setdefault(family, {})
            if aggregate == "BigO":
                fit["coefficient"] = run["cpu_coefficient"] * UNIT_NS[run.get("time_unit", "ns")]
                fit["big_o"] = run.get("big_o", "")
            else:
                fit["rms"] = run["rms"]
    return fits


def curve_rows(runs, fits):
    """A row per scale benchmark: us per object at each size (minimum / median), the growth from the
    smallest size to the largest, and the fit."""
    for name, what in SCALE_ROWS:
        family = f"BM_Scale_{name}"
        cells = []
        ends = []
        for size in SCALE_SIZES:
            repetitions = runs.get(f"{family}/{size}")
            low = metric(repetitions, "nsPerObject") if repetitions else None
            middle = median(repetitions, "nsPerObject") if repetitions else None
            ends.append((low, middle))
            cells.append("-" if low is None else f"{low / 1e3:.2f} / {middle / 1e3:.2f}")
        if all(v is not None for v in ends[0] + ends[-1]):
            growth = f"{ends[-1][0] / ends[0][0]:.2f}x / {ends[-1][1] / ends[0][1]:.2f}x"
        else:
            growth = "-"
        fit = fits.get(family, {})
        if "coefficient" in fit:
            fitted = f"{fit['coefficient'] / 1e3:.2f} us * {fit.get('big_o') or 'N'}"
            if "rms" in fit:
                fitted += f", RMS {fit['rms'] * 100:.0f}%"
        else:
            fitted = "-"
        if any(cell != "-" for cell in cells):
            yield (what, *cells, growth, fitted)


def print_table(header, table, markdown):
    if markdown:
        print("| " + " | ".join(header) + " |")
        print("|" + "|".join("---" for _ in header) + "|")
        for row in table:
            print("| " + " | ".join(row) + " |")
    else:
        widths = [max(len(str(r[i])) for r in [header] + table) for i in range(len(header))]
        for row in [header] + table:
            print("  ".join(str(c).ljust(w) for c, w in zip(row, widths)).rstrip())


def values_of(repetitions, name):
    values = []
    for run in repetitions:
        if name == "time":
            values.append(run["cpu_time"] * UNIT_NS[run.get("time_unit", "ns")])
        elif name in run:
            values.append(run[name])
    return values


def metric(repetitions, name):
    """The smallest value of `name` over the repetitions; None when no repetition has it."""
    values = values_of(repetitions, name)
    return min(values) if values else None


def median(repetitions, name):
    """The median of `name` over the repetitions, shown beside the ratio of the minima."""
    values = sorted(values_of(repetitions, name))
    if not values:
        return None
    middle = len(values) // 2
    return values[middle] if len(values) % 2 else (values[middle - 1] + values[middle]) / 2


def repetition_range(ours, base, name, kind):
    """The smallest and largest ratio of the repetitions taken in pairs, as text; "-" when there is
    no second pair or the figure is no ratio."""
    if kind not in ("at most", "shown", "times faster") or not ours or not base:
        return "-"
    pairs = [(a, b) for a, b in zip(values_of(ours, name), values_of(base, name)) if a and b]
    if len(pairs) < 2:
        return "-"
    ratios = [b / a if kind == "times faster" else a / b for a, b in pairs]
    return f"{min(ratios):.2f}x-{max(ratios):.2f}x"


def show(value, name):
    if value is None:
        return "-"
    if name == "time":
        for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
            if value >= scale:
                return f"{value / scale:.3g} {unit}"
        return f"{value:.3g} ns"
    if name == "treeBytes":
        return f"{value / 1e6:.1f} MB"
    if name == "bytesPerValue":
        return f"{value:.0f} B"
    if name == "usPerInstance":
        return f"{value:.1f} us"
    if name == "nsPerObject":
        return f"{value / 1e3:.2f} us/object"
    return f"{value:.3g}"


def rows(runs):
    for figure, what, ours_name, base_name, name, kind, goal in FIGURES:
        ours = runs.get(ours_name)
        base = runs.get(base_name)
        a = metric(ours, name) if ours else None
        b = metric(base, name) if base else None
        am = median(ours, name) if ours else None
        bm = median(base, name) if base else None
        ratio = None
        median_ratio = None
        met = None
        if a is not None and b is not None:
            if kind in ("at most", "shown"):
                ratio = a / b
                median_ratio = am / bm
                met = None if kind == "shown" else ratio <= goal and median_ratio <= goal
            elif kind == "times faster":
                ratio = b / a
                median_ratio = bm / am
                met = ratio >= goal and median_ratio >= goal
            elif kind == "extra at most":
                ratio = a - b
                met = ratio <= goal + 1e-9
        if kind == "value at most" and a is not None:
            ratio = b / a if b else None
            met = a <= goal
        goal_text = "-" if kind == "shown" else {
            "at most": f"<= {goal:.3g}x",
            "times faster": f">= {goal:.3g}x faster",
            "extra at most": f"+{goal:.3g}",
            "value at most": f"<= {goal:.0f} B",
        }[kind]
        if ratio is None:
            ratio_text = "-"
        elif kind == "extra at most":
            ratio_text = f"{ratio:+.3g}"
        else:
            ratio_text = f"{ratio:.2f}x"
        median_text = "-" if median_ratio is None else f"{median_ratio:.2f}x"
        yield (figure, what, show(a, name), show(b, name), ratio_text, median_text, goal_text,
               "-" if met is None else ("yes" if met else "NO"), repetition_range(ours, base, name, kind))


def main(argv):
    markdown = "--markdown" in argv
    paths = [a for a in argv if a != "--markdown"]
    if not paths:
        print(__doc__)
        return 2
    runs = load_runs(paths)
    table = list(rows(runs))
    header = ("fig", "figure", "ours", "baseline", "ratio", "ratio of medians", "goal", "met", "run to run")
    print_table(header, table, markdown)
    curves = list(curve_rows(runs, load_fits(paths)))
    if curves:
        print()
        print("Time per game object (us, minimum / median) at each size, and the fit of the time to N:")
        print()
        print_table(("figure", *(f"{size:,}" for size in SCALE_SIZES), "100,000 vs 1,000", "fit"), curves, markdown)
    return 0 if all(r[7] != "NO" for r in table) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
