#!/usr/bin/env node
// The built page in a real browser: the system's chromium, headless, driven over its DevTools protocol. It serves
// build-web/ on the loopback address, touches the page as a child would (emulated touches at the keys' own rects,
// read from the page's automation hook, the same dump the headless program writes) and checks what the dump and
// the page's sound say. Sound is allowed only as a phone allows it: from a user's activation, no exemption. The
// first touch of a page sounds; ten fingers drumming on a phone's screen leave the sound whole. Screenshots at a
// phone's and a tablet's size go to OUT_DIR.
//
//   node tests/web/browser_test.js [WEB_DIR] [OUT_DIR]
"use strict";

const { spawn } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const zlib = require("zlib");
const CDP = require("chrome-remote-interface");

const root = path.resolve(__dirname, "..", "..");
const webDir = path.resolve(process.argv[2] || path.join(root, "build-web"));
const outDir = path.resolve(process.argv[3] || path.join(webDir, "test-out"));
const chromium = process.env.CHROMIUM || "chromium";
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let passed = 0, failed = 0;
function check(name, ok, detail) {
  if (ok) {
    ++passed;
    console.log(`ok   ${name}`);
  } else {
    ++failed;
    console.log(`FAIL ${name}${detail ? ": " + detail : ""}`);
  }
  return ok;
}

// Starts a child and resolves with the first match of `pattern` in its output.
function startAndWaitFor(cmd, args, pattern, stream) {
  const child = spawn(cmd, args, { stdio: ["ignore", "pipe", "pipe"] });
  return new Promise((resolve, reject) => {
    let seen = "";
    const timer = setTimeout(() => reject(new Error(`${cmd} did not start: ${seen.slice(-400)}`)), 20000);
    child[stream].on("data", (d) => {
      seen += d;
      const m = seen.match(pattern);
      if (m) {
        clearTimeout(timer);
        resolve({ child, match: m });
      }
    });
    child.on("exit", (code) => reject(new Error(`${cmd} exited (${code}): ${seen.slice(-400)}`)));
  });
}

function startServer(folder = webDir, ...options) {
  return startAndWaitFor("python3", [path.join(root, "web", "serve.py"), folder, "0", "--quiet", ...options],
    /http:\/\/127\.0\.0\.1:(\d+)\//, "stdout");
}

async function main() {
  fs.mkdirSync(outDir, { recursive: true });
  let server = await startServer();
  const base = server.match[0];
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "tunelet-chromium-"));
  const browser = await startAndWaitFor(chromium, ["--headless=new", "--no-sandbox", "--no-first-run",
    "--no-default-browser-check", "--disable-gpu-sandbox", "--use-gl=angle", "--use-angle=swiftshader",
    "--enable-unsafe-swiftshader", "--mute-audio",
    "--disable-background-networking", "--disable-component-update", "--disable-sync", "--metrics-recording-only",
    `--user-data-dir=${profile}`, "--remote-debugging-port=0", "--window-size=1280,800", "about:blank"],
  /DevTools listening on (ws:\/\/\S+)/, "stderr");
  const port = Number(new URL(browser.match[1]).port);
  let client;
  try {
    client = await CDP({ port });
    await run(client, port, base, () => server, async () => {
      server.child.kill();
      await new Promise((r) => server.child.once("exit", r));
    });
    await hosts(client, port);
  } finally {
    if (client) await client.close().catch(() => {});
    browser.child.kill();
    server.child.kill();
    await sleep(200);
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

async function run(client, port, base, getServer, stopServer) {
  const { Page, Runtime, Network, Input, Emulation } = client;
  await Promise.all([Page.enable(), Runtime.enable(), Network.enable()]);
  const errors = [];
  Runtime.exceptionThrown((e) => errors.push(e.exceptionDetails.exception
    ? e.exceptionDetails.exception.description : e.exceptionDetails.text));
  let loaded = false;
  const lateRequests = [];
  // The browser itself reads the manifest and fetches its icons (to offer the install) when it chooses, from the
  // page's own server: a load is over only once that has begun (or clearly will not), and the browser's own icon
  // fetches are not the page's requests.
  let iconAsked = false;
  Network.requestWillBeSent((e) => {
    const browsers = e.initiator.type === "other" && /\/(tunelet\.svg|icon-[a-z0-9-]+\.png)(\?|$)/.test(e.request.url);
    if (browsers) iconAsked = true;
    if (loaded && !browsers && !/^(data|blob):/.test(e.request.url)) lateRequests.push(e.request.url);
  });

  const evaluate = async (expression) => {
    const r = await Runtime.evaluate({ expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.exception.description}`);
    return r.result.value;
  };
  const dump = () => evaluate("tunelet.dump()");
  const until = async (what, predicate, ms = 3000) => {
    const end = Date.now() + ms;
    let last;
    while (Date.now() < end) {
      last = await dump();
      if (predicate(last)) return last;
      await sleep(30);
    }
    throw new Error(`${what} did not happen in ${ms} ms; status "${last && last.status}"` +
      (last && last.screen.interstitial ? " under the full-screen ad" : ""));
  };
  const object = (d, name) => d.objects.find((o) => o.name === name);
  let dpr = 1, touchId = 0, d;
  const centre = (d, name) => {
    const o = object(d, name);
    if (!o) throw new Error(`no object ${name}`);
    return { x: (o.rect[0] + o.rect[2] / 2) / dpr, y: (o.rect[1] + o.rect[3] / 2) / dpr };
  };
  // Our own full-screen ad comes now and then, as in the window; its close button takes it away.
  let adsClosed = 0;
  const closeAd = async () => {
    const ad = (await dump()).screen.interstitial;
    if (!ad) return;
    const r = ad.close;
    const at = { x: (r[0] + r[2] / 2) / dpr, y: (r[1] + r[3] / 2) / dpr };
    await Input.dispatchTouchEvent({ type: "touchStart", touchPoints: [{ ...at, id: ++touchId }] });
    await sleep(40);
    await Input.dispatchTouchEvent({ type: "touchEnd", touchPoints: [] });
    await until("the full-screen ad closed", (x) => !x.screen.interstitial);
    ++adsClosed;
  };
  // Until the page has run a frame after now: what was dispatched before has been delivered.
  const nextFrame = async (what) => {
    const frame = (await dump()).frame;
    await until(what, (x) => x.frame > frame);
  };
  const touch = async (name, hold = 60) => {
    await closeAd();
    const at = centre(await dump(), name);
    const id = ++touchId;
    await Input.dispatchTouchEvent({ type: "touchStart", touchPoints: [{ ...at, id }] });
    await sleep(hold);
    await Input.dispatchTouchEvent({ type: "touchEnd", touchPoints: [] });
    await nextFrame(`the lift from ${name}`);
  };
  // Loaded: the first frame is drawn and every sample bank has come (the page fetches them after that frame);
  // from then on nothing more may be asked of the network.
  const load = async (query, what = "tunelet.ready() && tunelet.samplesReady()") => {
    loaded = false;
    iconAsked = false;
    await Page.navigate({ url: base + "index.html" + query });
    await Page.loadEventFired();
    const end = Date.now() + 20000;
    while (Date.now() < end && !(await evaluate(`!!(window.tunelet && ${what})`))) await sleep(50);
    for (const iconBy = Date.now() + 2000; !iconAsked && Date.now() < iconBy;) await sleep(50);
    loaded = true;
  };

  await Emulation.setTouchEmulationEnabled({ enabled: true, maxTouchPoints: 10 });

  // A tap before the instrument's clips have come: the key still shows pressed and lets go, nothing sounds and
  // nothing breaks; once the bank has come, the same key sounds.
  {
    await load("?nosw&holdsamples", "tunelet.ready()");
    d = await dump();
    const at = centre(d, "noteC1");
    await Input.dispatchTouchEvent({ type: "touchStart", touchPoints: [{ ...at, id: ++touchId }] });
    d = await until("C pressed early", (x) => object(x, "noteC1").sprite === "spNoteC1down").catch((e) => e);
    check("a key tapped before its clips have come shows pressed", !(d instanceof Error), d.message);
    check("and sounds nothing", !(d instanceof Error) && !d.voices.some((v) => v.playing),
      JSON.stringify(d.voices));
    await Input.dispatchTouchEvent({ type: "touchEnd", touchPoints: [] });
    d = await until("C released early", (x) => object(x, "noteC1").sprite === "spNoteC1").catch((e) => e);
    check("and lets go, stuck on nothing", !(d instanceof Error), d.message);
    loaded = false;  // the banks are this load's own requests, only held back
    await evaluate("tunelet.fetchSamples()");
    loaded = true;
    const arrived = await evaluate("Object.keys(tunelet.banks.arrived)");
    check("the instrument on the screen comes first, every bank after it",
      arrived[0] === "piano" && arrived.length === 16, JSON.stringify(arrived));
    await Input.dispatchTouchEvent({ type: "touchStart", touchPoints: [{ ...at, id: ++touchId }] });
    d = await until("C sounds once come", (x) => x.voices.some((v) => v.playing && /pianoc$/.test(v.clip)))
      .catch((e) => e);
    check("once its bank has come the key sounds", !(d instanceof Error), d.message);
    await Input.dispatchTouchEvent({ type: "touchEnd", touchPoints: [] });
  }

  // The page: its own title, its program drawn, keys laid out on the whole window.
  await load("?nosw");
  check("the page loads and draws its first frame", await evaluate("tunelet.ready()"), errors.join("; "));
  check("the page's title is Tunelet", (await evaluate("document.title")) === "Tunelet");
  d = await dump();
  check("the dump comes through the page's hook", d.gameMode === "Freestyle" && d.objects.length > 50);
  check("the interface sounds the first frame did without come after it",
    await evaluate(`["jingle", "switchmode"].every((n) => FS.analyzePath("/assets/Audio/Effects/" + n + ".wav").exists)`));

  // Tap C, the page's first touch: the key shows pressed and the C voice sounds; the browser lets the sound start
  // only as the finger lifts, and the note, waiting in the worklet, is heard then.
  {
    const before = await evaluate("({kind: tunelet.sound.kind, state: tunelet.sound.context && " +
      "tunelet.sound.context.state})");
    check("before any touch the sound waits, suspended, as a phone keeps it", before.state === "suspended",
      JSON.stringify(before));
    const at = centre(d, "noteC1");
    await Input.dispatchTouchEvent({ type: "touchStart", touchPoints: [{ ...at, id: ++touchId }] });
    d = await until("C pressed", (x) => object(x, "noteC1").sprite === "spNoteC1down").catch((e) => e);
    check("a touch on C shows the key pressed", !(d instanceof Error), d.message);
    if (!(d instanceof Error)) {
      const voice = d.voices.find((v) => v.playing);
      check("a touch on C sounds the piano's C voice", voice && /(^|\/)pianoc$/.test(voice.clip),
        JSON.stringify(d.voices.filter((v) => v.playing)));
    }
    await sleep(80);
    await Input.dispatchTouchEvent({ type: "touchEnd", touchPoints: [] });
    // When the note was first heard, on the page's clock (the audio clock's sample mapped through the output's
    // timestamp), against the lift.
    await sleep(400);
    const heard = await evaluate(`(() => {
      const s = tunelet.sound, c = s.context, o = c.getOutputTimestamp();
      const first = s.firstSounds[0];
      return { kind: s.kind, state: c.state, lift: s.lifts[0], sounds: s.firstSounds.length,
        heardAt: first === undefined ? null : o.performanceTime + (first - o.contextTime) * 1000 };
    })()`);
    check("the first touch starts sound in the audio worklet", heard.kind === "worklet" && heard.state === "running",
      JSON.stringify(heard));
    if (heard.heardAt !== null) console.log(`info the first touch's note: heard ${(heard.heardAt - heard.lift).toFixed(1)} ms after the lift`);
    // Heard at all, with no gesture after it, is what a phone's page once failed: it waited, silent, for the next
    // one. How soon is a figure for bench/web/measure.js, not a check for a shared machine.
    check("the first touch's note is heard with no gesture after it", heard.heardAt !== null && heard.sounds >= 1,
      JSON.stringify(heard));
    d = await until("C released", (x) => object(x, "noteC1").sprite === "spNoteC1").catch((e) => e);
    check("lifting the finger releases the key", !(d instanceof Error), d.message);
  }

  // Two fingers are two pointers: both keys sound at once.
  {
    d = await dump();
    const c = centre(d, "noteC1"), g = centre(d, "noteG");
    await Input.dispatchTouchEvent({ type: "touchStart", touchPoints: [{ ...c, id: ++touchId }] });
    await Input.dispatchTouchEvent({ type: "touchStart",
      touchPoints: [{ ...c, id: touchId }, { ...g, id: touchId + 1 }] });
    ++touchId;
    d = await until("two keys down", (x) => object(x, "noteC1").sprite === "spNoteC1down" &&
      object(x, "noteG").sprite === "spNoteGdown").catch((e) => e);
    check("two fingers hold two keys", !(d instanceof Error), d.message);
    await Input.dispatchTouchEvent({ type: "touchEnd", touchPoints: [] });
    await until("keys up", (x) => object(x, "noteC1").sprite === "spNoteC1" && object(x, "noteG").sprite === "spNoteG")
      .catch(() => {});
  }

  // A computer key plays too: A is C; and while a finger holds G, as on a tablet with a keyboard.
  for (const finger of [false, true]) {
    const g = centre(await dump(), "noteG");
    if (finger) await Input.dispatchTouchEvent({ type: "touchStart", touchPoints: [{ ...g, id: ++touchId }] });
    await Input.dispatchKeyEvent({ type: "keyDown", key: "a", code: "KeyA", windowsVirtualKeyCode: 65 });
    d = await until("A pressed", (x) => object(x, "noteC1").sprite === "spNoteC1down").catch((e) => e);
    check(`the computer key A plays C${finger ? " while a finger holds G" : ""}`, !(d instanceof Error), d.message);
    await Input.dispatchKeyEvent({ type: "keyUp", key: "a", code: "KeyA", windowsVirtualKeyCode: 65 });
    if (finger) await Input.dispatchTouchEvent({ type: "touchEnd", touchPoints: [] });
    await until("C and G up", (x) => object(x, "noteC1").sprite === "spNoteC1" && object(x, "noteG").sprite === "spNoteG")
      .catch(() => {});
  }

  // Instruments: each of the sixteen buttons chooses its instrument, and C then sounds in it (the piano last, so
  // the checks after this start from the default).
  for (const [button, name, clipName] of [
    ["steeldrumBtn", "SteelDrum", "drum"], ["fluteBtn", "Flute", "flute"],
    ["electricguitarBtn", "ElectricGuitar", "eguitar"], ["saxophoneBtn", "Saxohpone", "sax"],
    ["organBtn", "Organ", "organ"], ["guitarBtn", "Guitar", "guitar"], ["clarinetBtn", "Clarinet", "clarinet"],
    ["tromboneBtn", "Trombone", "trombone"], ["bellBtn", "Bell", "bells"], ["violinBtn", "Violin", "violin"],
    ["harpBtn", "Harp", "harp"], ["celloBtn", "Cello", "cello"], ["banjoBtn", "Banjo", "banjo"],
    ["recorderBtn", "Recorder", "recorder"], ["xylophoneBtn", "Xylophone", "xylo"], ["pianoBtn", "Piano", "piano"]]) {
    await touch(button);
    d = await until(`${name} chosen`, (x) => x.instrumentSelected === name).catch((e) => e);
    if (!check(`${button} chooses ${name}`, !(d instanceof Error), d.message)) continue;
    await closeAd();
    d = await dump();
    const at = centre(d, "noteC1");
    await Input.dispatchTouchEvent({ type: "touchStart", touchPoints: [{ ...at, id: ++touchId }] });
    const clip = `Audio/Instruments/${clipName}c`;
    d = await until(`C in ${name}`, (x) => x.voices.some((v) => v.playing && v.clip === clip)).catch((e) => e);
    check(`C sounds in ${name}`, !(d instanceof Error), d.message);
    await Input.dispatchTouchEvent({ type: "touchEnd", touchPoints: [] });
    await nextFrame(`the lift from C in ${name}`);
  }

  // Modes: each button of the mode bar switches to its mode.
  for (const [button, mode] of [["randomplayBtn", "Random"], ["songplayBtn", "SongPlay"],
    ["freestyleBtn", "Freestyle"]]) {
    await touch(button);
    d = await until(`${mode}`, (x) => x.gameMode === mode).catch((e) => e);
    check(`${button} switches to ${mode}`, !(d instanceof Error), d.message);
  }

  // Happy Birthday through touches, note by note as the end-to-end script plays it, to its end text.
  {
    const script = fs.readFileSync(path.join(root, "tests", "e2e", "scripts", "happy_birthday.txt"), "utf8");
    const notes = [...script.matchAll(/^# note \d+: (\S+)$/gm)].map((m) => m[1]);
    const key = (n) => (n === "C" ? "noteC1" : "note" + n);
    await touch("songplayBtn");
    await until("Learn A Tune", (x) => x.gameMode === "SongPlay");
    await touch("ButtonHappyBirthday");
    d = await until("the tune chosen", (x) => x.status === "Playing Happy Birthday").catch((e) => e);
    check("choosing Happy Birthday starts it", !(d instanceof Error), d.message);
    let wrong = "";
    for (let i = 0; i < notes.length && !wrong; ++i) {
      const lit = `spNoteHilite${key(notes[i]).slice(4)}`;
      const ready = await until(`note ${i + 1} lit`, (x) => object(x, key(notes[i])).sprite === lit, 4000)
        .catch((e) => e);
      if (ready instanceof Error) wrong = `note ${i + 1} (${notes[i]}): ${ready.message}`;
      else await touch(key(notes[i]));
    }
    check(`all ${notes.length} notes of Happy Birthday are followed`, !wrong && notes.length === 25, wrong);
    d = await until("the end text", (x) => x.status === "Learn A tune", 5000).catch((e) => e);
    check("Happy Birthday ends with its end text", !(d instanceof Error) && d.song.ptr === 25, d.message);
  }

  check("the full-screen ad came and its close button closed it", adsClosed >= 1, `closed ${adsClosed}`);
  check("no request leaves the page after it has loaded", lateRequests.length === 0, lateRequests.join(", "));

  // A phone and a tablet: the canvas follows the size, the keys stay on it, and what it shows is kept.
  for (const [label, width, height, scale] of [["phone", 844, 390, 2], ["tablet", 1024, 768, 2],
    ["phone-portrait", 390, 844, 2]]) {
    await Emulation.setDeviceMetricsOverride({ width, height, deviceScaleFactor: scale, mobile: true });
    dpr = scale;
    d = await until(`${label} size`, (x) => x.screen.size[0] === width * scale && x.screen.size[1] === height * scale)
      .catch((e) => e);
    if (!check(`the canvas follows a ${label}'s ${width}x${height} screen`, !(d instanceof Error), d.message)) continue;
    const keys = ["noteC1", "noteC2"].map((n) => object(d, n).rect);
    check(`the keys lie on the ${label}'s screen`, keys.every((r) => r[0] >= 0 && r[1] >= 0 &&
      r[0] + r[2] <= width * scale + 1 && r[1] + r[3] <= height * scale + 1), JSON.stringify(keys));
    // Two animation frames: the one that draws the new size, and the one after it has gone up.
    await evaluate("new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(true))))");
    const shot = await Page.captureScreenshot({ format: "png" });
    fs.writeFileSync(path.join(outDir, `${label}.png`), Buffer.from(shot.data, "base64"));
  }
  await Emulation.clearDeviceMetricsOverride();
  dpr = 1;

  // Ten fingers drumming on a 390x844 phone at three pixels to the point: dozens of voices, the page's thread busy
  // drawing, and the worklet's render quanta still all whole. In a tab of its own, as a phone's page would be:
  // this browser keeps a page's emulated touches stale after it has held two fingers and navigated.
  {
    const tab = await client.Target.createTarget({ url: "about:blank" });
    const phone = await CDP({ port, target: tab.targetId });
    try {
      await Promise.all([phone.Page.enable(), phone.Runtime.enable()]);
      const ask = async (expression) => {
        const r = await phone.Runtime.evaluate({ expression, returnByValue: true, awaitPromise: true });
        if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.exception.description}`);
        return r.result.value;
      };
      await phone.Emulation.setDeviceMetricsOverride({ width: 390, height: 844, deviceScaleFactor: 3, mobile: true });
      await phone.Emulation.setTouchEmulationEnabled({ enabled: true, maxTouchPoints: 10 });
      await phone.Page.navigate({ url: base + "index.html?nosw&noads" });
      for (const end = Date.now() + 20000; Date.now() < end &&
        !(await ask("!!(window.tunelet && tunelet.ready() && tunelet.samplesReady())"));) await sleep(50);
      const shown = await ask("tunelet.dump()");
      check("the canvas takes a 390x844 phone's three pixels to the point", shown.screen.size[0] === 390 * 3,
        JSON.stringify(shown.screen.size));
      const keys = ["noteC1", "noteD", "noteE", "noteF", "noteG", "noteA", "noteB", "noteC2"].map((n) => {
        const o = object(shown, n);
        return { x: (o.rect[0] + o.rect[2] / 2) / 3, y: (o.rect[1] + o.rect[3] / 2) / 3 };
      });
      // Two of the ten share a key, a little apart on it.
      const fingers = [...Array(10).keys()].map((i) => ({ x: keys[i % 8].x, y: keys[i % 8].y + 12 * Math.floor(i / 8) }));
      const touches = (type, points) => phone.Input.dispatchTouchEvent({ type, touchPoints: points });
      // The first touch lets the sound start; the count begins once it plays.
      await touches("touchStart", [{ ...fingers[0], id: ++touchId }]);
      await touches("touchEnd", []);
      await sleep(500);
      const start = await ask("({quanta: tunelet.sound.quanta, underruns: tunelet.sound.underruns})");
      let most = 0;
      for (let round = 0; round < 40; ++round) {
        // Each touch a new one, as each press of a real finger is.
        await touches("touchStart", fingers.filter((_, i) => (i + round) % 2 === 0).map((f) => ({ ...f, id: ++touchId })));
        await sleep(60);
        await touches("touchEnd", []);
        await sleep(40);
        if (round % 10 === 9) most = Math.max(most, (await ask("tunelet.dump()")).voices.filter((v) => v.playing).length);
      }
      await sleep(500);
      const end = await ask("({quanta: tunelet.sound.quanta, underruns: tunelet.sound.underruns})");
      const played = end.quanta - start.quanta, short = end.underruns - start.underruns;
      console.log(`info ten fingers: at most ${most} voices at once, ${short} of ${played} render quanta short`);
      // The count only shows the fingers really drummed: how many ring at once depends on the machine's pace.
      check("ten fingers sound at least ten voices at once", most >= 10, `at most ${most} at once`);
      check("under ten fingers at most 0.5 % of the render quanta come up short", played > 500 &&
        short <= played * 0.005, `${short} of ${played} short`);
    } finally {
      await phone.close().catch(() => {});
      await client.Target.closeTarget({ targetId: tab.targetId }).catch(() => {});
    }
  }

  // Offline: once the service worker holds the page, it loads with the server gone.
  if (!process.env.TUNELET_WEB_SKIP_OFFLINE) {
    await load("");
    const controlled = await evaluate(`navigator.serviceWorker.ready.then(() => new Promise((r) => {
      if (navigator.serviceWorker.controller) return r(true);
      navigator.serviceWorker.addEventListener("controllerchange", () => r(true));
      setTimeout(() => r(false), 10000); }))`);
    check("the service worker takes the page", controlled);
    await stopServer();
    await load("");
    check("the page and its sample banks load offline after its first visit",
      await evaluate("tunelet.ready() && tunelet.samplesReady()"), errors.join("; "));
    // The analytics opt-out opens the privacy page beside the page at its analytics section: there offline too.
    check("the privacy page and its analytics section are there offline", await evaluate(`fetch("pages/privacy.html")
      .then((r) => r.ok && r.text()).then((t) => !!t && t.includes('id="analytics"'), () => false)`));
  }
  check("no error was thrown on the page", errors.length === 0, errors.join("; "));
}

// A GET of `url` with `headers`: the status, the headers and the body as it came on the wire.
function get(url, headers) {
  return new Promise((resolve, reject) => {
    require("http").get(url, { headers }, (res) => {
      const parts = [];
      res.on("data", (d) => parts.push(d));
      res.on("end", () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(parts) }));
    }).on("error", reject);
  });
}

// The page as real hosts and networks serve it, each from a server of its own over a copy of the build (so each is
// an origin of its own: its own service worker and storage) in a tab of its own: the compressed answers; a host
// that lets browsers keep files an hour, and a new build on it; a sample bank missing and one damaged; the
// worklet missing; the program's data missing.
async function hosts(client, port) {
  const site = fs.mkdtempSync(path.join(os.tmpdir(), "tunelet-site-"));
  const servers = [];
  const serve = async (...options) => {
    const s = await startServer(site, ...options);
    servers.push(s.child);
    return s.match[0];
  };
  const put = (file, from = path.join(webDir, file)) => {
    fs.rmSync(path.join(site, file), { force: true });
    if (from !== null) fs.symlinkSync(from, path.join(site, file));
  };
  const served = (f) => /\.(html|js|wasm|data|webmanifest|svg|png|bank|wav|br|gz)$/.test(f);
  for (const dir of ["", "samples", "pages", "effects"]) {
    fs.mkdirSync(path.join(site, dir), { recursive: true });
    for (const f of fs.readdirSync(path.join(webDir, dir)).filter(served)) put(path.join(dir, f));
  }
  const tab = async (url) => {
    const target = await client.Target.createTarget({ url: "about:blank" });
    const cdp = await CDP({ port, target: target.targetId });
    const said = [], thrown = [];
    await Promise.all([cdp.Page.enable(), cdp.Runtime.enable()]);
    cdp.Runtime.consoleAPICalled((e) => said.push(e.args.map((a) => a.value).join(" ")));
    cdp.Runtime.exceptionThrown((e) => thrown.push(e.exceptionDetails.exception
      ? e.exceptionDetails.exception.description : e.exceptionDetails.text));
    const ask = async (expression) => {
      const r = await cdp.Runtime.evaluate({ expression, returnByValue: true, awaitPromise: true });
      if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.exception.description}`);
      return r.result.value;
    };
    const until = async (what, expression, ms = 20000) => {
      for (const end = Date.now() + ms; Date.now() < end; await sleep(50))
        if (await ask(`(() => { try { return !!(${expression}); } catch (e) { return false; } })()`)) return true;
      throw new Error(`${what} did not happen in ${ms} ms`);
    };
    const go = async (to) => {
      await cdp.Page.navigate({ url: to });
      await cdp.Page.loadEventFired();
    };
    await go(url);
    const close = async () => {
      await cdp.close().catch(() => {});
      await client.Target.closeTarget({ targetId: target.targetId }).catch(() => {});
    };
    return { cdp, ask, until, go, close, said, thrown };
  };
  const attempt = async (name, body) => {
    try {
      await body();
    } catch (e) {
      check(name, false, e.message);
    }
  };
  try {
    // Each file in the encoding asked for, typed as its own kind, and the same bytes once decoded.
    {
      const base = await serve();
      const raw = fs.readFileSync(path.join(webDir, "tunelet.wasm"));
      for (const [asked, encoding, decode] of [["br, gzip", "br", zlib.brotliDecompressSync],
        ["gzip, deflate", "gzip", zlib.gunzipSync], ["br;q=0, gzip", "gzip", zlib.gunzipSync],
        ["", undefined, (b) => b]]) {
        const r = await get(base + "tunelet.wasm?b=x", { "Accept-Encoding": asked });
        check(`asked with "${asked}", tunelet.wasm comes ${encoding || "as it is"}, typed and varied`,
          r.status === 200 && r.headers["content-encoding"] === encoding &&
          r.headers["content-type"] === "application/wasm" && r.headers.vary === "Accept-Encoding" &&
          decode(r.body).equals(raw) && (encoding === undefined || r.body.length < raw.length * 0.5),
          JSON.stringify({ status: r.status, ...r.headers, bytes: r.body.length }));
      }
      const again = await get(base + "tunelet.wasm", { "Accept-Encoding": "br",
        "If-None-Match": (await get(base + "tunelet.wasm", { "Accept-Encoding": "br" })).headers.etag });
      check("a copy still good is answered 304", again.status === 304 && again.body.length === 0, again.status);
    }

    // A host that lets browsers keep every file an hour: the new build is what the second visit shows.
    await attempt("a new build on a max-age=3600 host reaches the second visit", async () => {
      const base = await serve("--max-age", "3600");
      const page = await tab(base + "index.html?noads");
      try {
        await page.until("the first visit", "tunelet.ready() && tunelet.samplesReady()");
        await page.until("the worker taking the page", "navigator.serviceWorker.controller");
        const first = await page.ask("tunelet.build");
        // The next build: every stamp another, the files under them the same.
        const next = first.split("").reverse().join("");
        for (const f of ["index.html", "sw.js", "manifest.webmanifest"]) {
          const text = fs.readFileSync(path.join(webDir, f), "utf8").replaceAll(first, next);
          put(f, null);
          fs.writeFileSync(path.join(site, f), text);
          for (const [suffix, pack] of [[".br", zlib.brotliCompressSync], [".gz", zlib.gzipSync]]) {
            put(f + suffix, null);
            fs.writeFileSync(path.join(site, f + suffix), pack(text));
          }
        }
        await page.go(base + "index.html?noads");
        await page.until("the second visit", "tunelet.ready() && tunelet.samplesReady()");
        const second = await page.ask("tunelet.build");
        check("a new build on a max-age=3600 host reaches the second visit", second === next,
          `first ${first}, second ${second}`);
        await page.until("the new build's worker taking over", `caches.keys().then((k) => k.join() === "tunelet-${next}")`,
          10000).catch((e) => check("and its worker takes over, the old build's cache gone", false, e.message));
        check("no error was thrown across the update", page.thrown.length === 0, page.thrown.join("; "));
      } finally {
        await page.close();
        for (const f of ["index.html", "sw.js", "manifest.webmanifest"]) for (const x of ["", ".br", ".gz"]) put(f + x);
      }
    });

    // One bank missing and one damaged: only those two instruments are silent, their buttons not yet ready; the
    // missing one, once back, comes on a later try.
    await attempt("a missing bank leaves only its own instrument silent", async () => {
      put("samples/harp.bank", null);
      for (const x of [".br", ".gz"]) put("samples/harp.bank" + x, null);
      const cut = fs.readFileSync(path.join(webDir, "samples", "cello.bank"));
      for (const x of ["", ".br", ".gz"]) put("samples/cello.bank" + x, null);
      fs.writeFileSync(path.join(site, "samples", "cello.bank"), cut.subarray(0, cut.length >> 1));
      const page = await tab((await serve()) + "index.html?nosw&noads");
      try {
        await page.until("the other banks", "Object.keys(tunelet.banks.arrived).length === 14");
        const state = await page.ask("({ arrived: Object.keys(tunelet.banks.arrived), failed: tunelet.banks.failed })");
        check("a missing and a damaged bank stop none of the other fourteen",
          !state.arrived.includes("harp") && !state.arrived.includes("cello") && state.failed.harp &&
          state.failed.cello, JSON.stringify(state));
        const lines = (bank) => page.said.filter((l) => l.includes(`the ${bank} samples did not come`));
        check("each says so in one console line, the damaged one refused whole",
          lines("harp").length === 1 && lines("cello").length === 1 && /refused whole/.test(lines("cello")[0]),
          page.said.join(" | "));
        put("samples/harp.bank");
        await page.until("the harp's bank on a later try", "tunelet.banks.arrived.harp", 15000);
        check("a missing bank, once there, comes on a later try", true);
      } finally {
        await page.close();
        for (const x of ["", ".br", ".gz"]) put("samples/harp.bank" + x);
        for (const x of ["", ".br", ".gz"]) put("samples/cello.bank" + x);
      }
    });

    // No worklet script: the sound starts in the script processor at the first touch.
    await attempt("without its worklet the sound falls back to the script processor", async () => {
      for (const x of ["", ".br", ".gz"]) put("sound-worklet.js" + x, null);
      const page = await tab((await serve()) + "index.html?nosw&noads");
      try {
        await page.until("the first frame", "tunelet.ready() && tunelet.samplesReady()");
        await page.cdp.Emulation.setTouchEmulationEnabled({ enabled: true, maxTouchPoints: 2 });
        const d = await page.ask("tunelet.dump()");
        const o = d.objects.find((x) => x.name === "noteC1");
        const at = { x: o.rect[0] + o.rect[2] / 2, y: o.rect[1] + o.rect[3] / 2 };
        await page.cdp.Input.dispatchTouchEvent({ type: "touchStart", touchPoints: [{ ...at, id: 1 }] });
        await sleep(60);
        await page.cdp.Input.dispatchTouchEvent({ type: "touchEnd", touchPoints: [] });
        await page.until("sound", "tunelet.sound.kind === 'script' && tunelet.sound.firstSounds.length > 0", 5000);
        check("without its worklet the sound falls back to the script processor", page.thrown.length === 0,
          page.thrown.join("; "));
      } finally {
        await page.close();
        for (const x of ["", ".br", ".gz"]) put("sound-worklet.js" + x);
      }
    });

    // No program data: one sentence and a button, which loads the page once the data is back.
    await attempt("without its data the page says so and offers to try again", async () => {
      for (const x of ["", ".br", ".gz"]) put("tunelet.data" + x, null);
      const page = await tab((await serve()) + "index.html?nosw&noads");
      try {
        await page.until("the sentence", "document.querySelector('#loading p') && document.getElementById('retry')",
          10000);
        check("without its data the page says so and offers to try again", true);
        for (const x of ["", ".br", ".gz"]) put("tunelet.data" + x);
        await page.ask("document.getElementById('retry').click()");
        await page.until("the page after the retry", "window.tunelet && tunelet.ready()");
        check("and its button loads the page once the data is there", true);
      } finally {
        await page.close();
      }
    });
  } finally {
    for (const child of servers) child.kill();
    fs.rmSync(site, { recursive: true, force: true });
  }
}

main().then(() => {
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}, (e) => {
  console.log(`FAIL the run stopped: ${e.stack || e}`);
  console.log(`${passed} passed, ${failed + 1} failed`);
  process.exit(1);
});
