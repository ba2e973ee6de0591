// The sound, on the browser's audio thread: the mixer's render side (mixer.wasm, built from the same code as the
// window's mix) renders every block here from the commands and clips the program posts (platform/web/
// worklet_sink.cpp), so nothing on the page's own thread can starve it. What finished goes back to the program,
// which then lets go of the voice and, once nothing plays it, of its clip here too.
//
// Messages in: {bytes} or processorOptions.module (the compiled module), {clip, frames, channels, data: Int16Array},
// {forget: clip}, {cmds: Float64Array} (kind, slot, generation, volume, clip, loop, steal; 7 numbers a command).
// Messages out: {finished: Uint32Array of slot and generation pairs, retired}, {firstSound: audio time},
// {quanta, underruns} now and then, {failed: why}.
const kPlay = 0, kSetVolume = 1, kStop = 2, kWords = 7;

class TuneletSound extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.mix = null; // the module's exports, once it runs
    this.clips = new Map(); // clip id -> [address, frames, channels]
    this.waiting = []; // messages that came before the module
    this.due = false; // sound was asked for and not yet rendered
    this.silent = true;
    this.quanta = 0;
    this.underruns = 0;
    this.port.onmessage = (e) => this.receive(e.data);
    const module = options.processorOptions && options.processorOptions.module;
    if (module) this.start(module);
  }

  start(module) {
    const imports = {
      wasi_snapshot_preview1: { proc_exit: () => { throw new Error("the mixer stopped"); } },
      env: { emscripten_notify_memory_growth: () => {} },
    };
    const run = (instance) => {
      const mix = instance.exports;
      if (mix._initialize) mix._initialize();
      if (!mix.wk_init()) throw new Error("no memory for the mixer");
      this.mix = mix;
      for (const m of this.waiting.splice(0)) this.receive(m);
    };
    const fail = (e) => this.port.postMessage({ failed: e.message });
    try {
      if (module instanceof WebAssembly.Module) run(new WebAssembly.Instance(module, imports));
      else WebAssembly.instantiate(module, imports).then((r) => run(r.instance)).catch(fail);
    } catch (e) {
      fail(e);
    }
  }

  receive(m) {
    if (m.bytes) return this.start(m.bytes);
    if (!this.mix) {
      this.waiting.push(m);
      if (m.cmds) this.due = true;
      return;
    }
    const mix = this.mix;
    if (m.data) {
      const at = mix.wk_alloc(m.data.byteLength);
      if (!at) return;
      new Int16Array(mix.memory.buffer, at, m.data.length).set(m.data);
      this.clips.set(m.clip, [at, m.frames, m.channels]);
    } else if (m.forget !== undefined) {
      const clip = this.clips.get(m.forget);
      if (clip) mix.wk_free(clip[0]);
      this.clips.delete(m.forget);
    } else if (m.cmds) {
      const c = m.cmds;
      for (let i = 0; i + kWords <= c.length; i += kWords) {
        const kind = c[i], slot = c[i + 1], gen = c[i + 2] >>> 0, volume = c[i + 3];
        if (kind === kPlay) {
          const clip = this.clips.get(c[i + 4]);
          if (clip) mix.wk_play(slot, gen, clip[0], clip[1], clip[2], volume, c[i + 5], c[i + 6]);
        } else if (kind === kSetVolume) {
          mix.wk_volume(slot, gen, volume);
        } else if (kind === kStop) {
          mix.wk_stop(slot, gen);
        }
      }
      this.due = true;
    }
  }

  process(inputs, outputs) {
    const left = outputs[0][0], right = outputs[0][1];
    const frames = left.length;
    ++this.quanta;
    if (!this.mix) {
      if (this.due) ++this.underruns;
    } else {
      const mix = this.mix;
      const at = mix.wk_render(frames) >> 2;
      // One view of the module's memory, made again only when that memory grows.
      if (this.heap === undefined || this.heap.buffer !== mix.memory.buffer) this.heap = new Float32Array(mix.memory.buffer);
      const heap = this.heap;
      let sounded = -1;
      for (let i = 0; i < frames; ++i) {
        const l = heap[at + 2 * i], r = heap[at + 2 * i + 1];
        left[i] = l;
        right[i] = r;
        if (sounded < 0 && (l !== 0 || r !== 0)) sounded = i;
      }
      if (sounded >= 0 && this.silent) this.port.postMessage({ firstSound: currentTime + sounded / sampleRate });
      this.silent = sounded < 0;
      this.due = false;
      const pairs = mix.wk_finished_count(), retired = mix.wk_retired();
      if (pairs > 0 || retired >= 0) {
        const finished = new Uint32Array(mix.memory.buffer, mix.wk_finished(), 2 * pairs).slice();
        mix.wk_reported();
        this.port.postMessage({ finished, retired }, [finished.buffer]);
      }
    }
    // About three times a second: what the page's hooks show.
    if (this.quanta % 128 === 0) this.port.postMessage({ quanta: this.quanta, underruns: this.underruns });
    return true;
  }
}

registerProcessor("tunelet-sound", TuneletSound);
