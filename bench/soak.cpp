// A long session on the headless host, on the fixed-step clock with no sleeping: a child's play for N simulated
// hours (default 8) of random key presses with up to five fingers, slides, mouse clicks and the home row, with
// instrument and mode switches, Random Play and tunes chosen and played in Learn A Tune, and the full-screen ad
// closed with the back key whenever it comes (it takes every touch and key while it is up). It prints the resident
// set every simulated 30 minutes, and at the end, once every finger is lifted and the last note has had time to
// fade, the voices left and the wall time.
//
// Goals: the resident set flat after the first simulated hour (within 1 MB), and no voice left at the end. The
// exit status is 1 when either is missed.
//
//   tunelet_soak [--hours H] [--seed N] [--report-minutes M] [--heap-defaults]
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "automation/fields.hpp"
#include "bench_support.hpp"
#include "cli/runner.hpp"
#include "data/note_names.hpp"
#include "platform/audio/clip.hpp"
#include "platform/ui.hpp"

namespace {

using namespace Quillmark;
using Tunelet::Cli::Command;
using Tunelet::Cli::CommandKind;

constexpr double kStep = 1.0 / 60;

// Bytes the heap has handed out and not had back, in KiB: beside the resident set, it tells a leak (both grow)
// from a new high-water mark of the heap (only the resident set grows, as freed pages stay in the heap).
long HeapInUseKb() {
#if defined(__GLIBC__)
  return static_cast<long>(mallinfo2().uordblks / 1024);
#else
  return -1;
#endif
}
constexpr int kFingers = 5;

const char* const kKeys[] = {"noteC1", "noteD", "noteE", "noteF", "noteG", "noteA", "noteB", "noteC2"};
const char* const kHomeRow[] = {"a", "s", "d", "f", "g", "h", "j", "k"};
const char* const kInstruments[] = {"pianoBtn",     "fluteBtn", "steeldrumBtn", "electricguitarBtn",
                                    "saxophoneBtn", "organBtn", "guitarBtn",    "clarinetBtn",
                                    "tromboneBtn",  "bellBtn",  "violinBtn",    "harpBtn",
                                    "celloBtn",     "banjoBtn", "recorderBtn",  "xylophoneBtn"};
const char* const kModes[] = {"freestyleBtn", "randomplayBtn", "songplayBtn"};

struct Options {
  double hours = 8;
  uint64_t seed = 1;
  double reportMinutes = 30;
  bool heapDefaults = false;  // leave the allocator's defaults, to compare
};

std::optional<Options> ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--heap-defaults") {
      o.heapDefaults = true;
      continue;
    }
    if (i + 1 >= argc) return std::nullopt;
    const char* value = argv[++i];
    char* end = nullptr;
    if (arg == "--hours")
      o.hours = std::strtod(value, &end);
    else if (arg == "--seed")
      o.seed = std::strtoull(value, &end, 10);
    else if (arg == "--report-minutes")
      o.reportMinutes = std::strtod(value, &end);
    else
      return std::nullopt;
    if (end == value || *end != '\0') return std::nullopt;
  }
  if (!(o.hours > 0 && o.hours <= 1000) || !(o.reportMinutes > 0)) return std::nullopt;
  return o;
}

class Session {
 public:
  Session(uint64_t seed, std::ostream& out, std::ostream& err)
      : runner_(RunOptionsFor(seed), out, err), random_(seed ^ 0x5eedULL) {}

  Tunelet::Cli::Runner& runner() { return runner_; }
  double now() { return runner_.headless().host().clock().time; }

  // Plays until the simulated clock reaches `until` seconds.
  void PlayUntil(double until) {
    while (now() < until && !runner_.quit()) {
      // The next thing the child does, but never later than a held finger's lift.
      double gap = Pick(0.05, 1.2);
      if (Chance(0.02)) gap = Pick(5, 120);  // a pause: the scene rests, random play goes on by itself
      double at = std::min(now() + gap, until);
      for (const Finger& f : fingers_)
        if (f.down) at = std::min(at, f.liftAt);
      Frames(static_cast<int64_t>((at - now()) / kStep) + 1);
      LiftDue();
      if (now() < until) Act();
    }
  }

  // Every finger up, back to Freestyle (which ends random play and any tune), and time for the notes to fade.
  void Settle() {
    for (int id = 0; id < kFingers; ++id)
      if (fingers_[id].down) Lift(id);
    if (runner_.headless().ads().interstitialShown) {
      Run(Cmd(CommandKind::Back));
      Frames(1);
    }
    Run(Cmd(CommandKind::Click, {"freestyleBtn"}));
    Frames(static_cast<int64_t>(20 / kStep));
  }

  int64_t sceneVoices() const {
    const Platform::Object* c = runner_.refs().notesContainer.get();
    return c ? static_cast<int64_t>(c->ChildCount()) : -1;
  }
  int mixerVoices() { return runner_.headless().host().mixer().PlayingCount(); }
  size_t liveClips() { return runner_.headless().host().resources().LiveClipCount(); }
  // The headless host keeps a record of every service call, which the product does not: it is tallied here and
  // emptied at each report, so that it does not grow with the session.
  size_t TallyCalls() {
    Platform::CallLog& log = runner_.headless().calls();
    const size_t n = log.records().size();
    for (const Platform::CallRecord& c : log.records()) ++calls_[c.service + "." + c.call];
    log.Clear();
    return n;
  }
  const std::map<std::string, int64_t>& calls() const { return calls_; }

  struct Counts {
    int64_t touches = 0, slides = 0, clicks = 0, keys = 0, instruments = 0, modes = 0, tunes = 0, litKeys = 0,
            adsClosed = 0;
  };
  const Counts& counts() const { return counts_; }

 private:
  struct Finger {
    bool down = false;
    double liftAt = 0;
  };

  static Tunelet::Cli::RunOptions RunOptionsFor(uint64_t seed) {
    Tunelet::Cli::RunOptions o;
    o.assets = TUNELET_BENCH_ASSETS;
    o.seed = seed;
    o.frameSeconds = kStep;
    return o;
  }

  double Pick(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random_); }
  bool Chance(double p) { return std::bernoulli_distribution(p)(random_); }
  template <size_t N>
  const char* Any(const char* const (&names)[N]) {
    return names[std::uniform_int_distribution<size_t>(0, N - 1)(random_)];
  }

  static Command Cmd(CommandKind kind, std::vector<std::string> args = {}, int64_t number = 0) {
    Command c;
    c.kind = kind;
    c.args = std::move(args);
    c.number = number;
    return c;
  }
  void Run(const Command& c) {
    if (runner_.RunCommand("soak", c) != Tunelet::Cli::kExitOk) {
      std::fprintf(stderr, "soak: %s failed\n", Tunelet::Cli::CommandName(c.kind));
      std::exit(2);
    }
  }
  void Frames(int64_t n) { Run(Cmd(CommandKind::Frames, {}, n)); }

  void Lift(int id) {
    Run(Cmd(CommandKind::Lift, {}, id + 1));
    fingers_[id].down = false;
  }
  void LiftDue() {
    for (int id = 0; id < kFingers; ++id)
      if (fingers_[id].down && fingers_[id].liftAt <= now()) Lift(id);
  }

  bool InSongPlay() {
    return Tunelet::Automation::ReadField(runner_.refs(), "gameMode").value_or("") == "SongPlay";
  }

  // The key Learn A Tune lights for the next note, if one is lit.
  const char* LitKey() {
    for (const char* key : kKeys) {
      const Platform::Object* o = runner_.headless().host().scene().Find(key);
      const auto* image = o ? o->GetComponent<Platform::Image>() : nullptr;
      if (image && image->sprite && image->sprite->name.rfind("spNoteHilite", 0) == 0) return key;
    }
    return nullptr;
  }

  void Act() {
    // The full-screen ad takes every touch and key while it is up: the child's next act is to close it.
    if (runner_.headless().ads().interstitialShown) {
      Run(Cmd(CommandKind::Back));
      ++counts_.adsClosed;
      return;
    }
    const double r = Pick(0, 1);
    if (r < 0.55) {
      // A finger: a new press, or one already down sliding to another key.
      const int id = std::uniform_int_distribution<int>(0, kFingers - 1)(random_);
      const char* key = Any(kKeys);
      if (const char* lit = InSongPlay() ? LitKey() : nullptr; lit && Chance(0.7)) {
        key = lit;
        ++counts_.litKeys;
      }
      ++(fingers_[id].down ? counts_.slides : counts_.touches);
      Run(Cmd(CommandKind::Touch, {key}, id + 1));
      fingers_[id] = {true, now() + Pick(0.05, 2.5)};
    } else if (r < 0.67) {
      Run(Cmd(CommandKind::Click, {Any(kKeys)}));
      ++counts_.clicks;
    } else if (r < 0.79) {
      Run(Cmd(CommandKind::Key, {Any(kHomeRow)}));
      ++counts_.keys;
    } else if (r < 0.88) {
      Run(Cmd(CommandKind::Click, {Any(kInstruments)}));
      ++counts_.instruments;
    } else if (r < 0.93) {
      Run(Cmd(CommandKind::Click, {Any(kModes)}));
      ++counts_.modes;
    } else if (InSongPlay()) {
      static const std::vector<std::string> tunes = TuneButtons();
      Run(Cmd(CommandKind::Click, {tunes[std::uniform_int_distribution<size_t>(0, tunes.size() - 1)(random_)]}));
      ++counts_.tunes;
    }
  }

  std::vector<std::string> TuneButtons() {
    std::vector<std::string> names;
    runner_.headless().host().scene().ForEachObject([&](Platform::Object& o, int) {
      if (o.name().rfind("Button", 0) == 0) names.push_back(o.name());
    });
    if (names.empty()) {
      std::fprintf(stderr, "soak: the scene has no tune buttons\n");
      std::exit(2);
    }
    return names;
  }

  Tunelet::Cli::Runner runner_;
  std::mt19937_64 random_;
  std::array<Finger, kFingers> fingers_{};
  Counts counts_;
  std::map<std::string, int64_t> calls_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = ParseOptions(argc, argv);
  if (!options) {
    std::fprintf(stderr,
                 "usage: tunelet_soak [--hours H (default 8)] [--seed N] [--report-minutes M (30)] "
                 "[--heap-defaults]\n");
    return 2;
  }
  // As the program does where it starts, unless asked to compare with the allocator's own defaults.
  if (!options->heapDefaults) Platform::KeepFreedClipPagesInTheHeap();
  const auto wallStart = std::chrono::steady_clock::now();
  const auto wall = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  };

  std::ostringstream out, err;
  Session session(options->seed, out, err);
  std::printf("soak: %.2f simulated hours at %.2f ms a frame, seed %llu\n", options->hours, kStep * 1000,
              static_cast<unsigned long long>(options->seed));
  std::printf("%8s %9s %9s %8s %7s %6s %7s %7s\n", "sim_min", "rss_kb", "d_rss_kb", "heap_kb", "voices", "clips",
              "calls", "wall_s");
  const long startKb = tunelet_bench::ResidentKb();
  long flatFrom = -1, lowest = 0, highest = 0;
  const double total = options->hours * 3600, every = options->reportMinutes * 60;
  for (double t = 0;; t += every) {
    if (t > 0) session.PlayUntil(std::min(t, total));
    const double minutes = std::min(t, total) / 60;
    const long rss = tunelet_bench::ResidentKb();
    std::printf("%8.0f %9ld %9ld %8ld %7lld %6zu %7zu %7.1f\n", minutes, rss, rss - startKb, HeapInUseKb(),
                static_cast<long long>(session.sceneVoices()), session.liveClips(), session.TallyCalls(), wall());
    std::fflush(stdout);
    if (minutes >= 60 || (total < 3600 && t >= total)) {
      if (flatFrom < 0) flatFrom = lowest = highest = rss;
      lowest = std::min(lowest, rss);
      highest = std::max(highest, rss);
    }
    if (t >= total || session.runner().quit()) break;
  }
  session.Settle();
  const int64_t voices = session.sceneVoices();
  const int mixing = session.mixerVoices();
  const auto& c = session.counts();
  std::printf(
      "actions: %lld touches, %lld slides, %lld clicks, %lld keys, %lld instruments, %lld modes, %lld tunes, "
      "%lld lit keys pressed, %lld full-screen ads closed\n",
      static_cast<long long>(c.touches), static_cast<long long>(c.slides), static_cast<long long>(c.clicks),
      static_cast<long long>(c.keys), static_cast<long long>(c.instruments), static_cast<long long>(c.modes),
      static_cast<long long>(c.tunes), static_cast<long long>(c.litKeys), static_cast<long long>(c.adsClosed));
  std::printf("service calls:");
  for (const auto& [call, n] : session.calls()) std::printf(" %s %lld", call.c_str(), static_cast<long long>(n));
  std::printf("\n");
  const long spread = highest - lowest;
  std::printf("rss after the first hour: %ld..%ld KiB (spread %ld KiB, goal <= 1024)\n", lowest, highest, spread);
  std::printf("voices at the end: %lld in the scene, %d in the mixer (goal 0); clips alive %zu\n",
              static_cast<long long>(voices), mixing, session.liveClips());
  std::printf("wall time: %.1f s for %.2f simulated hours (%.0fx real time)\n", wall(), options->hours,
              total / wall());
  const bool ok = spread <= 1024 && voices == 0 && mixing == 0;
  std::printf("%s\n", ok ? "soak: ok" : "soak: MISSED a goal");
  return ok ? 0 : 1;
}
