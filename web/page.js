// The page around the program: sound (an audio worklet rendering the mix with the mixer's own code, started by the
// first touch), the instruments' sample banks (fetched after the first frame), the offline cache, the automation hook,
// and what a touch screen must not do to the play surface.
"use strict";

(function () {
  const params = new URLSearchParams(window.location.search);
  const marks = { pageStart: performance.timeOrigin };

  // The mixer's render side for the worklet (mixer.wasm), fetched and compiled while the page loads, so the first
  // touch does not wait for it.
  const mixerModule = (WebAssembly.compileStreaming
    ? WebAssembly.compileStreaming(fetch("mixer.wasm"))
    : fetch("mixer.wasm").then((r) => r.arrayBuffer()).then((b) => WebAssembly.compile(b)))
    .catch((e) => { console.warn("tunelet: the mixer module did not load (" + e.message + ")"); return null; });

  const sound = {
    context: null,
    node: null,
    kind: "none", // "worklet", "script" (no worklet in this browser, or it would not start), or "none"
    touches: [], // [performance time, audio context time] of each press, for the latency figure
    lifts: [], // performance times of the touches' ends and the mouse buttons' releases
    firstSounds: [], // audio context times the worklet first played a non-zero sample after silence
    quanta: 0, // render quanta the worklet has played
    underruns: 0, // of those, the ones that came up short while sound was due
    resting: false,
    queued: [], // messages for the worklet before it is there

    // Made as soon as the program runs, suspended: the browser lets it start only at a user's activation (see
    // the listeners below), and then it plays what was pressed meanwhile, the first touch's note included.
    create() {
      if (this.context) return;
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      this.context = new Context({ sampleRate: 48000, latencyHint: "interactive" });
      if (this.context.audioWorklet && window.AudioWorkletNode) {
        Promise.all([this.context.audioWorklet.addModule("sound-worklet.js"), mixerModule])
          .then(([, module]) => {
            if (!module) throw new Error("no mixer module");
            let node;
            try {
              node = new AudioWorkletNode(this.context, "tunelet-sound", { numberOfInputs: 0, numberOfOutputs: 1,
                outputChannelCount: [2], processorOptions: { module: module } });
            } catch (e) {
              // A browser that cannot hand a compiled module to its worklet compiles it there instead.
              node = new AudioWorkletNode(this.context, "tunelet-sound", { numberOfInputs: 0, numberOfOutputs: 1,
                outputChannelCount: [2] });
              fetch("mixer.wasm").then((r) => r.arrayBuffer()).then((bytes) => node.port.postMessage({ bytes }));
            }
            return node;
          })
          .then((node) => {
            node.port.onmessage = (e) => this.fromWorklet(e.data);
            node.connect(this.context.destination);
            this.node = node;
            this.kind = "worklet";
            for (const m of this.queued.splice(0)) this.post(m);
            Module._tunelet_web_sound_started(1);
          })
          .catch((e) => {
            console.warn("tunelet: the audio worklet did not start (" + e.message + "); mixing on the page instead");
            this.startScript();
          });
      } else {
        this.startScript();
      }
    },

    // The older way, where there is no worklet: the mix made on the page's thread, in a script processor's blocks.
    startScript() {
      const node = this.context.createScriptProcessor(1024, 0, 2);
      let silent = true;
      node.onaudioprocess = (e) => {
        const l = e.outputBuffer.getChannelData(0), r = e.outputBuffer.getChannelData(1);
        const at = Module._tunelet_web_render(l.length) >> 2;
        const mix = Module.HEAPF32.subarray(at, at + 2 * l.length);
        let sounded = -1;
        for (let i = 0; i < l.length; ++i) {
          l[i] = mix[2 * i];
          r[i] = mix[2 * i + 1];
          if (sounded < 0 && (l[i] !== 0 || r[i] !== 0)) sounded = i;
        }
        if (sounded >= 0 && silent) this.firstSounds.push(e.playbackTime + sounded / this.context.sampleRate);
        silent = sounded < 0;
        this.quanta += l.length / 128;
      };
      node.connect(this.context.destination);
      this.node = node;
      this.kind = "script";
      this.queued.length = 0;
      Module._tunelet_web_sound_started(0);
    },

    // Called at each event the browser counts as a user's activation: the context may start only then.
    unlock() {
      if (this.context && this.context.state === "suspended" && !this.resting) this.context.resume();
    },

    // From the program (platform/web/worklet_sink.cpp): commands, clips and clips let go of.
    post(message) {
      if (this.kind === "script") return;
      if (!this.node) {
        this.queued.push(message);
        return;
      }
      const transfer = message.cmds ? [message.cmds.buffer] : message.data ? [message.data.buffer] : [];
      this.node.port.postMessage(message, transfer);
    },

    fromWorklet(m) {
      if (m.finished) {
        const bytes = m.finished.length * 4;
        const at = Module._malloc(Math.max(bytes, 4));
        Module.HEAPU32.set(m.finished, at >> 2);
        Module._tunelet_web_sound_rendered(at, m.finished.length / 2, m.retired);
        Module._free(at);
      }
      if (m.firstSound !== undefined) this.firstSounds.push(m.firstSound);
      if (m.quanta !== undefined) {
        this.quanta = m.quanta;
        this.underruns = m.underruns;
      }
      if (m.failed) {
        console.warn("tunelet: the mixer in the audio worklet failed (" + m.failed + "); mixing on the page instead");
        this.node.disconnect();
        this.startScript();
      }
    },

    rest() {
      this.resting = true;
      if (this.context) this.context.suspend();
    },
    wake() {
      this.resting = false;
      if (this.context) this.context.resume();
    },
  };

  // The sample banks, fetched once the first frame is up so it waits for none of them: one at a time, each time
  // the one the program asks for (the instrument on the screen while it has not come, then the others), each
  // unpacked into the WAV files it holds (tools/web-samples packs them) under the program's assets. Until its bank
  // has come, a key plays nothing. ?holdsamples waits for tunelet.fetchSamples() (the browser test's early taps).
  const banks = {
    folder: "/assets/Audio/Instruments/",
    arrived: {}, // bank -> performance time it could sound
    done: false,
    failures: 0,
    started: false,

    unpack(bytes) {
      const files = [];
      let at = 0;
      while (at < bytes.length) {
        const end = bytes.indexOf(10, at);
        if (end < 0) throw new Error("a sample bank is cut short");
        const name = new TextDecoder().decode(bytes.subarray(at, end));
        if (!/^[a-z0-9]+\.wav$/.test(name)) throw new Error("a sample bank names a file badly: " + name);
        at = end + 1;
        const view = new DataView(bytes.buffer, bytes.byteOffset + at);
        const n = view.getUint32(40, true) / 2;
        if (at + 44 + 2 * n > bytes.length) throw new Error("a sample bank is cut short in " + name);
        const wav = new Uint8Array(44 + 2 * n);
        wav.set(bytes.subarray(at, at + 44));
        const low = bytes.subarray(at + 44, at + 44 + n), high = bytes.subarray(at + 44 + n, at + 44 + 2 * n);
        const out = new DataView(wav.buffer);
        let sample = 0;
        for (let i = 0; i < n; ++i) {
          sample = (sample + (low[i] | (high[i] << 8))) & 0xffff;
          out.setUint16(44 + 2 * i, sample, true);
        }
        files.push([name, wav]);
        at += 44 + 2 * n;
      }
      return files;
    },

    async fetchAll() {
      if (this.started) return;
      this.started = true;
      let path = "";
      for (const part of this.folder.split("/").filter((p) => p)) {
        path += "/" + part;
        try { FS.mkdir(path); } catch (e) { /* already there */ }
      }
      for (;;) {
        const bank = Module.UTF8ToString(Module._tunelet_web_next_bank());
        if (!bank) break;
        try {
          const response = await fetch("samples/" + bank + ".bank");
          if (!response.ok) throw new Error(response.status + " " + response.statusText);
          const files = this.unpack(new Uint8Array(await response.arrayBuffer()));
          for (const [name, wav] of files) FS.writeFile(this.folder + name, wav);
          const name = Module._malloc(bank.length + 1);
          Module.HEAPU8.set(new TextEncoder().encode(bank + "\0"), name);
          Module._tunelet_web_bank_arrived(name);
          Module._free(name);
          this.arrived[bank] = performance.now();
        } catch (e) {
          // Offline without the cache, or the server gone: the keys stay silent, the page keeps working; a few
          // tries later it gives up until the next visit.
          console.warn("tunelet: the " + bank + " samples did not come: " + e.message);
          if (++this.failures > 3) return;
          await new Promise((r) => setTimeout(r, 1000));
        }
      }
      this.done = true;
      marks.samplesDone = performance.now();
    },
  };

  function onPress(e) {
    if (sound.context) sound.touches.push([e.timeStamp, sound.context.currentTime]);
    // The program has already queued this press (its own listener ran on the canvas): one turn now, so the
    // note goes to the worklet at once, not an animation frame later.
    if (window.Module && Module.calledRun) queueMicrotask(() => Module._tunelet_web_turn());
  }
  // No long-press menu, selection or gesture on the play surface.
  for (const type of ["contextmenu", "selectstart", "dragstart", "gesturestart"])
    document.addEventListener(type, (e) => e.preventDefault());
  document.addEventListener("touchmove", (e) => e.preventDefault(), { passive: false });
  window.addEventListener("touchstart", onPress, { passive: true });
  window.addEventListener("mousedown", onPress);
  window.addEventListener("keydown", (e) => { if (!e.repeat) onPress(e); });
  // A touch's start is not an activation in any browser; its end is. The first touch's note waits in the
  // worklet and sounds as the finger lifts.
  for (const type of ["touchend", "pointerup", "mousedown", "keydown", "click"])
    window.addEventListener(type, () => sound.unlock(), { passive: true, capture: true });
  for (const type of ["touchend", "mouseup"])
    window.addEventListener(type, (e) => sound.lifts.push(e.timeStamp), { passive: true });

  window.Module = {
    canvas: document.getElementById("canvas"),
    tuneletSound: sound,
    preRun: [function () {
      marks.programStart = performance.now();  // the program and its first-frame data are in
      // The privacy region from the browser's language, as the desktop takes it from the locale.
      const lang = (navigator.language || "").replace("-", "_");
      if (/^[a-z]{2,3}_[A-Z]{2}$/.test(lang)) ENV.LANG = lang + ".UTF-8";
    }],
    onTuneletReady() {
      marks.firstFrame = performance.now();
      sound.create();
      document.getElementById("loading").remove();
      if (!params.has("holdsamples")) setTimeout(() => banks.fetchAll(), 0);
    },
    print: (t) => console.log(t),
    printErr: (t) => console.warn(t),
  };

  // The automation hook: the same dump as the headless program's, and the page's own timings.
  window.tunelet = {
    dump: () => JSON.parse(Module.UTF8ToString(Module._tunelet_web_dump())),
    marks: marks,
    sound: sound,
    banks: banks,
    ready: () => marks.firstFrame !== undefined,
    samplesReady: () => banks.done,
    fetchSamples: () => banks.fetchAll(),
  };

  if ("serviceWorker" in navigator && !params.has("nosw"))
    window.addEventListener("load", () => navigator.serviceWorker.register("sw.js").catch(() => {}));
})();
