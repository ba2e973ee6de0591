// Offline after the first visit, and a new build at the next visit whatever the host's caching headers say.
//
// One cache per build (scripts/web writes the stamp, which every file the page serves hashes to), filled when
// the worker installs. Every file the page asks for names its build (?b=stamp): this worker answers from its
// cache only for its own build and sends any other build's request to the network, so a page never mixes two
// builds' files, and a name that carries the stamp can only be this build's however long a cache keeps it. So
// only the pages without a stamp, index.html (any navigation) and this script, must never come from the
// browser's HTTP cache: they are asked of the network first, revalidated, with the cache as the offline answer.
//
// A new build's worker fills its cache (with what the page has not already put there) and then waits: the page tells it to take over when nothing sounds (at
// its load, or at once if it is idle), and only then is the old build's cache let go.
const BUILD = "@BUILD@";
const CACHE = "tunelet-" + BUILD;
const STAMPED = [@FILES@].map((f) => f + "?b=" + BUILD);
const PAGES = ["./", "index.html"];
// A network that does not answer in this long is taken as gone: the cached page starts instead.
const NETWORK_WAIT_MS = 4000;

self.addEventListener("install", (e) => {
  e.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // Straight from the server, never from the browser's HTTP cache; a stamped file the page has already put in
    // this build's cache (page.js: what it had loaded) is not fetched again.
    const put = async (file) => {
      const response = await fetch(new Request(file, { cache: "reload" }));
      if (!response.ok) throw new Error(file + ": " + response.status);
      await cache.put(file, response);
    };
    const missing = async (file) => !(await cache.match(file));
    const left = (await Promise.all(STAMPED.map(async (f) => ((await missing(f)) ? f : null)))).filter((f) => f);
    await Promise.all([...PAGES, ...left].map(put));
    // The first build a browser sees needs no hand-over: nothing else is there to mix with.
    if (!self.registration.active) await self.skipWaiting();
  })());
});

// The page asks which build this is, and tells a waiting worker when to take over.
self.addEventListener("message", (e) => {
  if (e.data && e.data.build && e.ports[0]) e.ports[0].postMessage(BUILD);
  if (e.data && e.data.takeOver) self.skipWaiting();
});

self.addEventListener("activate", (e) => {
  e.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

async function fromCache(request) {
  const cache = await caches.open(CACHE);
  return cache.match(request, { ignoreSearch: true });
}

async function networkFirst(request) {
  const url = new URL(request.url);
  url.search = "";
  try {
    const response = await Promise.race([
      fetch(new Request(url.href, { cache: "no-cache", credentials: "same-origin" })),
      new Promise((_, reject) => setTimeout(() => reject(new Error("no answer")), NETWORK_WAIT_MS)),
    ]);
    if (response.ok) return response;
    return (await fromCache(request)) || response;
  } catch (err) {
    const hit = await fromCache(request);
    if (hit) return hit;
    throw err;
  }
}

self.addEventListener("fetch", (e) => {
  if (e.request.method !== "GET") return;
  const url = new URL(e.request.url);
  if (url.origin !== self.location.origin) return;
  const build = url.searchParams.get("b");
  if (e.request.mode === "navigate") {
    e.respondWith(networkFirst(e.request));
  } else if (build === null || build === BUILD) {
    e.respondWith(fromCache(e.request).then((hit) => hit || fetch(e.request)));
  }
  // Another build's file: the browser asks the network as if there were no worker.
});
