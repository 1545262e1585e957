#!/usr/bin/env python3
"""The headless runner's whole-process speed with its preferences on a normal disk and on a
memory file system (/dev/shm), and the flushes it makes: a fresh player's bot plays LEVELS
levels (default 20) on each, three times, and the best wall time counts. Prints simulated
seconds per wall second for both, the disk's share of the memory figure, and the fsync and
fdatasync calls per level (with strace, when it is installed). Goals: the disk within 20 % of
the memory file system and at least 1 500 times real time. Exits 1 when a goal is missed.

    python3 bench/storage_speed.py [BUILD [LEVELS]]      (defaults build 20)"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

build = sys.argv[1] if len(sys.argv) > 1 else "build"
levels = int(sys.argv[2]) if len(sys.argv) > 2 else 20
exe = os.path.join(build, "vantrel")
if not os.access(exe, os.X_OK):
    sys.exit(f"storage_speed: no runner at {exe}")


def run(folder, prefix=()):
    d = tempfile.mkdtemp(prefix="vt-storage-", dir=folder)
    try:
        trace = os.path.join(d, "trace.jsonl")
        args = list(prefix) + [exe, "--headless", "--prefs", os.path.join(d, "prefs.json"), "--autostart",
                               "--autoplay", "perfect", "--levels", str(levels), "--duration", "1000000",
                               "--trace", trace]
        start = time.perf_counter()
        subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wall = time.perf_counter() - start
        with open(trace) as f:
            last = [json.loads(line) for line in f if '"summary"' in line][-1]
        return last["t"], wall
    finally:
        shutil.rmtree(d, ignore_errors=True)


# A folder in the home directory is on a disk where /tmp may be a memory file system.
disk = os.path.expanduser("~")
speeds = {}
for name, folder in (("disk", disk), ("memory", "/dev/shm")):
    best = min((run(folder) for _ in range(3)), key=lambda r: r[1])
    speeds[name] = best[0] / best[1]
    print(f"{name:7} ({folder}): {best[0]:.0f} simulated s in {best[1]:.3f} s wall = {speeds[name]:.0f}x real time")
share = speeds["disk"] / speeds["memory"]
met_share = share >= 0.8
met_speed = speeds["disk"] >= 1500
print(f"disk at {share * 100:.0f} % of the memory file system (goal at least 80 %: {'met' if met_share else 'missed'}); "
      f"{speeds['disk']:.0f}x on disk (goal at least 1500x: {'met' if met_speed else 'missed'})")
if shutil.which("strace"):
    out = tempfile.mktemp(prefix="vt-strace-")
    try:
        run(disk, ["strace", "-f", "-c", "-e", "trace=fsync,fdatasync", "-o", out])
        n = sum(int(m.group(1)) for line in open(out)
                if (m := re.match(r"\s*[\d.]+\s+[\d.]+\s+\d+\s+(\d+)\s+(?:\d+\s+)?(fsync|fdatasync)", line)))
        print(f"flushes: {n} over {levels} levels ({n / levels:.1f} per level; two per save)")
    finally:
        if os.path.exists(out):
            os.remove(out)
sys.exit(0 if met_share and met_speed else 1)
