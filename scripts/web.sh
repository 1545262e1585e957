#!/usr/bin/env bash
# Builds the browser version into build-web/site/ and serves it on http://127.0.0.1:8080/.
#   --no-serve   only build
#   --lan        serve on every network interface, so a phone on the same network can open
#                http://<this machine's address>:8080/
set -euo pipefail
cd "$(dirname "$0")/.."
serve=1 host=127.0.0.1
for arg in "$@"; do
  case "$arg" in
    --no-serve) serve=0 ;;
    --lan) host=0.0.0.0 ;;
    *) echo "web.sh: unknown option '$arg' (use --no-serve or --lan)" >&2; exit 2 ;;
  esac
done
bash scripts/install-deps.sh web
export NODE_PATH=/usr/share/nodejs  # emscripten's JavaScript optimiser needs Debian's acorn

build=build-web site=build-web/site
emcmake cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
cmake --build "$build" -j "${VT_JOBS:-$(nproc)}" --target game synth vantrel_icons vantrel_verify
rm -rf "$site" && mkdir -p "$site"
cp "$build/game.js" "$build/game.wasm" "$build/synth.js" "$build/synth.wasm" "$site/"
# The linker's last pass once more, until it gains nothing: a few KB off the download.
wasm-opt -Oz --converge "$site/game.wasm" -o "$site/game.wasm"

# The icons and the theme colours come from the game's own painter (node runs the tool;
# its old fetch-based loader wants a browser, so node's fetch is switched off).
read -r theme theme2 < <(node --no-experimental-fetch "$build/vantrel_icons.js" "$site")

# The font, cut down to what the game can show: its text is baked from ASCII and Latin-1, kerned
# from the old kerning table alone (the same pairs as the layout tables, which are dropped: the
# baker reads that table's pairs at once instead of looking up every pair).
pyftsubset /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf \
  --unicodes='U+0020-007E,U+00A0-00FF' --layout-features='kern' --legacy-kern --no-hinting \
  --desubroutinize --drop-tables+=FFTM,GPOS,GSUB,GDEF --output-file="$site/font.ttf"

sed -e "s/@THEME@/$theme/g" -e "s/@THEME2@/$theme2/g" -e "s/@WASM_BYTES@/$(stat -c %s "$site/game.wasm")/" web/index.html > "$site/index.html"
cat > "$site/manifest.webmanifest" <<JSON
{
  "name": "Vantrel",
  "short_name": "Vantrel",
  "description": "A one-finger arcade game: steer the bouncing ball onto the glass.",
  "start_url": "./",
  "scope": "./",
  "display": "fullscreen",
  "orientation": "portrait",
  "background_color": "$theme",
  "theme_color": "$theme",
  "icons": [
    {"src": "icon-192.png", "sizes": "192x192", "type": "image/png"},
    {"src": "icon-512.png", "sizes": "512x512", "type": "image/png"},
    {"src": "icon-maskable-512.png", "sizes": "512x512", "type": "image/png", "purpose": "maskable"}
  ]
}
JSON
# A new build gets a new cache: the stamp is the content of everything the worker caches.
stamp=$(cat "$site"/game.js "$site"/game.wasm "$site"/synth.js "$site"/synth.wasm "$site"/font.ttf "$site"/index.html "$site"/*.png | sha256sum | cut -c1-12)
sed -e "s/@BUILD@/$stamp/" web/sw.js > "$site/sw.js"
# Brotli and gzip copies beside every text file, for the server to send as they are.
node web/serve.mjs --precompress "$site" >/dev/null
echo "built $site"
if [ "$serve" = 1 ]; then
  exec node web/serve.mjs "$site" --host "$host" --port 8080
fi
