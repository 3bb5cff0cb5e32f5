// The page's service worker: it keeps the page's own files, so that the
// page, once loaded over http(s), loads and evaluates without a network.
// The cache's name carries the page's version, which scripts/build-web.sh
// writes in from the files' own bytes: new files make a new worker, which
// fills its own cache and throws the old one away.
"use strict";
const version = "unbuilt";
const cacheName = `evalcalc-page-${version}`;
// Every file of the page; the WebAssembly is inside evalcalc.js.
const files = ["./", "index.html", "page.js", "page.css", "evalcalc.js", "icon.svg", "manifest.webmanifest"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(cacheName)
    .then((cache) => cache.addAll(files.map((file) => new Request(file, { cache: "reload" }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names
      .filter((name) => name.startsWith("evalcalc-page-") && name !== cacheName)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The page's files come from the cache, so that a reload offline finds
// them; anything else goes to the network as without the worker.
self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(cacheName)
    .then((cache) => cache.match(request, { ignoreSearch: true }))
    .then((kept) => kept || fetch(request)));
});
