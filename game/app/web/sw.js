// The page's service worker: every file of one build of the page is kept in a cache of its own,
// so the game starts and plays without the network (its online parts then say they cannot
// connect, as they do whenever the network is gone). publish.py writes the build's files and
// its version in. The page itself is asked of the network first, so a new build is seen at the
// next start; its service worker then keeps the new build's files and drops the old ones.
// Nothing else passes through here: the service, the page's settings, anything not of the build.
"use strict";
var BUILD = "@ARBOLADA_BUILD@";
var PREFIX = "arbolada-";
var CACHE = PREFIX + BUILD.version;
// The page's own address, relative to this worker's folder: "" (the folder) or "index.html".
var PAGE = "index.html";

function relative(url) {
  var scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || url.pathname.indexOf(scope.pathname) !== 0) return null;
  return url.pathname.slice(scope.pathname.length);
}

self.addEventListener("install", function (event) {
  event.waitUntil(
    caches
      .open(CACHE)
      .then(function (cache) {
        // the page's own files come from the browser's cache where it holds them
        return cache.addAll(BUILD.files);
      })
      .then(function () {
        return self.skipWaiting();
      })
  );
});

self.addEventListener("activate", function (event) {
  event.waitUntil(
    caches
      .keys()
      .then(function (names) {
        return Promise.all(
          names
            .filter(function (name) {
              return name.indexOf(PREFIX) === 0 && name !== CACHE;
            })
            .map(function (name) {
              return caches.delete(name);
            })
        );
      })
      .then(function () {
        return self.clients.claim();
      })
  );
});

self.addEventListener("fetch", function (event) {
  var request = event.request;
  if (request.method !== "GET") return;
  var path = relative(new URL(request.url));
  if (path === null) return;
  if (request.mode === "navigate") {
    if (path !== "" && path !== PAGE) return;
    event.respondWith(
      fetch(request).catch(function (error) {
        return caches.match(PAGE, { cacheName: CACHE }).then(function (kept) {
          if (kept) return kept;
          throw error;
        });
      })
    );
    return;
  }
  if (BUILD.files.indexOf(path) < 0 || path === PAGE) return;
  event.respondWith(
    caches.match(path, { cacheName: CACHE }).then(function (kept) {
      return kept || fetch(request);
    })
  );
});
