#!/bin/sh
# The desktop game of the sanitizer build opens its window on a virtual X display, plays for a
# few seconds and closes cleanly (SIGTERM is SDL's quit): exit 0, with no leak report. Skipped
# (77) where xvfb-run is not installed. Usage: DesktopSmoke.sh VANTREL_BINARY
set -u
command -v xvfb-run >/dev/null 2>&1 || { echo "xvfb-run is not installed: skipped"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
SDL_AUDIODRIVER=dummy xvfb-run -a sh -c \
  "timeout --preserve-status -s TERM 6 '$1' --prefs '$dir/prefs.json' --autostart --autoplay perfect"
