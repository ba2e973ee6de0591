// The sound's last step, on the browser's audio thread: plays the blocks the program mixed, and asks for the next
// ones while fewer than bufferFrames are queued, so the program is asked exactly as fast as the sound plays.
class TuneletSound extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.bufferFrames = options.processorOptions.bufferFrames;
    this.blocks = [];
    this.offset = 0; // frames of blocks[0] already played
    this.queued = 0;
    this.asked = 0; // frames asked for and not yet here
    this.silent = true;
    this.port.onmessage = (e) => {
      const block = e.data.block;
      this.asked -= block.length / 2;
      this.blocks.push(block);
      this.queued += block.length / 2;
    };
  }

  process(inputs, outputs) {
    const left = outputs[0][0], right = outputs[0][1];
    const frames = left.length;
    let i = 0, sounded = -1;
    while (i < frames && this.blocks.length) {
      const block = this.blocks[0];
      const n = Math.min(frames - i, block.length / 2 - this.offset);
      for (let k = 0; k < n; ++k) {
        const l = block[2 * (this.offset + k)], r = block[2 * (this.offset + k) + 1];
        left[i + k] = l;
        right[i + k] = r;
        if (sounded < 0 && (l !== 0 || r !== 0)) sounded = i + k;
      }
      i += n;
      this.offset += n;
      this.queued -= n;
      if (this.offset * 2 >= block.length) { this.blocks.shift(); this.offset = 0; }
    }
    for (; i < frames; ++i) left[i] = right[i] = 0; // an underrun plays silence
    if (sounded >= 0 && this.silent) this.port.postMessage({ firstSound: currentTime + sounded / sampleRate });
    this.silent = sounded < 0;
    const want = this.bufferFrames - this.queued - this.asked;
    if (want >= frames) {
      this.asked += want;
      this.port.postMessage({ want: want });
    }
    return true;
  }
}

registerProcessor("tunelet-sound", TuneletSound);
