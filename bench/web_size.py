#!/usr/bin/env python3
"""The browser build's download: every file of build-web/site/ that a first visit fetches,
uncompressed, gzip-compressed (level 9, as the server sends a browser without brotli) and as the
build's brotli copies, and the totals. Pictures are sent as they are. Exits 1 when what a browser
that takes brotli downloads passes the 1 MB budget."""
import gzip
import sys
from pathlib import Path

BUDGET = 1_000_000
site = Path(sys.argv[1] if len(sys.argv) > 1 else "build-web/site")
files = sorted(p for p in site.iterdir() if p.is_file() and p.suffix != ".br")
if not files:
    sys.exit(f"web_size: {site} is empty; run bash scripts/web.sh --no-serve")


def sent(p: Path, suffix: str) -> int:
    copy = p.with_name(p.name + suffix)
    return copy.stat().st_size if copy.is_file() else p.stat().st_size


raw_total = gz_total = br_total = 0
print(f"{'file':28} {'bytes':>10} {'gzip':>10} {'brotli':>10}")
for p in files:
    data = p.read_bytes()
    raw, br = len(data), sent(p, ".br")
    gz = len(gzip.compress(data, 9, mtime=0)) if br < raw else raw
    raw_total += raw
    gz_total += gz
    br_total += br
    print(f"{p.name:28} {raw:>10} {gz:>10} {br:>10}")
print(f"{'total':28} {raw_total:>10} {gz_total:>10} {br_total:>10}")
if br_total > BUDGET:
    sys.exit(f"web_size: {br_total} compressed bytes, over the {BUDGET} byte budget")
