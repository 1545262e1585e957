#!/usr/bin/env bash
# Installs the Debian packages Vantrel builds with, only those that are missing.
set -euo pipefail
# emscripten .. chromium: the browser build (scripts/web.sh) and its tests in a headless browser.
# xvfb, xauth: a display for the benchmark's windowed figures and the sanitizer build's
# desktop-game test. strace: the check that steady play does not flush the preferences to disk.
packages=(g++ cmake make libgtest-dev libgmock-dev libsdl2-dev libstb-dev fonts-dejavu-core
  emscripten node-acorn fonttools chromium xvfb xauth strace)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js and npm may come from elsewhere than Debian; only a machine without them gets Debian's.
command -v npm >/dev/null || missing+=(nodejs npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}" >/dev/null
fi
