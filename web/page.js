// The page around the program: sound (an audio worklet rendering the mix with the mixer's own code, started by the
// first touch), the instruments' sample banks (fetched after the first frame), the offline cache and its updates,
// the loading screen, the automation hook, and what a touch screen must not do to the play surface.
"use strict";

(function () {
  const marks = { pageStart: performance.timeOrigin };
  // This build's stamp (scripts/web writes it into index.html): every file the page asks for names it.
  const build = (document.currentScript && document.currentScript.dataset.build) || "";
  const stamped = (file) => (build ? file + "?b=" + build : file);

  // The query: flags only, each written bare (?noads) or as 1 or 0. Anything else is said on the console and
  // left at its default, off.
  const kFlags = {
    noads: "no ads, as --no-ads",
    nosw: "no service worker (the tests' fresh loads)",
    holdsamples: "the sample banks wait for tunelet.fetchSamples()",
    isolated: "served cross-origin isolated (the frame bench)",
  };
  const flags = {};
  for (const [key, value] of new URLSearchParams(window.location.search)) {
    if (!(key in kFlags)) {
      console.warn(`tunelet: the query's "${key}" is not one the page knows (${Object.keys(kFlags).join(", ")}); ignored`);
    } else if (value === "" || value === "1" || value === "0") {
      flags[key] = value !== "0";
    } else {
      console.warn(`tunelet: the query's ${key}=${value} is not 1, 0 or bare; ${key} stays off`);
    }
  }

  // The mixer's render side for the worklet (mixer.wasm), fetched and compiled once the first frame is up (the
  // first frame needs none of it), well before a finger can lift.
  let mixerModule = null;
  const loadMixer = () => {
    mixerModule = (WebAssembly.compileStreaming
      ? WebAssembly.compileStreaming(fetch(stamped("mixer.wasm")))
      : fetch(stamped("mixer.wasm")).then((r) => r.arrayBuffer()).then((b) => WebAssembly.compile(b)))
      .catch((e) => { console.warn("tunelet: the mixer module did not load (" + e.message + ")"); return null; });
  };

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
        if (!mixerModule) loadMixer();
        Promise.all([this.context.audioWorklet.addModule(stamped("sound-worklet.js")), mixerModule])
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
              fetch(stamped("mixer.wasm")).then((r) => r.arrayBuffer()).then((bytes) => node.port.postMessage({ bytes }));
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
  // the first of those the program still wants (the instrument on the screen while it has not come, then the
  // others) that is not pausing after a failure, each unpacked into the WAV files it holds (tools/web-samples packs
  // them) under the program's assets. Until its bank has come, a key plays nothing. Each bank fails on its own: a
  // missing or damaged one (refused whole: nothing of it is written) leaves only its instrument silent, its button
  // shown not yet ready, and is asked again after a pause that grows each time, however long the visit.
  // ?holdsamples waits for tunelet.fetchSamples() (the browser test's early taps).
  const banks = {
    folder: "/assets/Audio/Instruments/",
    arrived: {}, // bank -> performance time it could sound
    failed: {}, // bank -> {tries, next: performance time of the next try}, while it has not come
    done: false,
    started: false,
    kFirstPause: 1000,
    kLongestPause: 60000,

    unpack(bytes) {
      const files = [];
      const ascii = (at, n) => String.fromCharCode(...bytes.subarray(at, at + n));
      let at = 0;
      while (at < bytes.length) {
        const end = bytes.indexOf(10, at);
        if (end < 0 || end - at > 64) throw new Error("it is cut short or names no file");
        const name = new TextDecoder().decode(bytes.subarray(at, end));
        if (!/^[a-z0-9]+\.wav$/.test(name)) throw new Error("it names a file badly: " + name);
        at = end + 1;
        if (at + 44 > bytes.length || ascii(at, 4) !== "RIFF" || ascii(at + 8, 4) !== "WAVE" ||
          ascii(at + 36, 4) !== "data")
          throw new Error("its " + name + " is no WAV file");
        const view = new DataView(bytes.buffer, bytes.byteOffset + at);
        const n = view.getUint32(40, true) / 2;
        if (at + 44 + 2 * n > bytes.length) throw new Error("it is cut short in " + name);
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
      if (!files.length) throw new Error("it is empty");
      return files;
    },

    // Hands a bank's name to the program's `call`.
    tell(call, bank) {
      const name = Module._malloc(bank.length + 1);
      Module.HEAPU8.set(new TextEncoder().encode(bank + "\0"), name);
      call(name);
      Module._free(name);
    },

    async fetchOne(bank) {
      try {
        const response = await fetch(stamped("samples/" + bank + ".bank"));
        if (!response.ok) throw new Error("the server answered " + response.status + " " + response.statusText);
        const copy = response.clone();
        let files;
        try {
          files = this.unpack(new Uint8Array(await response.arrayBuffer()));
        } catch (e) {
          throw new Error("it is damaged and was refused whole: " + e.message);
        }
        for (const [name, wav] of files) FS.writeFile(this.folder + name, wav);
        offline.keep(stamped("samples/" + bank + ".bank"), copy);
        this.tell(Module._tunelet_web_bank_arrived, bank);
        this.arrived[bank] = performance.now();
        if (this.failed[bank]) console.log("tunelet: the " + bank + " samples came after all");
        delete this.failed[bank];
      } catch (e) {
        const failure = this.failed[bank] || { tries: 0 };
        // One line a bank, the first time: the tries after it say nothing new.
        if (!failure.tries) {
          console.warn("tunelet: the " + bank + " samples did not come (" + e.message + "); its instrument stays " +
            "silent, and they are asked for again later");
          this.tell(Module._tunelet_web_bank_missing, bank);
        }
        ++failure.tries;
        failure.next = performance.now() + Math.min(this.kFirstPause * 2 ** (failure.tries - 1), this.kLongestPause);
        this.failed[bank] = failure;
      }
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
        const wanted = Module.UTF8ToString(Module._tunelet_web_pending_banks()).split(",").filter((b) => b);
        if (!wanted.length) break;
        const now = performance.now();
        const due = wanted.find((b) => !this.failed[b] || this.failed[b].next <= now);
        if (due) {
          await this.fetchOne(due);
          // Right after the first bank: the interface sounds the first frame did without.
          if (!effects.started) await effects.fetchAll();
        } else {
          // Every bank left is pausing: wait for the first pause's end (a quarter second at most, so an
          // instrument chosen meanwhile is still asked for first).
          const next = Math.min(...wanted.map((b) => this.failed[b].next));
          await new Promise((r) => setTimeout(r, Math.min(250, Math.max(0, next - now))));
        }
      }
      this.done = true;
      marks.samplesDone = performance.now();
      registerWorker();
    },
  };

  // The interface sounds the first frame does without (the mode switch, the tune's jingle; scripts/web names them
  // in index.html), fetched after the chosen instrument's bank; one that cannot come stays silent this visit.
  const effects = {
    folder: "/assets/Audio/Effects/",
    names: ((document.currentScript && document.currentScript.dataset.effects) || "").split(" ").filter((n) => n),
    started: false,
    async fetchAll() {
      this.started = true;
      await Promise.all(this.names.map(async (name) => {
        const url = stamped("effects/" + name + ".wav");
        try {
          const response = await fetch(url);
          if (!response.ok) throw new Error("the server answered " + response.status);
          const copy = response.clone();
          const bytes = new Uint8Array(await response.arrayBuffer());
          if (String.fromCharCode(...bytes.subarray(0, 4)) !== "RIFF") throw new Error("it is no WAV file");
          FS.writeFile(this.folder + name + ".wav", bytes);
          offline.keep(url, copy);
        } catch (e) {
          console.warn("tunelet: the " + name + " sound did not come (" + e.message + "); it stays silent");
        }
      }));
      Module._tunelet_web_effects_arrived();
    },
  };

  let lastPress = -Infinity;
  function onPress(e) {
    lastPress = performance.now();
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

  // The loading screen when the program or its first-frame data cannot come (the server gone, a file missing):
  // one sentence and a button that tries the whole load again, never the loading word left there for good.
  const loading = document.getElementById("loading");
  let gaveUp = false;
  function cannotStart(why) {
    if (gaveUp || marks.firstFrame !== undefined) return;
    gaveUp = true;
    console.warn("tunelet: the page could not start: " + why);
    loading.textContent = "";
    const say = document.createElement("p");
    say.textContent = "Tunelet could not load all of its parts. Check the connection, then try again.";
    const again = document.createElement("button");
    again.id = "retry";
    again.textContent = "Try again";
    again.addEventListener("click", () => window.location.reload());
    loading.append("Tunelet", say, again);
  }
  // The data's own loader (in tunelet.js) throws on an answer that is not the file, where nothing can catch it.
  window.addEventListener("error", (e) => {
    if (/tunelet\.(data|wasm)/.test(String(e.message) + String(e.filename && e.error && e.error.stack)))
      cannotStart(e.message);
  });

  window.Module = {
    canvas: document.getElementById("canvas"),
    tuneletSound: sound,
    tuneletFlags: flags,
    // The program's own files are asked for by this build's names too.
    locateFile: (file) => stamped(file),
    onAbort: (what) => cannotStart(String(what)),
    preRun: [function () {
      marks.programStart = performance.now();  // the program and its first-frame data are in
      // The privacy region from the browser's language, as the desktop takes it from the locale.
      const lang = (navigator.language || "").replace("-", "_");
      if (/^[a-z]{2,3}_[A-Z]{2}$/.test(lang)) ENV.LANG = lang + ".UTF-8";
    }],
    onTuneletReady() {
      marks.firstFrame = performance.now();
      loading.remove();
      // What the first frame did not need comes after it: the mixer and the worklet, then the banks.
      sound.create();
      if (!flags.holdsamples) setTimeout(() => banks.fetchAll(), 0);
      registerAt = setTimeout(registerWorker, kRegisterAfterMs);
    },
    print: (t) => console.log(t),
    printErr: (t) => console.warn(t),
  };

  // A new build: the service worker's update is looked for at every load (and when the page is shown again after
  // a while away); a new build's worker fills its own cache first, then takes over when nothing sounds. A page that
  // loaded as the new build (the worker asks the network for index.html first) just lets it take over; an old
  // build's page, loaded offline or open since before, loads the new one at once if nothing sounds, else at the
  // next load.
  const updates = {
    registration: null,
    kShownAgainCheck: 60 * 60 * 1000, // a page shown again after this long looks for an update
    lastCheck: 0,
    // Nothing sounds, and no finger or key has pressed for a while: a reload now interrupts no one.
    kQuietFor: 10000,
    quiet() {
      if (!window.Module || !Module.calledRun) return true;
      return Module._tunelet_web_sounding() === 0 && performance.now() - lastPress > this.kQuietFor;
    },
    register() {
      if (!("serviceWorker" in navigator) || flags.nosw) return;
      navigator.serviceWorker.register("sw.js", { updateViaCache: "none" }).then((registration) => {
        this.registration = registration;
        registration.addEventListener("updatefound", () => this.watch(registration.installing));
        if (registration.waiting) this.offer(registration.waiting);
        this.check();
      }).catch((e) => console.warn("tunelet: no offline copy (" + e.message + ")"));
      // The new build has taken over: an old build's page reloads as the new one (never two builds' files).
      navigator.serviceWorker.addEventListener("controllerchange", () => {
        if (this.reloadOnChange) window.location.reload();
      });
      document.addEventListener("visibilitychange", () => {
        if (document.visibilityState === "visible" && performance.now() - this.lastCheck > this.kShownAgainCheck)
          this.check();
      });
    },
    check() {
      if (!this.registration) return;
      this.lastCheck = performance.now();
      this.registration.update().catch(() => { /* offline: next time */ });
    },
    watch(worker) {
      if (!worker) return;
      worker.addEventListener("statechange", () => { if (worker.state === "installed") this.offer(worker); });
    },
    // A worker of another build has filled its cache and waits: asked which build it is, it takes over at once if
    // it is this page's; if not, the page loads again as that build as soon as nothing sounds.
    offer(worker) {
      if (!navigator.serviceWorker.controller) return; // the first install takes over by itself
      const channel = new MessageChannel();
      channel.port1.onmessage = (e) => {
        const reload = e.data !== build;
        const take = () => {
          if (reload && !this.quiet()) return void setTimeout(take, 1000);
          this.reloadOnChange = reload;
          worker.postMessage({ takeOver: true });
        };
        take();
      };
      worker.postMessage({ build: true }, [channel.port2]);
    },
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
    build: build,
    cannotStart: () => cannotStart("tunelet.js did not come"),
  };

  // The offline copy: this build's cache, which the worker of this build fills and answers from. The page puts in
  // it what it has already had (each bank as it comes, the program's files from the browser's own cache: a name
  // with this build's stamp can only hold this build's file), so the worker fetches only what is left and a
  // visit does not bring each file down twice.
  const offline = {
    cache: () => ("caches" in window && !flags.nosw ? caches.open("tunelet-" + build) : Promise.resolve(null)),
    keep(url, response) {
      if (!build) return Promise.resolve();
      return this.cache().then((c) => c && c.match(url).then((hit) => hit || c.put(url, response)))
        .catch(() => { /* no room: the worker fetches it */ });
    },
    async keepProgram() {
      for (const f of ["page.js", "tunelet.js", "tunelet.wasm", "tunelet.data", "mixer.wasm", "sound-worklet.js"]) {
        const url = stamped(f);
        const response = await fetch(url, { cache: "force-cache" }).catch(() => null);
        if (response && response.ok) await this.keep(url, response);
      }
    },
  };

  // The worker is registered once the first visit's files have come (every bank, or a while after the first frame
  // if some cannot) and are in this build's cache.
  let registerAt = null;
  const registerWorker = () => {
    clearTimeout(registerAt);
    if (updates.asked || !("serviceWorker" in navigator) || flags.nosw) return;
    updates.asked = true;
    offline.keepProgram().finally(() => updates.register());
  };
  const kRegisterAfterMs = 15000;
})();
