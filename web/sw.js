// Caches the whole game on install so it starts offline from the home screen. The cache name
// carries the build's stamp: a new build installs beside the old one and replaces it on
// activation. Requests are answered from the cache first, then the network.
"use strict";
const CACHE = "vantrel-@BUILD@";
const FILES = ["./", "index.html", "game.js", "game.wasm", "synth.js", "synth.wasm", "font.ttf", "manifest.webmanifest",
               "icon-192.png", "icon-512.png", "icon-maskable-512.png"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES)).then(() => self.skipWaiting()));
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
