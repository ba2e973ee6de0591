// The page around the program: sound (an audio worklet asking the program for each block, started by the first
// touch), the offline cache, the automation hook, and what a touch screen must not do to the play surface.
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
      // The privacy region from the browser's language, as the desktop takes it from the locale.
      const lang = (navigator.language || "").replace("-", "_");
      if (/^[a-z]{2,3}_[A-Z]{2}$/.test(lang)) ENV.LANG = lang + ".UTF-8";
    }],
    onTuneletReady() {
      marks.firstFrame = performance.now();
      document.getElementById("loading").remove();
    },
    print: (t) => console.log(t),
    printErr: (t) => console.warn(t),
  };

  // The automation hook: the same dump as the headless program's, and the page's own timings.
  window.tunelet = {
    dump: () => JSON.parse(Module.UTF8ToString(Module._tunelet_web_dump())),
    marks: marks,
    sound: sound,
    ready: () => marks.firstFrame !== undefined,
  };

  if ("serviceWorker" in navigator && !params.has("nosw"))
    window.addEventListener("load", () => navigator.serviceWorker.register("sw.js").catch(() => {}));
})();
