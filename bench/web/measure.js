#!/usr/bin/env node
// The page's figures, printed: load to first frame (cold and warm, against the bare SDL canvas page built the
// same way, in the same chromium run) and to every sample bank come, the bytes on the wire as web/serve.py sends
// them compressed (before the first frame, the whole first visit with the service worker filling its cache, and
// the bare page's), the first frame on a 3G network, whether a new build on a host that sends max-age=3600
// reaches the second visit, the download size of every file (raw and gzip -9), the page's first touch (sound
// allowed only as a phone allows it: heard how long after the lift), touch to the first non-zero sample the audio
// worklet plays (the page's own timestamps on the audio clock), ten fingers drumming on a phone's screen with the
// page's thread slowed down four times as a phone's is (render quanta that came up short), and the frame time
// with 64 voices sounding (the page's bench entries start 64 looping voices, then time whole frames: a driver
// turn that runs a frame and redraws the screen; the mix is the worklet's, on the audio thread), against the same
// page with one voice (a frame is due only while something sounds). The frame bench's page is served
// cross-origin isolated, so its clock ticks in microseconds.
//
//   node bench/web/measure.js [WEB_DIR]      (scripts/web builds WEB_DIR, default build-web/)
//   MEASURE_LOG=FILE ...                     also writes each answer the servers count, path and bytes, to FILE
"use strict";

const { spawn } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const zlib = require("zlib");
const CDP = require(path.join(__dirname, "..", "..", "tests", "web", "node_modules", "chrome-remote-interface"));

const root = path.resolve(__dirname, "..", "..");
const webDir = path.resolve(process.argv[2] || path.join(root, "build-web"));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

function startAndWaitFor(cmd, args, pattern, stream) {
  const child = spawn(cmd, args, { stdio: ["ignore", "pipe", "pipe"] });
  return new Promise((resolve, reject) => {
    let seen = "";
    const timer = setTimeout(() => reject(new Error(`${cmd} did not start`)), 20000);
    child[stream].on("data", (d) => {
      seen += d;
      const m = seen.match(pattern);
      if (m) { clearTimeout(timer); resolve({ child, match: m }); }
    });
  });
}

function sizes() {
  const files = ["index.html", "page.js", "sound-worklet.js", "sw.js", "manifest.webmanifest", "tunelet.svg",
    "tunelet.js", "tunelet.wasm", "tunelet.data"];
  const banks = fs.readdirSync(path.join(webDir, "samples")).filter((f) => f.endsWith(".bank"));
  let raw = 0, gz = 0, bankRaw = 0, bankGz = 0;
  const each = [];
  for (const f of [...files, ...banks.map((b) => "samples/" + b)]) {
    const data = fs.readFileSync(path.join(webDir, f));
    const z = zlib.gzipSync(data, { level: 9 }).length;
    raw += data.length;
    gz += z;
    if (f.startsWith("samples/")) {
      bankRaw += data.length;
      bankGz += z;
    } else {
      each.push(`${f} ${(data.length / 1e6).toFixed(2)}/${(z / 1e6).toFixed(2)}`);
    }
  }
  each.push(`${banks.length} sample banks ${(bankRaw / 1e6).toFixed(2)}/${(bankGz / 1e6).toFixed(2)}`);
  return { raw, gz, each };
}

// A server of web/serve.py over `folder` that counts what it sends: `sent()` is the bytes on the wire so far.
async function countingServer(folder, ...options) {
  const server = await startAndWaitFor("python3", [path.join(root, "web", "serve.py"), folder, "0", "--quiet",
    "--count", ...options], /http:\/\/127\.0\.0\.1:(\d+)\//, "stdout");
  let bytes = 0, rest = "";
  server.child.stdout.on("data", (d) => {
    const lines = (rest + d).split("\n");
    rest = lines.pop();
    for (const line of lines) {
      const m = line.match(/^sent \S+ (\d+)$/);
      if (m) bytes += Number(m[1]);
      if (process.env.MEASURE_LOG) fs.appendFileSync(process.env.MEASURE_LOG, line + "\n");
    }
  });
  // The count's lines come a moment after the answers.
  const sent = async () => { await sleep(300); return bytes; };
  return { base: server.match[0], child: server.child, sent };
}

// A folder that serves as `webDir` does, each file a link to the build's own, so a few can be written anew.
function siteLike(where) {
  const site = fs.mkdtempSync(path.join(os.tmpdir(), where));
  for (const dir of ["", "samples", "pages", "effects"]) {
    fs.mkdirSync(path.join(site, dir), { recursive: true });
    for (const f of fs.readdirSync(path.join(webDir, dir)))
      if (fs.statSync(path.join(webDir, dir, f)).isFile()) fs.symlinkSync(path.join(webDir, dir, f), path.join(site, dir, f));
  }
  return site;
}

async function main() {
  const counted = await countingServer(webDir);
  const server = counted;
  const base = counted.base;
  const others = [];
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "tunelet-measure-"));
  const browser = await startAndWaitFor(process.env.CHROMIUM || "chromium", ["--headless=new", "--no-sandbox",
    "--use-gl=angle", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
    "--mute-audio", "--disable-background-networking",
    `--user-data-dir=${profile}`, "--remote-debugging-port=0", "--window-size=1280,800", "about:blank"],
  /DevTools listening on (ws:\/\/\S+)/, "stderr");
  const client = await CDP({ port: Number(new URL(browser.match[1]).port) });
  const { Page, Runtime, Network, Input, Emulation } = client;
  try {
    await Promise.all([Page.enable(), Runtime.enable(), Network.enable()]);
    const evaluate = async (expression) => {
      const r = await Runtime.evaluate({ expression, returnByValue: true, awaitPromise: true });
      if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.text}`);
      return r.result.value;
    };
    const firstFrame = async (url, mark) => {
      // From a blank page each time: the time of a load counts from the navigation's start, which includes
      // unloading the page before it, and a toy page with its samples in memory takes longer to go than a bare one.
      await Page.navigate({ url: "about:blank" });
      await sleep(100);
      await Page.navigate({ url });
      const end = Date.now() + 30000;
      while (Date.now() < end) {
        const t = await evaluate(mark);
        if (typeof t === "number") return t;
        await sleep(20);
      }
      throw new Error(`${url}: no first frame`);
    };

    // Load to first frame: cold (nothing cached) and warm (the browser's cache), each page five times, in turn.
    const runs = { tunelet: { cold: [], warm: [] }, bare: { cold: [], warm: [] } };
    const starts = { cold: [], warm: [] };  // of the program: the first frame less this is its own start's work
    const programStart = () => evaluate("tunelet.marks.firstFrame - tunelet.marks.programStart");
    const pages = { tunelet: [base + "index.html?nosw", "window.tunelet && tunelet.marks.firstFrame"],
      bare: [base + "bare.html", "window.bareFirstFrame"] };
    for (let i = 0; i < 5; ++i) {
      for (const name of ["tunelet", "bare"]) {
        await Network.clearBrowserCache();
        await Network.setCacheDisabled({ cacheDisabled: true });
        runs[name].cold.push(await firstFrame(...pages[name]));
        if (name === "tunelet") starts.cold.push(await programStart());
        await Network.setCacheDisabled({ cacheDisabled: false });
        await firstFrame(...pages[name]);  // fills the cache
        runs[name].warm.push(await firstFrame(...pages[name]));
        if (name === "tunelet") starts.warm.push(await programStart());
      }
    }
    // On the wire, compressed as the server sends it: a cold load to its first frame and to every bank come (no
    // worker), and the bare page's cold load.
    {
      await Network.clearBrowserCache();
      await Network.setCacheDisabled({ cacheDisabled: true });
      // The banks held back until the count is read (the mixer and the worklet, 10 kB, still come at the frame).
      let before = await counted.sent();
      await firstFrame(base + "index.html?nosw&holdsamples", "window.tunelet && tunelet.marks.firstFrame");
      const toFrame = (await counted.sent()) - before;
      await evaluate("tunelet.fetchSamples()");
      const visit = (await counted.sent()) - before;
      before = await counted.sent();
      await firstFrame(...pages.bare);
      const bare = (await counted.sent()) - before;
      await Network.setCacheDisabled({ cacheDisabled: false });
      console.log(`on the wire, cold: ${(toFrame / 1e6).toFixed(2)} MB to the first frame (goal at most 1.6 MB), ` +
        `${(visit / 1e6).toFixed(2)} MB to every bank come, without the worker; the bare SDL page ` +
        `${(bare / 1e6).toFixed(2)} MB`);
    }
    // The first frame on a phone's 3G network (as DevTools' "Fast 3G": 150 ms of latency, 1.6 Mbit/s down at 90 %),
    // cold, the bare page beside it, each three times.
    {
      await Network.emulateNetworkConditions({ offline: false, latency: 150, downloadThroughput: 180000,
        uploadThroughput: 84000 });
      await Network.setCacheDisabled({ cacheDisabled: true });
      const slow = { tunelet: [], bare: [] };
      for (let i = 0; i < 3; ++i) {
        slow.tunelet.push(await firstFrame(base + "index.html?nosw&holdsamples", "window.tunelet && tunelet.marks.firstFrame"));
        slow.bare.push(await firstFrame(...pages.bare));
      }
      await Network.setCacheDisabled({ cacheDisabled: false });
      await Network.emulateNetworkConditions({ offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
      const t = median(slow.tunelet), b = median(slow.bare);
      console.log(`first frame on a 3G network, cold: tunelet ${(t / 1000).toFixed(1)} s, bare SDL page ` +
        `${(b / 1000).toFixed(1)} s, ratio ${(t / b).toFixed(2)} (median of 3)`);
    }
    // A whole first visit as a visitor makes it, the service worker filling its cache: a server of its own, so
    // the origin is new to the browser.
    {
      const fresh = await countingServer(webDir);
      others.push(fresh.child);
      await Network.clearBrowserCache();
      await firstFrame(fresh.base + "index.html?noads", "window.tunelet && tunelet.marks.samplesDone");
      await evaluate(`new Promise((resolve) => { const done = () => navigator.serviceWorker.controller ?
        resolve() : setTimeout(done, 50); done(); })`);
      console.log(`a whole first visit on the wire, the worker's cache filled: ${((await fresh.sent()) / 1e6)
        .toFixed(2)} MB (goal at most 8 MB)`);
    }
    // A new build on a host that lets browsers keep every file an hour: the visit that first shows it.
    {
      const site = siteLike("tunelet-measure-site-");
      const host = await countingServer(site, "--max-age", "3600");
      others.push(host.child);
      await firstFrame(host.base + "index.html?noads", "window.tunelet && tunelet.marks.samplesDone");
      await evaluate(`new Promise((resolve) => { const done = () => navigator.serviceWorker.controller ?
        resolve() : setTimeout(done, 50); done(); })`);
      const old = await evaluate("tunelet.build");
      const next = old.split("").reverse().join("");
      for (const f of ["index.html", "sw.js", "manifest.webmanifest"]) {
        const text = fs.readFileSync(path.join(webDir, f), "utf8").replaceAll(old, next);
        for (const [suffix, pack] of [["", (t) => t], [".br", zlib.brotliCompressSync], [".gz", zlib.gzipSync]]) {
          fs.rmSync(path.join(site, f + suffix), { force: true });
          fs.writeFileSync(path.join(site, f + suffix), pack(text));
        }
      }
      let reached = 0;
      for (let visit = 2; visit <= 5 && !reached; ++visit) {
        await firstFrame(host.base + "index.html?noads", "window.tunelet && tunelet.marks.firstFrame");
        if ((await evaluate("tunelet.build")) === next) reached = visit;
      }
      console.log(`a new build on a max-age=3600 host: ${reached ? "shown at visit " + reached : "not shown by visit 5"} ` +
        `(goal: the second)`);
      fs.rmSync(site, { recursive: true, force: true });
    }

    const banksIn = [];
    for (let i = 0; i < 5; ++i) {
      await firstFrame(pages.tunelet[0], "window.tunelet && tunelet.marks.samplesDone");
      banksIn.push(await evaluate("[tunelet.marks.firstFrame, tunelet.banks.arrived.piano, " +
        "tunelet.marks.samplesDone]"));
    }
    for (const kind of ["cold", "warm"]) {
      const t = median(runs.tunelet[kind]), b = median(runs.bare[kind]);
      console.log(`load to first frame, ${kind}: tunelet ${t.toFixed(0)} ms, bare SDL page ${b.toFixed(0)} ms, ` +
        `ratio ${(t / b).toFixed(2)} (goal at most 1.25; median of 5); of it the program's start to its first ` +
        `frame ${median(starts[kind]).toFixed(0)} ms`);
    }

    console.log(`after the first frame (warm, median of 5): the piano's bank sounds at ` +
      `${median(banksIn.map((b) => b[1])).toFixed(0)} ms, every bank at ${median(banksIn.map((b) => b[2])).toFixed(0)} ` +
      `ms (first frame ${median(banksIn.map((b) => b[0])).toFixed(0)} ms)`);

    const s = sizes();
    console.log(`download size: ${(s.raw / 1e6).toFixed(2)} MB raw, ${(s.gz / 1e6).toFixed(2)} MB gzip -9 ` +
      `(goal at most 8 MB compressed)`);
    console.log(`  MB raw/gzip: ${s.each.join(", ")}`);

    // The page's first touch, as a phone allows sound: the note waits in the worklet and is heard at the lift.
    await Emulation.setTouchEmulationEnabled({ enabled: true, maxTouchPoints: 10 });
    const firstTouch = [];
    for (let i = 0; i < 5; ++i) {
      await firstFrame(base + "index.html?nosw&noads", "window.tunelet && tunelet.marks.samplesDone");
      const d = await evaluate("tunelet.dump()");
      const o = d.objects.find((x) => x.name === "noteC1");
      const at = { x: o.rect[0] + o.rect[2] / 2, y: o.rect[1] + o.rect[3] / 2 };
      await Input.dispatchTouchEvent({ type: "touchStart", touchPoints: [{ ...at, id: 1000 + i }] });
      await sleep(80);
      await Input.dispatchTouchEvent({ type: "touchEnd", touchPoints: [] });
      await sleep(400);
      firstTouch.push(await evaluate(`(() => { const s = tunelet.sound, o = s.context.getOutputTimestamp();
        return s.firstSounds.length ? o.performanceTime + (s.firstSounds[0] - o.contextTime) * 1000 - s.lifts[0] : NaN;
      })()`));
    }
    console.log(`the page's first touch: heard ${median(firstTouch).toFixed(1)} ms after the lift (median of 5, ` +
      `worst ${Math.max(...firstTouch).toFixed(1)} ms; goal within 100 ms; no autoplay exemption)`);

    // Touch to the first non-zero sample: taps on C after sound has started, each after the last has faded.
    await firstFrame(base + "index.html?nosw&noads", "window.tunelet && tunelet.marks.samplesDone");
    const centreOf = async (name) => {
      const d = await evaluate("tunelet.dump()");
      const o = d.objects.find((x) => x.name === name);
      return { x: o.rect[0] + o.rect[2] / 2, y: o.rect[1] + o.rect[3] / 2 };
    };
    const c = await centreOf("noteC1");
    let id = 0;
    const tap = async (at, hold = 40) => {
      await Input.dispatchTouchEvent({ type: "touchStart", touchPoints: [{ ...at, id: ++id }] });
      await sleep(hold);
      await Input.dispatchTouchEvent({ type: "touchEnd", touchPoints: [] });
    };
    await tap(c);  // starts the sound
    await sleep(1500);
    const latencies = [];
    for (let i = 0; i < 12; ++i) {
      await evaluate("tunelet.sound.touches.length = 0, tunelet.sound.firstSounds.length = 0");
      await evaluate("new Promise((r) => { const wait = () => (tunelet.dump().voices.some((v) => v.playing) ? " +
        "setTimeout(wait, 50) : r()); wait(); })");
      await sleep(100);  // the worklet has played silence since
      await tap(c);
      await sleep(300);
      const got = await evaluate("({t: tunelet.sound.touches[0], f: tunelet.sound.firstSounds[0]})");
      if (got.t && got.f !== undefined) latencies.push((got.f - got.t[1]) * 1000);
    }
    console.log(`touch to first non-zero sample after quiet (audio clock): median ${median(latencies).toFixed(1)} ` +
      `ms, worst ${Math.max(...latencies).toFixed(1)} ms over ${latencies.length} taps (goal: median at most 8 ms)`);

    // Frame time with 64 voices: the page's bench entries loop 64 voices of the piano's bank, then time whole
    // frames, each after the frame interval has passed so that every turn really runs a frame; the same with one.
    await firstFrame(base + "index.html?nosw&noads&isolated", "window.tunelet && tunelet.marks.samplesDone");
    await tap(c);  // sound on, as a child's first touch turns it on
    const frames = async (voices) => evaluate(`(async () => {
      const sounding = Module._tunelet_web_bench_voices(${voices});
      const times = [];
      let skipped = 0;
      for (let i = 0; i < 300; ++i) {
        await new Promise((r) => setTimeout(r, 6));
        const t = Module._tunelet_web_bench_frame(800);
        if (t < 0) ++skipped; else times.push(t);
      }
      const after = Module._tunelet_web_bench_voices(0);
      Module._tunelet_web_bench_end();
      times.sort((a, b) => a - b);
      return { sounding, after, skipped, n: times.length, median: times[times.length >> 1],
        p95: times[Math.floor(times.length * 0.95)], max: times[times.length - 1],
        isolated: self.crossOriginIsolated };
    })()`);
    await sleep(1500);  // the tap has faded
    const one = await frames(1);
    const busy = await frames(64);
    for (const [label, f] of [["with one voice", one], ["with 64 voices", busy]])
      console.log(`frame time ${label} (${f.sounding} voices sounding at the start, ${f.after} at the end): median ` +
        `${f.median.toFixed(3)} ms, 95th ${f.p95.toFixed(3)} ms, max ${f.max.toFixed(3)} ms over ${f.n} frames ` +
        `(a turn with a full redraw, the mix being the worklet's; ${f.skipped} turns ran no frame; clock ` +
        `${f.isolated ? "isolated" : "coarse"}; goal at most 4 ms)`);

    // Ten fingers on a 390x844 phone at 3x, the page's thread slowed four times: quanta short while sound is due.
    await Emulation.setDeviceMetricsOverride({ width: 390, height: 844, deviceScaleFactor: 3, mobile: true });
    await firstFrame(base + "index.html?nosw&noads", "window.tunelet && tunelet.marks.samplesDone");
    await Emulation.setCPUThrottlingRate({ rate: 4 });
    {
      const d = await evaluate("tunelet.dump()");
      const keys = ["noteC1", "noteD", "noteE", "noteF", "noteG", "noteA", "noteB", "noteC2"].map((n) => {
        const o = d.objects.find((x) => x.name === n);
        return { x: (o.rect[0] + o.rect[2] / 2) / 3, y: (o.rect[1] + o.rect[3] / 2) / 3 };
      });
      const fingers = [...Array(10).keys()].map((i) => ({ x: keys[i % 8].x, y: keys[i % 8].y + 12 * Math.floor(i / 8) }));
      await tap(fingers[0]);
      await sleep(500);
      const start = await evaluate("({q: tunelet.sound.quanta, u: tunelet.sound.underruns})");
      let most = 0;
      for (let round = 0; round < 100; ++round) {
        await Input.dispatchTouchEvent({ type: "touchStart",
          touchPoints: fingers.filter((_, i) => (i + round) % 2 === 0).map((f) => ({ ...f, id: ++id })) });
        await sleep(60);
        await Input.dispatchTouchEvent({ type: "touchEnd", touchPoints: [] });
        await sleep(40);
        if (round % 20 === 19) most = Math.max(most, await evaluate("tunelet.dump().voices.length"));
      }
      await sleep(500);
      const end = await evaluate("({q: tunelet.sound.quanta, u: tunelet.sound.underruns})");
      console.log(`ten fingers on a phone, its page thread slowed 4x: ${end.u - start.u} of ${end.q - start.q} render ` +
        `quanta short (goal at most 0.5 %), up to ${most} voices at once`);
    }
    await Emulation.setCPUThrottlingRate({ rate: 1 });
  } finally {
    await client.close().catch(() => {});
    browser.child.kill();
    server.child.kill();
    for (const child of others) child.kill();
    await sleep(200);
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error(e.stack || e);
  process.exit(1);
});
