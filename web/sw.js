// The offline copy: every file of the page is kept at installation, and served from the copy
// first, so that the game starts with the network off. A new build has a new name for its
// copy (scripts/web fills in the version and the files); its files of fixed names are fetched
// from the server itself, never from the browser's HTTP cache (which may still hold the old
// build), and
// it takes over at once, so that the next start runs it; the old copy is dropped.
"use strict";
const COPY = "mathmeadow-@VERSION@";
const FILES = @FILES@;

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(COPY)
    // The game's own files have their contents' hash in their names: the HTTP cache holds them
    // right, and the first visit does not fetch them twice.
    .then((c) => c.addAll(FILES.map((f) => (/-[0-9a-f]{12}\./.test(f) ? f : new Request(f, { cache: "reload" })))))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith("mathmeadow-") && n !== COPY).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") return;
  event.respondWith(
    caches.match(event.request, { ignoreSearch: true }).then((hit) => hit || fetch(event.request)));
});
