#!/usr/bin/env node
// The page's figures, printed: load to first frame (cold and warm, against the bare SDL canvas page built the
// same way, in the same chromium run) and to every sample bank come, the download size of the whole page (raw and
// gzip -9), the page's first touch (sound allowed only as a phone allows it: heard how long after the lift), touch
// to the first non-zero sample the audio worklet plays (the page's own timestamps on the audio clock), ten fingers
// drumming on a phone's screen with the page's thread slowed down four times as a phone's is (render quanta that
// came up short), and the frame time with 64 voices sounding (the page's bench entries start 64 looping voices,
// then time whole frames: a driver turn that runs a frame and redraws the screen; the mix is the worklet's, on the
// audio thread), against the same page with one voice (a frame is due only while something sounds). The frame
// bench's page is served cross-origin isolated, so its clock ticks in microseconds.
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

async function main() {
  const server = await startAndWaitFor("python3", [path.join(root, "web", "serve.py"), webDir, "0", "--quiet"],
    /http:\/\/127\.0\.0\.1:(\d+)\//, "stdout");
  const base = server.match[0];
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
    await sleep(200);
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error(e.stack || e);
  process.exit(1);
});
