#!/usr/bin/env python3
"""Measures what each ctest entry of a build costs, and what a run on fewer cores would take.

  scripts/suite_times.py measure [-j N] [-R REGEX] [-L LABEL] [-o FILE] [BUILD]
      Runs every entry of BUILD (default build/test) as ctest would (its command, working folder,
      environment and time-out, with ./test.sh's sanitizer options), N at a time (default: the cores
      this process may use), and writes one line per entry to FILE (default BUILD/suite-times.tsv):
      name, labels, processors, X11 slots, wall seconds, CPU seconds (user and system time of the
      entry and every process it waited for: its X server and the program it started), exit code.
      Prints the sums: entries, CPU, wall, and the short entries that mostly pay for a start.
      With --per-suite an entry that runs several suites in one process is run suite by suite.

  scripts/suite_times.py costs [--min S] [FILE]
      Prints the suites of a --per-suite measurement that take at least S CPU-seconds (default 3),
      costliest first, as tests/suite_costs.txt lists them.

  scripts/suite_times.py pack [--cores C] [FILE]
      Replays the entries of FILE on C cores (default 2) the way ctest -jC schedules them: longest
      COST first, an entry waits for its PROCESSORS and for an X11 slot (max(1, C/2) of them, as the
      build's resource file gives), and each entry takes the longer of its wall and CPU seconds
      (measured beside other entries, so a guide, not a promise). Prints the estimated wall time and
      the floor that the CPU seconds set (CPU / C).
"""
import argparse
import heapq
import json
import os
import re
import resource
import signal
import subprocess
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor

SANITIZER_DEFAULTS = {
    "ASAN_OPTIONS": "detect_leaks=1:abort_on_error=1:strict_string_checks=1",
    "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1",
}


def load_entries(build):
    listing = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build, check=True,
                             capture_output=True, text=True).stdout
    entries = []
    for index, test in enumerate(json.loads(listing)["tests"]):
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        if props.get("DISABLED") or "command" not in test:
            continue
        slots = sum(need["slots"] for group in props.get("RESOURCE_GROUPS", [])
                    for need in group["requirements"] if need[".type"] == "x11")
        entries.append({
            "index": index,
            "name": test["name"],
            "command": test["command"],
            "cwd": props.get("WORKING_DIRECTORY", build),
            "env": props.get("ENVIRONMENT", []),
            "timeout": float(props.get("TIMEOUT", 1500)),
            "labels": ",".join(props.get("LABELS", [])) or "-",
            "processors": int(props.get("PROCESSORS", 1)),
            "x11_slots": slots,
            "cost": float(props.get("COST", 0)),
        })
    return entries


def split_into_suites(entries):
    """An entry that runs several suites in one process (--gtest_filter=A.*:B.*) becomes one entry per
    suite, as the costs file needs them."""
    split = []
    for entry in entries:
        command = entry["command"]
        filters = [a for a in command if a.startswith("--gtest_filter=")]
        patterns = filters[0][len("--gtest_filter="):].split(":") if filters else []
        if len(patterns) < 2 or "x11" in entry["labels"]:
            split.append(entry)
            continue
        for pattern in patterns:
            suite = dict(entry)
            suite["name"] = pattern[:-len(".*")] if pattern.endswith(".*") else pattern
            suite["command"] = [a if a != filters[0] else "--gtest_filter=" + pattern
                                for a in command]
            split.append(suite)
    return split


def run_entry(entry, base_env):
    env = dict(base_env)
    for assignment in entry["env"]:
        key, _, value = assignment.partition("=")
        env[key] = value
    start = time.monotonic()
    child = subprocess.Popen(entry["command"], cwd=entry["cwd"], env=env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             start_new_session=True)
    timer = threading.Timer(entry["timeout"], lambda: os.killpg(child.pid, signal.SIGKILL))
    timer.start()
    _, status, usage = os.wait4(child.pid, 0)
    timer.cancel()
    child.returncode = os.waitstatus_to_exitcode(status)
    wall = time.monotonic() - start
    return wall, usage.ru_utime + usage.ru_stime, child.returncode


def measure(args):
    build = os.path.abspath(args.build)
    entries = load_entries(build)
    if args.R:
        entries = [e for e in entries if re.search(args.R, e["name"])]
    if args.L:
        entries = [e for e in entries if re.search(args.L, e["labels"])]
    if args.per_suite:
        entries = split_into_suites(entries)
    base_env = dict(os.environ)
    for key, value in SANITIZER_DEFAULTS.items():
        base_env.setdefault(key, value)
    base_env.setdefault("LSAN_OPTIONS", "suppressions=" +
                        os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                     "lsan.supp"))
    # Long ones first, as the listing gives no better guide.
    entries.sort(key=lambda e: (-e["cost"], e["index"]))
    results = {}
    done = 0

    def one(entry):
        nonlocal done
        results[entry["name"]] = run_entry(entry, base_env)
        done += 1
        wall, cpu, code = results[entry["name"]]
        print(f"[{done}/{len(entries)}] {entry['name']} wall {wall:.1f} s cpu {cpu:.1f} s"
              f"{'' if code in (0, 77) else f' EXIT {code}'}", file=sys.stderr, flush=True)

    with ThreadPoolExecutor(max_workers=args.j) as pool:
        list(pool.map(one, entries))
    out = args.o or os.path.join(build, "suite-times.tsv")
    with open(out, "w") as f:
        f.write("name\tlabels\tprocessors\tx11_slots\tcost\twall_s\tcpu_s\texit\n")
        for e in sorted(entries, key=lambda e: e["index"]):
            wall, cpu, code = results[e["name"]]
            f.write(f"{e['name']}\t{e['labels']}\t{e['processors']}\t{e['x11_slots']}\t"
                    f"{e['cost']:g}\t{wall:.2f}\t{cpu:.2f}\t{code}\n")
    print(f"wrote {out}")
    summarize(read_times(out))


def read_times(path):
    with open(path) as f:
        header = f.readline().rstrip("\n").split("\t")
        rows = [dict(zip(header, line.rstrip("\n").split("\t"))) for line in f]
    for index, row in enumerate(rows):
        row["index"] = index
        for key in ("processors", "x11_slots", "exit"):
            row[key] = int(row[key])
        for key in ("cost", "wall_s", "cpu_s"):
            row[key] = float(row[key])
    return rows


def summarize(rows):
    def line(title, subset):
        cpu = sum(r["cpu_s"] for r in subset)
        wall = sum(r["wall_s"] for r in subset)
        print(f"{title:<28} {len(subset):>5} entries  cpu {cpu:8.1f} s  wall sum {wall:8.1f} s")

    line("all", rows)
    line("x11", [r for r in rows if "x11" in r["labels"]])
    line("not x11", [r for r in rows if "x11" not in r["labels"]])
    line("under 1 CPU-s", [r for r in rows if r["cpu_s"] < 1])
    failed = [r["name"] for r in rows if r["exit"] not in (0, 77)]
    if failed:
        print("did not pass:", " ".join(failed))


def costs(args):
    rows = read_times(args.file)
    print("# Suite CPU-seconds (scripts/suite_times.py costs --min %g)" % args.min)
    for r in sorted(rows, key=lambda r: -r["cpu_s"]):
        if "x11" in r["labels"] or r["name"].startswith("fuzz_") or r["cpu_s"] < args.min:
            continue
        print(f"{r['name']} {r['cpu_s']:.0f}")


def pack(args):
    rows = read_times(args.file)
    cores = args.cores
    x11_slots = max(1, cores // 2)
    # ctest starts the costliest first; equal costs keep the listing's order.
    pending = sorted(rows, key=lambda r: (-r["cost"], r["index"]))
    free_cores, free_x11, now = cores, x11_slots, 0.0
    running = []  # (end, index, processors, x11 slots)
    while pending or running:
        started = True
        while started:
            started = False
            for r in pending:
                need = min(r["processors"], cores)
                if need <= free_cores and r["x11_slots"] <= free_x11:
                    free_cores -= need
                    free_x11 -= r["x11_slots"]
                    end = now + max(r["wall_s"], r["cpu_s"])
                    heapq.heappush(running, (end, r["index"], need, r["x11_slots"]))
                    pending.remove(r)
                    started = True
                    break
        now, _, need, slots = heapq.heappop(running)
        free_cores += need
        free_x11 += slots
    cpu = sum(r["cpu_s"] for r in rows)
    print(f"{len(rows)} entries on {cores} cores ({x11_slots} X11 slots): about {now / 60:.1f} min;"
          f" CPU {cpu:.0f} s sets a floor of {cpu / cores / 60:.1f} min")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    m = commands.add_parser("measure")
    m.add_argument("-j", type=int, default=len(os.sched_getaffinity(0)))
    m.add_argument("-R", help="only entries whose name matches")
    m.add_argument("-L", help="only entries whose labels match")
    m.add_argument("-o", help="the file to write")
    m.add_argument("--per-suite", action="store_true",
                   help="run each suite of an entry that runs several in a process of its own")
    m.add_argument("build", nargs="?", default="build/test")
    c = commands.add_parser("costs")
    c.add_argument("--min", type=float, default=3, help="the least CPU-seconds listed")
    c.add_argument("file", nargs="?", default="build/test/suite-times.tsv")
    p = commands.add_parser("pack")
    p.add_argument("--cores", type=int, default=2)
    p.add_argument("file", nargs="?", default="build/test/suite-times.tsv")
    args = parser.parse_args()
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    {"measure": measure, "costs": costs, "pack": pack}[args.command](args)


if __name__ == "__main__":
    main()
