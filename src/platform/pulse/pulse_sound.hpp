// The user's sound server as a sound device, spoken to directly (libpulse; PipeWire serves the same protocol).
//
// It writes the mix itself, on the client library's own thread, at absolute positions in the stream, a little
// ahead of where the server reads (about 12 ms at the default block). Resting is quiet, not closing: the stream
// stays connected but corked, and the server is told it may let its own buffer grow, so neither side does any
// work to speak of. Waking writes the note where the stream stopped and uncorks it, which the server plays at
// once: the first note after any quiet is as prompt as a note in play. A stream opened anew instead waits behind
// whatever the server had already buffered for its sink, up to a second late.
#pragma once

#include <memory>

#include "platform/audio/mixer.hpp"
#include "platform/audio/sink_table.hpp"
#include "platform/audio/sound_device.hpp"

namespace Quillmark::Platform::Pulse {

// `bufferFrames` is the block the mix is written in while sound is due.
std::unique_ptr<SoundDevice> MakeSoundDevice(Mixer& mixer, int bufferFrames, RenderObserver observer = {});

}  // namespace Quillmark::Platform::Pulse
