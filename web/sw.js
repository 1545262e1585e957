// Caches the whole game on install so it starts offline from the home screen. The cache name
// carries the build's stamp: a new build installs beside the old one and replaces it on
// activation. Requests are answered from the cache first, then the network.
//
// The page registers this worker only after its first frame, so the files it loaded are in
// the browser's HTTP cache by then. Install asks for each file with revalidation: what the
// page already holds costs a 304 (the body comes from the HTTP cache), and only files the
// page never loaded, or that a new build changed, come over the network.
"use strict";
const CACHE = "vantrel-@BUILD@";
const FILES = ["./", "game.js", "game.wasm", "synth.js", "synth.wasm", "font.ttf", "manifest.webmanifest",
               "icon-192.png", "icon-512.png", "icon-maskable-512.png"];

async function fill() {
  const cache = await caches.open(CACHE);
  await Promise.all(FILES.map(async (name) => {
    const res = await fetch(new Request(name, { cache: "no-cache" }));
    if (!res.ok) throw new Error(`${name}: ${res.status}`);
    // The start page is asked for under both of its names.
    if (name === "./") await cache.put("index.html", res.clone());
    await cache.put(name, res);
  }));
}

self.addEventListener("install", (event) => {
  event.waitUntil(fill().then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const req = event.request;
  if (req.method !== "GET" || new URL(req.url).origin !== self.location.origin) return;
  // The query string (?seed=, ?trace=) does not change the files.
  event.respondWith(caches.match(req, { ignoreSearch: true }).then((hit) => hit || fetch(req)));
});
