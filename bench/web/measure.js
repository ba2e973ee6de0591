#!/usr/bin/env node
// The page's figures, printed: load to first frame (cold and warm, against the bare SDL canvas page built the
// same way, in the same chromium run), the download size of the whole page (raw and gzip -9), touch to the first
// non-zero sample the audio worklet plays (the page's own timestamps on the audio clock), and the frame time with
// 64 voices sounding (a driver turn, and the mix of one frame's samples, timed on the page).
//
//   node bench/web/measure.js [WEB_DIR]      (scripts/web builds WEB_DIR, default build-web/)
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
  let raw = 0, gz = 0;
  const each = [];
  for (const f of files) {
    const data = fs.readFileSync(path.join(webDir, f));
    const z = zlib.gzipSync(data, { level: 9 }).length;
    raw += data.length;
    gz += z;
    each.push(`${f} ${(data.length / 1e6).toFixed(2)}/${(z / 1e6).toFixed(2)}`);
  }
  return { raw, gz, each };
}

async function main() {
  const server = await startAndWaitFor("python3", [path.join(root, "web", "serve.py"), webDir, "0", "--quiet"],
    /http:\/\/127\.0\.0\.1:(\d+)\//, "stdout");
  const base = server.match[0];
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "tunelet-measure-"));
  const browser = await startAndWaitFor(process.env.CHROMIUM || "chromium", ["--headless=new", "--no-sandbox",
    "--use-gl=angle", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
    "--autoplay-policy=no-user-gesture-required", "--mute-audio", "--disable-background-networking",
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
    const pages = { tunelet: [base + "index.html?nosw", "window.tunelet && tunelet.marks.firstFrame"],
      bare: [base + "bare.html", "window.bareFirstFrame"] };
    for (let i = 0; i < 5; ++i) {
      for (const name of ["tunelet", "bare"]) {
        await Network.clearBrowserCache();
        await Network.setCacheDisabled({ cacheDisabled: true });
        runs[name].cold.push(await firstFrame(...pages[name]));
        await Network.setCacheDisabled({ cacheDisabled: false });
        await firstFrame(...pages[name]);  // fills the cache
        runs[name].warm.push(await firstFrame(...pages[name]));
      }
    }
    for (const kind of ["cold", "warm"]) {
      const t = median(runs.tunelet[kind]), b = median(runs.bare[kind]);
      console.log(`load to first frame, ${kind}: tunelet ${t.toFixed(0)} ms, bare SDL page ${b.toFixed(0)} ms, ` +
        `ratio ${(t / b).toFixed(2)} (goal at most 1.25; median of 5)`);
    }

    const s = sizes();
    console.log(`download size: ${(s.raw / 1e6).toFixed(2)} MB raw, ${(s.gz / 1e6).toFixed(2)} MB gzip -9 ` +
      `(goal at most 8 MB compressed)`);
    console.log(`  MB raw/gzip: ${s.each.join(", ")}`);

    // Touch to the first non-zero sample: taps on C after sound has started, each after the last has faded.
    await firstFrame(base + "index.html?nosw&noads", "window.tunelet && tunelet.marks.firstFrame");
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
    for (let i = 0; i < 8; ++i) {
      await evaluate("tunelet.sound.touches.length = 0, tunelet.sound.firstSounds.length = 0");
      await evaluate("new Promise((r) => { const wait = () => (tunelet.dump().voices.some((v) => v.playing) ? " +
        "setTimeout(wait, 50) : r()); wait(); })");
      await sleep(100);  // the worklet has played silence since
      await tap(c);
      await sleep(300);
      const got = await evaluate("({t: tunelet.sound.touches[0], f: tunelet.sound.firstSounds[0]})");
      if (got.t && got.f !== undefined) latencies.push((got.f - got.t[1]) * 1000);
    }
    const quantum = 128 / 48;
    const buffer = await evaluate("tunelet.sound.bufferFrames");
    console.log(`touch to first non-zero sample: median ${median(latencies).toFixed(1)} ms, worst ` +
      `${Math.max(...latencies).toFixed(1)} ms over ${latencies.length} taps (goal at most one quantum ` +
      `${quantum.toFixed(1)} ms + the buffer ${buffer} frames = ${(quantum + buffer / 48).toFixed(1)} ms)`);

    // Frame time with 64 voices: eight fingers on every key, eight times over, then frames timed on the page.
    const keys = [];
    for (const n of ["noteC1", "noteD", "noteE", "noteF", "noteG", "noteA", "noteB", "noteC2"]) keys.push(await centreOf(n));
    for (let round = 0; round < 12; ++round) {
      for (const k of keys) await tap(k, 5);
    }
    const frame = await evaluate(`(() => {
      const voices = tunelet.dump().voices.filter((v) => v.playing).length;
      // The page's clock is coarse (0.1 ms without cross-origin isolation): many turns are timed together.
      const n = 200;
      let t0 = performance.now();
      for (let i = 0; i < n; ++i) Module._tunelet_web_turn();
      const turn = (performance.now() - t0) / n;
      t0 = performance.now();
      for (let i = 0; i < n; ++i) Module._tunelet_web_render(800);
      const mix = (performance.now() - t0) / n;
      return { voices, turn, mix, worst: turn };
    })()`);
    console.log(`frame time with ${frame.voices} voices sounding: a driver turn ${frame.turn.toFixed(3)} ms ` +
      `(mean of 200), one frame's mix (800 samples) ${frame.mix.toFixed(3)} ms, together ` +
      `${(frame.turn + frame.mix).toFixed(3)} ms (goal at most 4 ms)`);
  } finally {
    await client.close().catch(() => {});
    browser.child.kill();
    server.child.kill();
    await sleep(200);
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error(e.stack || e);
  process.exit(1);
});
