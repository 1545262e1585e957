#!/usr/bin/env python3
"""The browser build's download: every file of build-web/site/ that a first visit fetches,
uncompressed and gzip-compressed (level 9, as a static server would precompress), and the total.
Exits 1 when the compressed total passes the 1 MB budget."""
import gzip
import sys
from pathlib import Path

BUDGET = 1_000_000
site = Path(sys.argv[1] if len(sys.argv) > 1 else "build-web/site")
files = sorted(p for p in site.iterdir() if p.is_file())
if not files:
    sys.exit(f"web_size: {site} is empty; run bash scripts/web.sh --no-serve")
raw_total = gz_total = 0
print(f"{'file':28} {'bytes':>10} {'gzip':>10}")
for p in files:
    data = p.read_bytes()
    gz = len(gzip.compress(data, 9, mtime=0))
    raw_total += len(data)
    gz_total += gz
    print(f"{p.name:28} {len(data):>10} {gz:>10}")
print(f"{'total':28} {raw_total:>10} {gz_total:>10}")
if gz_total > BUDGET:
    sys.exit(f"web_size: {gz_total} compressed bytes, over the {BUDGET} byte budget")
