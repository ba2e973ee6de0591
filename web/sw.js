// Offline after the first visit: the page's files are cached when the worker installs, and every request of the
// page is answered from that cache first. The cache's name carries the build's stamp (scripts/web writes it), so
// a new build replaces the old files whole.
const CACHE = "tunelet-@BUILD@";
// The sample banks too (scripts/web lists them): the page fetches them after its first frame, from here offline.
const FILES = ["./", "index.html", "page.js", "sound-worklet.js", "mixer.wasm", "tunelet.js", "tunelet.wasm", "tunelet.data",
  "manifest.webmanifest", "tunelet.svg", "pages/privacy.html", @BANKS@];

self.addEventListener("install", (e) => {
  e.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (e) => {
  e.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (e) => {
  if (e.request.method !== "GET") return;
  e.respondWith(caches.match(e.request, { ignoreSearch: true }).then((hit) => hit || fetch(e.request)));
});
