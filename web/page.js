// The page around the program: sound (an audio worklet asking the program for each block, started by the first
// touch), the instruments' sample banks (fetched after the first frame), the offline cache, the automation hook,
// and what a touch screen must not do to the play surface.
"use strict";

(function () {
  const params = new URLSearchParams(window.location.search);
  // Frames the worklet keeps queued: enough to ride over a busy animation frame; ?buffer=N changes it.
  const bufferFrames = Math.min(8192, Math.max(128, parseInt(params.get("buffer") || "1024", 10) || 1024));
  const marks = { pageStart: performance.timeOrigin };

  const sound = {
    bufferFrames: bufferFrames,
    context: null,
    node: null,
    kind: "none", // "worklet", "script" (no worklet in this browser), or "none" (not started)
    touches: [], // [performance time, audio context time] of each press, for the latency figure
    firstSounds: [], // audio context times the worklet first played a non-zero sample after silence
    resting: false,

    // Called from a user gesture: the browser lets sound start only then. The gesture's note is already queued
    // by the program, and is the first thing the worklet asks for.
    start() {
      if (this.context) {
        if (this.context.state === "suspended" && !this.resting) this.context.resume();
        return;
      }
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      this.context = new Context({ sampleRate: 48000, latencyHint: "interactive" });
      if (this.context.audioWorklet && window.AudioWorkletNode) {
        this.context.audioWorklet.addModule("sound-worklet.js").then(() => {
          this.node = new AudioWorkletNode(this.context, "tunelet-sound", {
            numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
            processorOptions: { bufferFrames: bufferFrames },
          });
          this.node.port.onmessage = (e) => this.onWorklet(e.data);
          this.node.connect(this.context.destination);
          this.kind = "worklet";
          Module._tunelet_web_sound_started();
        });
      } else {
        // An older browser: the mix on the page's thread, in a script processor's blocks.
        const node = this.context.createScriptProcessor(2048, 0, 2);
        node.onaudioprocess = (e) => {
          const l = e.outputBuffer.getChannelData(0), r = e.outputBuffer.getChannelData(1);
          const mix = this.render(l.length);
          for (let i = 0; i < l.length; ++i) { l[i] = mix[2 * i]; r[i] = mix[2 * i + 1]; }
        };
        node.connect(this.context.destination);
        this.node = node;
        this.kind = "script";
        Module._tunelet_web_sound_started();
      }
      this.context.resume();
    },

    render(frames) {
      const at = Module._tunelet_web_render(frames) >> 2;
      return Module.HEAPF32.subarray(at, at + 2 * frames);
    },

    onWorklet(message) {
      if (message.want) {
        const block = new Float32Array(this.render(message.want));
        this.node.port.postMessage({ block: block }, [block.buffer]);
      } else if (message.firstSound !== undefined) {
        this.firstSounds.push(message.firstSound);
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
    sound.start();
    if (sound.context) sound.touches.push([e.timeStamp, sound.context.currentTime]);
    // The program has already queued this press (its own listener ran on the canvas): one turn now, so the
    // note is mixed into the next block the worklet asks for, not an animation frame later.
    if (window.Module && Module.calledRun) setTimeout(() => Module._tunelet_web_turn(), 0);
  }
  // No long-press menu, selection or gesture on the play surface.
  for (const type of ["contextmenu", "selectstart", "dragstart", "gesturestart"])
    document.addEventListener(type, (e) => e.preventDefault());
  document.addEventListener("touchmove", (e) => e.preventDefault(), { passive: false });
  window.addEventListener("touchstart", onPress, { passive: true });
  window.addEventListener("mousedown", onPress);
  window.addEventListener("keydown", (e) => { if (!e.repeat) onPress(e); });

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
