#!/usr/bin/env bash
# Installs the Debian packages Vantrel needs, only those that are missing, for what is asked:
#   play      build the game and open its window (scripts/play.sh)
#   web       also build the browser version (scripts/web.sh)
#   package   also make the .deb (cpack -G DEB reads the libraries' packages off the binary)
#   scores    the world board's server (scripts/scores.sh)
#   test      everything the tests use (scripts/test.sh); the default
# Several may be given.
set -euo pipefail
[ $# -eq 0 ] && set -- test

# g++ .. fonts-dejavu-core: the desktop game itself; libcpp-httplib-dev and pkg-config: its
# score server client.
play=(g++ cmake make libsdl2-dev libstb-dev fonts-dejavu-core libcpp-httplib-dev pkg-config)
# emscripten, node-acorn (its JavaScript optimiser), fonttools (the font's subset).
web=(emscripten binaryen node-acorn fonttools)
package=(dpkg-dev)
# The score server: HTTP, its two stores, SHA-256 for the tokens' hashes.
scores=(libcpp-httplib-dev libsqlite3-dev libpq-dev nettle-dev pkg-config)
# GoogleTest; chromium for the browser tests; xvfb, xauth: a display for the benchmark's
# windowed figures and the sanitizer build's desktop-game test; desktop-file-utils and appstream:
# the validators the install test runs on the menu entry and the software-centre description;
# strace: the check that steady play does not flush the preferences to disk; postgresql: the
# score server's tests run against a real one started in a temporary folder.
test=(libgtest-dev libgmock-dev chromium xvfb xauth desktop-file-utils appstream strace postgresql)

packages=() node=0
for group in "$@"; do
  case "$group" in
    play) packages+=("${play[@]}") ;;
    web) packages+=("${play[@]}" "${web[@]}") node=1 ;;
    package) packages+=("${play[@]}" "${package[@]}") ;;
    scores) packages+=("${play[@]}" "${scores[@]}") ;;
    test) packages+=("${play[@]}" "${web[@]}" "${package[@]}" "${scores[@]}" "${test[@]}") node=1 ;;
    *) echo "install-deps.sh: unknown group '$group' (use play, web, package, scores or test)" >&2; exit 2 ;;
  esac
done

missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js and npm may come from elsewhere than Debian; only a machine without them gets Debian's.
if [ "$node" -eq 1 ] && ! command -v npm >/dev/null; then missing+=(nodejs npm); fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}" >/dev/null
fi
