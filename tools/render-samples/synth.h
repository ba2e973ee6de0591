// One software synthesizer voicing the soundfont, rendering performances offline.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tunelet::samples {

struct Strike {
  int midi_key;
  double at_seconds;
};

// What is played for one clip: keys struck on one program, all lifted together, then the natural
// release is rendered until it has died away (or `max_release_seconds`, as a safety net).
struct Performance {
  int program;
  std::vector<Strike> strikes;
  double release_at_seconds;
  double max_release_seconds;
};

class Synth {
 public:
  Synth(const std::string& soundfont_path, int sample_rate);
  ~Synth();
  Synth(const Synth&) = delete;
  Synth& operator=(const Synth&) = delete;

  // Mono rendering of the performance, dry, from the first strike on.
  std::vector<float> perform(const Performance& performance);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tunelet::samples
