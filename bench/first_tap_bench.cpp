// The window's first tap after quiet, heard through a real sound server: each case runs the tunelet program in
// a virtual X server of its own, playing through a private PulseAudio server of its own with a null sink
// (scripts/pulse-null-sink), whose monitor is recorded from the start; key presses come through the X server's
// test extension, as a keyboard's would. Cases run side by side, each in its own process with its own servers.
//
//   play    taps with the sound awake (2.5 s apart, each after the last one's note has ended): the spread of
//           when they are heard, around their median
//   first   the first tap after 8 s, 40 s and 120 s of quiet: heard how much later than the median tap in play
//           (goal: p99 within 10 ms); "late" counts those heard only after the key was let go (150 ms)
//   rest    the app's and the sound server's CPU over 10 s, from 10 s into a quiet (goal: at most 0.5 % of one
//           core together); from /proc/PID/schedstat, in nanoseconds
//
// Times on the recording are sample positions of the monitor, which plays what the sink plays, in order and to
// the sample; a tap's time is the moment the key event was flushed to the X server. The figures are differences
// between nearby taps of one run, so the constant delays of the recording and of the X server drop out, and so
// does the null sink's clock running fast of the wall's.
//
//   tunelet_bench_first_tap [--rests 8x12,40x4,120x2] [--case NAME ...]
// Cases: "pulse" (the default: the sound server's stream, resting quietly), "sdl-close" (SDL's audio, closed at
// rest: what the app did before), "sdl-keep" (SDL's audio kept playing silence), "pulse-close".
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kRate = 48000;
constexpr double kHoldSeconds = 0.15;
constexpr double kPlayGap = 2.5;      // between taps in play: the last note (a 1.5 s fade) has ended by then
constexpr double kNoteSeconds = 1.8;  // a tap's note, press to silence
constexpr float kThreshold = 1e-3f;   // -60 dBFS: where a note is said to start
constexpr int kQuietFrames = kRate * 3 / 10;  // an onset follows at least this much silence

double Now() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }
void Sleep(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// CPU nanoseconds of a process so far (all its threads), or NaN.
double CpuNs(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  double ns = NAN;
  in >> ns;
  // schedstat is the main thread's; the other threads are summed from the task list.
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  if (FILE* p = popen(("cat " + tasks + "/*/schedstat 2>/dev/null").c_str(), "r")) {
    double sum = 0, v = 0, a = 0, b = 0;
    int n = 0;
    while (std::fscanf(p, "%lf %lf %lf", &v, &a, &b) == 3) {
      sum += v;
      ++n;
    }
    pclose(p);
    if (n > 0) ns = sum;
  }
  return ns;
}

// The monitor of the private server's null sink, read as it plays: onsets (sample positions where sound starts
// after silence) are found on the fly, so a long run keeps nothing else.
class Recorder {
 public:
  bool Start() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      execlp("parec", "parec", "--device=tunelet_null.monitor", "--format=float32le", "--rate=48000",
             "--channels=2", "--raw", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    fd_ = fds[0];
    reader_ = std::thread([this] { Read(); });
    return true;
  }
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    if (reader_.joinable()) reader_.join();
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  ~Recorder() { Stop(); }
  int64_t frames() const { return frames_.load(); }
  std::vector<int64_t> onsets() const { return onsets_; }  // after Stop
  // The first onset's position, from any thread while recording; -1 before one.
  int64_t firstOnset() const { return first_.load(); }

 private:
  void Read() {
    std::vector<float> buf(8192);
    size_t carry = 0;
    for (;;) {
      const ssize_t n = read(fd_, reinterpret_cast<char*>(buf.data()) + carry, buf.size() * sizeof(float) - carry);
      if (n <= 0) break;
      const size_t bytes = carry + static_cast<size_t>(n);
      const size_t whole = bytes / 8;
      for (size_t f = 0; f < whole; ++f) {
        const float v = std::max(std::fabs(buf[2 * f]), std::fabs(buf[2 * f + 1]));
        if (v > kThreshold) {
          if (quiet_ >= kQuietFrames) {
            onsets_.push_back(frames_.load() + static_cast<int64_t>(f));
            if (first_.load() < 0) first_.store(onsets_.back());
          }
          quiet_ = 0;
        } else {
          ++quiet_;
        }
      }
      frames_ += static_cast<int64_t>(whole);
      carry = bytes - whole * 8;
      std::memmove(buf.data(), reinterpret_cast<char*>(buf.data()) + whole * 8, carry);
    }
  }
  pid_t pid_ = -1;
  int fd_ = -1;
  std::thread reader_;
  std::atomic<int64_t> frames_{0};
  std::atomic<int64_t> first_{-1};
  int64_t quiet_ = kQuietFrames;
  std::vector<int64_t> onsets_;
};

// Key presses through the X server's test extension, on the display the case's window is on.
class Keys {
 public:
  bool Open() {
    display_ = XOpenDisplay(nullptr);
    if (!display_) return false;
    int a, b, c, d;
    if (!XTestQueryExtension(display_, &a, &b, &c, &d)) return false;
    key_ = XKeysymToKeycode(display_, XK_a);
    // Keys go to the window under the pointer (no window manager): the middle of the screen, where it opens.
    const Screen* s = DefaultScreenOfDisplay(display_);
    XTestFakeMotionEvent(display_, -1, s->width / 2, s->height / 2, 0);
    XFlush(display_);
    return true;
  }
  ~Keys() {
    if (display_) XCloseDisplay(display_);
  }
  // The moment the press left for the X server.
  double Down() {
    XTestFakeKeyEvent(display_, key_, True, 0);
    XFlush(display_);
    return Now();
  }
  void Up() {
    XTestFakeKeyEvent(display_, key_, False, 0);
    XFlush(display_);
  }

 private:
  Display* display_ = nullptr;
  unsigned key_ = 0;
};

struct Tap {
  double at = 0;
  int rest = 0;  // seconds of quiet before it; 0: a tap in play
};

pid_t StartApp(const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

std::vector<std::pair<int, int>> ParseRests(const std::string& list) {
  std::vector<std::pair<int, int>> rests;
  std::stringstream in(list);
  std::string item;
  while (std::getline(in, item, ',')) {
    int seconds = 0, count = 0;
    if (std::sscanf(item.c_str(), "%dx%d", &seconds, &count) == 2) rests.emplace_back(seconds, count);
  }
  return rests;
}

std::vector<std::string> AppArgs(const std::string& name, const std::string& scratch) {
  std::vector<std::string> args = {TUNELET_PROGRAM, "--size",     "800x500",
                                   "--no-ads",      "--settings", scratch + "/settings"};
  if (name == "pulse") args.insert(args.end(), {"--audio-sink", "pulse"});
  if (name == "pulse-close") args.insert(args.end(), {"--audio-sink", "pulse", "--audio-rest", "close"});
  if (name == "sdl-close") args.insert(args.end(), {"--audio-sink", "sdl", "--audio-rest", "close"});
  if (name == "sdl-keep") args.insert(args.end(), {"--audio-sink", "sdl", "--audio-rest", "keep"});
  return args;
}

// ---- one case, in a process of its own ----

// A virtual X server and a private sound server of the case's own, stopped with it.
struct Stage {
  tunelet_bench::ScratchDir scratch;
  std::string dir = (scratch / "").string();
  pid_t xvfb = -1;
  std::string pulseDir;
  pid_t server = -1;
  std::string error;

  Stage() {
    setenv("XDG_CACHE_HOME", dir.c_str(), 1);
    unsetenv("SDL_AUDIODRIVER");
    xvfb = tunelet_bench::StartXvfb("1000x700x24");
    if (xvfb < 0) error = "no Xvfb";
    pulseDir = tunelet_bench::StartPulse(TUNELET_PULSE_SCRIPT);
    const char* pid = std::getenv("TUNELET_PULSE_PID");
    if (pulseDir.empty() || !pid) error = "no private sound server";
    server = pid ? static_cast<pid_t>(std::atoi(pid)) : -1;
  }
  ~Stage() {
    if (!pulseDir.empty()) std::system((std::string(TUNELET_PULSE_SCRIPT) + " --stop " + pulseDir).c_str());
    if (xvfb > 0) {
      kill(xvfb, SIGTERM);
      waitpid(xvfb, nullptr, 0);
    }
  }
  // The server killed outright, as a crash would; then started again on the same socket.
  void KillServer() { kill(server, SIGKILL); }
  bool RestartServer() {
    if (tunelet_bench::StartPulse((std::string(TUNELET_PULSE_SCRIPT) + " --again " + pulseDir).c_str()).empty())
      return false;
    const char* pid = std::getenv("TUNELET_PULSE_PID");
    server = pid ? static_cast<pid_t>(std::atoi(pid)) : -1;
    return server > 0;
  }
};

// Seconds until `pid` has exited (reaped), or NaN past `limit`.
double WaitExit(pid_t pid, double limit) {
  const double from = Now();
  while (Now() - from < limit) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return Now() - from;
    Sleep(0.001);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return NAN;
}

void StopApp(pid_t app) {
  kill(app, SIGTERM);
  WaitExit(app, 5);
}

// First taps: every tap heard on the monitor's recording, measured against taps in play beside it.
int First(const std::string& name, const std::string& restSpec) {
  Stage stage;
  if (!stage.error.empty()) return std::printf("error %s\n", stage.error.c_str()), 1;
  Recorder recorder;
  recorder.Start();
  Sleep(0.5);
  const pid_t app = StartApp(AppArgs(name, stage.dir));
  Keys keys;
  Sleep(3);
  if (!keys.Open()) return std::printf("error no XTest\n"), 1;

  std::vector<Tap> taps;
  const auto tap = [&](int rest) {
    taps.push_back({keys.Down(), rest});
    Sleep(kHoldSeconds);
    keys.Up();
  };
  std::vector<int> rests;
  for (const auto& [seconds, count] : ParseRests(restSpec)) rests.insert(rests.end(), count, seconds);
  // Long and short rests mixed, the same order every run.
  std::shuffle(rests.begin(), rests.end(), std::mt19937(7));
  for (const int rest : rests) {
    for (int i = 0; i < 3; ++i) {
      tap(0);
      Sleep(kPlayGap - kHoldSeconds);
    }
    // Quiet counts from the end of the last note.
    Sleep(kNoteSeconds - kPlayGap + kHoldSeconds + rest);
    tap(rest);
    Sleep(kPlayGap - kHoldSeconds);
  }
  for (int i = 0; i < 3; ++i) {
    tap(0);
    Sleep(kPlayGap - kHoldSeconds);
  }
  Sleep(1);
  StopApp(app);
  recorder.Stop();

  const std::vector<int64_t> onsets = recorder.onsets();
  // Every tap sounded once when the onsets and taps agree in number; they then follow one to one.
  if (onsets.size() != taps.size()) {
    std::printf("error %zu notes heard for %zu taps\n", onsets.size(), taps.size());
    return 1;
  }
  // The null sink's sample clock runs a little fast of the wall's, by an amount that changes with its buffer
  // (hundreds of parts per million): so every tap is measured against taps in play right beside it. A tap after
  // quiet: against the line through the next three taps in play, carried back to it. A tap in play: against
  // the line through the taps in play on either side of it.
  std::vector<double> raw;
  for (size_t i = 0; i < taps.size(); ++i) raw.push_back(static_cast<double>(onsets[i]) / kRate - taps[i].at);
  const auto line = [&](size_t a, size_t b, double at) {
    const double slope = (raw[b] - raw[a]) / (taps[b].at - taps[a].at);
    return raw[a] + slope * (at - taps[a].at);
  };
  for (size_t i = 1; i + 3 < taps.size(); ++i) {
    if (taps[i].rest > 0) {
      if (taps[i + 1].rest != 0 || taps[i + 3].rest != 0) continue;
      std::printf("tap %d %.4f\n", taps[i].rest, (raw[i] - line(i + 1, i + 3, taps[i].at)) * 1000);
    } else if (taps[i - 1].rest == 0 && taps[i + 1].rest == 0 && i >= 2) {
      // The very first note is the app's start, left out.
      std::printf("tap 0 %.4f\n", (raw[i] - line(i - 1, i + 1, taps[i].at)) * 1000);
    }
  }
  return 0;
}

// The rest's cost, with nothing recording (a recorder on the monitor is work for the server too): the app's and
// the server's CPU over 10 s from 10 s into a quiet, three times; and the server alone, with no client at all.
int Rest(const std::string& name) {
  Stage stage;
  if (!stage.error.empty()) return std::printf("error %s\n", stage.error.c_str()), 1;
  Sleep(1);
  {
    const double s0 = CpuNs(stage.server), t0 = Now();
    Sleep(10);
    std::printf("alone %.4f\n", (CpuNs(stage.server) - s0) / ((Now() - t0) * 1e9) * 100);
  }
  const pid_t app = StartApp(AppArgs(name, stage.dir));
  Keys keys;
  Sleep(3);
  if (!keys.Open()) return std::printf("error no XTest\n"), 1;
  for (int i = 0; i < 3; ++i) {
    keys.Down();
    Sleep(kHoldSeconds);
    keys.Up();
    Sleep(kNoteSeconds + 10);
    const double a0 = CpuNs(app), s0 = CpuNs(stage.server), t0 = Now();
    Sleep(10);
    const double a1 = CpuNs(app), s1 = CpuNs(stage.server), t1 = Now();
    std::printf("cpu %.4f %.4f\n", (a1 - a0) / ((t1 - t0) * 1e9) * 100, (s1 - s0) / ((t1 - t0) * 1e9) * 100);
  }
  StopApp(app);
  return 0;
}

// SIGTERM at any moment: just after start, while the first frame is made, in play, while a key is held, at rest.
int Quit(const std::string& name) {
  Stage stage;
  if (!stage.error.empty()) return std::printf("error %s\n", stage.error.c_str()), 1;
  struct Moment {
    const char* what;
    double after;  // seconds after start
    bool tap, hold;
  };
  const Moment moments[] = {{"start", 0.02, false, false},
                            {"start", 0.1, false, false},
                            {"start", 0.3, false, false},
                            {"start", 1, false, false},
                            {"play", 3, true, false},
                            {"held", 3, true, true},
                            {"rest", 3 + kNoteSeconds + 5, true, false}};
  for (const Moment& m : moments) {
    for (int i = 0; i < 3; ++i) {
      const pid_t app = StartApp(AppArgs(name, stage.dir));
      Keys keys;
      const double started = Now();
      if (m.tap) {
        Sleep(2.5);
        if (!keys.Open()) return std::printf("error no XTest\n"), 1;
        keys.Down();
        if (!m.hold) {
          Sleep(kHoldSeconds);
          keys.Up();
        }
      }
      Sleep(std::max(0.0, m.after - (Now() - started)));
      kill(app, SIGTERM);
      std::printf("quit %s %.4f\n", m.what, WaitExit(app, 10) * 1000);
      if (m.hold) keys.Up();
    }
  }
  return 0;
}

// The server killed while the app plays, and started again: taps every 0.2 s from then on, and the time from the
// server's return to the first sound on its monitor. The app must still be running, with no key left down.
int Return(const std::string& name) {
  Stage stage;
  if (!stage.error.empty()) return std::printf("error %s\n", stage.error.c_str()), 1;
  const pid_t app = StartApp(AppArgs(name, stage.dir));
  Keys keys;
  Sleep(3);
  if (!keys.Open()) return std::printf("error no XTest\n"), 1;
  const auto tap = [&] {
    keys.Down();
    Sleep(0.1);
    keys.Up();
  };
  for (int round = 0; round < 3; ++round) {
    tap();
    Sleep(1);
    stage.KillServer();
    Sleep(0.3);
    tap();             // no server: the app plays on, silently
    Sleep(3 + round);  // long enough for that note to have ended: what is heard next is a new tap's
    if (!stage.RestartServer()) return std::printf("error the server did not start again\n"), 1;
    const double back = Now();
    Recorder recorder;
    recorder.Start();
    const double recording = Now();
    while (Now() - back < 5 && recorder.firstOnset() < 0) {
      tap();
      Sleep(0.1);
    }
    const int64_t heard = recorder.firstOnset();
    recorder.Stop();
    // The recording starts a moment after the server's return; its first sound is that far into it.
    std::printf("return %.4f\n", heard < 0 ? NAN : (recording - back + static_cast<double>(heard) / kRate) * 1000);
    Sleep(2);
  }
  const bool alive = waitpid(app, nullptr, WNOHANG) == 0;
  std::printf("alive %d\n", alive ? 1 : 0);
  StopApp(app);
  return 0;
}
}  // namespace

namespace {

struct Figures {
  std::string error;
  std::map<std::string, std::vector<double>> values;  // by key and, for taps, rest: "tap 8"
};

Figures Parse(const std::string& text) {
  Figures f;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string key;
    in >> key;
    if (key == "error") f.error = line.substr(6);
    if (key == "tap" || key == "quit") {
      std::string sub;
      double v = NAN;
      in >> sub >> v;
      f.values[key + " " + sub].push_back(v);
    } else if (key == "cpu") {
      double a = NAN, s = NAN;
      in >> a >> s;
      f.values["cpu app"].push_back(a);
      f.values["cpu server"].push_back(s);
      f.values["cpu sum"].push_back(a + s);
    } else if (key == "alone" || key == "return" || key == "alive") {
      double v = NAN;
      in >> v;
      f.values[key].push_back(v);
    }
  }
  return f;
}

double P(const std::vector<double>& v, double p) { return tunelet_bench::Percentile(v, p); }

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::string(argv[1]) == "case") {
    const std::string section = argv[2], name = argv[3];
    if (section == "first" && argc >= 5) return First(name, argv[4]);
    if (section == "rest") return Rest(name);
    if (section == "quit") return Quit(name);
    if (section == "return") return Return(name);
    return 2;
  }
  std::string rests = "8x12,40x4,120x2";
  std::vector<std::string> cases, sections;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--rests" && i + 1 < argc)
      rests = argv[++i];
    else if (a == "--case" && i + 1 < argc)
      cases.push_back(argv[++i]);
    else if (a == "first" || a == "rest" || a == "quit" || a == "return")
      sections.push_back(a);
    else
      return std::fprintf(stderr,
                          "usage: %s [first] [rest] [quit] [return] [--rests 8x12,40x4,120x2] "
                          "[--case pulse|pulse-close|sdl-close|sdl-keep]...\n",
                          argv[0]),
             2;
  }
  if (cases.empty()) cases = {"pulse", "sdl-close", "sdl-keep"};
  if (sections.empty()) sections = {"first", "rest", "quit", "return"};
  std::printf(
      "tunelet first-tap bench: the tunelet window in an X server of its own, playing through a private PulseAudio "
      "server of its own (null sink); keys through XTest. Cases run side by side, each with its own servers.\n");
  for (const std::string& section : sections) {
    std::vector<std::vector<std::string>> children;
    for (const auto& c : cases) children.push_back({"case", section, c, rests});
    const auto out = tunelet_bench::RunChildren(children);
    std::vector<Figures> figures;
    for (const auto& o : out) figures.push_back(Parse(o.text));
    const auto failed = [&](size_t c) {
      if (figures[c].error.empty()) return false;
      std::printf("%-12s | failed: %s\n", cases[c].c_str(), figures[c].error.c_str());
      return true;
    };
    if (section == "first") {
      std::vector<int> kinds;
      for (const auto& [seconds, count] : ParseRests(rests))
        if (std::find(kinds.begin(), kinds.end(), seconds) == kinds.end()) kinds.push_back(seconds);
      std::printf(
          "\nfirst: heard on the monitor's recording (rests %s). play: taps in play against the taps either side "
          "(p50 of |d|, p99 of d); first N s: the first tap after N s of quiet, ms later than the taps in play "
          "after it (goal: p99 <= 10); late: heard only after the key was let go (%.0f ms)\n",
          rests.c_str(), kHoldSeconds * 1000);
      std::printf("%-12s | %6s %6s |", "case", "play50", "play99");
      for (int r : kinds) std::printf(" first %3d s p50 p99 max (n)  |", r);
      std::printf(" %4s\n", "late");
      for (size_t c = 0; c < cases.size(); ++c) {
        if (failed(c)) continue;
        auto& v = figures[c].values;
        std::vector<double> spread;
        for (double d : v["tap 0"]) spread.push_back(std::fabs(d));
        std::printf("%-12s | %6.1f %6.1f |", cases[c].c_str(), P(spread, 0.5), P(v["tap 0"], 0.99));
        int late = 0;
        for (int r : kinds) {
          const auto& t = v["tap " + std::to_string(r)];
          for (double d : t) late += d > kHoldSeconds * 1000;
          std::printf(" %8.1f %6.1f %6.1f (%2zu) |", P(t, 0.5), P(t, 0.99), P(t, 1), t.size());
        }
        std::printf(" %4d\n", late);
      }
    } else if (section == "rest") {
      std::printf(
          "\nrest: CPU %% of one core over 10 s from 10 s into a quiet, nothing recording, median of 3 (goal: app "
          "+ "
          "server <= 0.5); alone: the same server with no client\n");
      std::printf("%-12s | %7s %7s %7s | %7s\n", "case", "app", "server", "sum", "alone");
      for (size_t c = 0; c < cases.size(); ++c) {
        if (failed(c)) continue;
        auto& v = figures[c].values;
        std::printf("%-12s | %7.3f %7.3f %7.3f | %7.3f\n", cases[c].c_str(), P(v["cpu app"], 0.5),
                    P(v["cpu server"], 0.5), P(v["cpu sum"], 0.5), P(v["alone"], 0.5));
      }
    } else if (section == "quit") {
      std::printf("\nquit: SIGTERM to exit, ms, worst of 3 at each moment (goal: <= 100)\n");
      std::printf("%-12s | %8s %8s %8s %8s | %8s %8s %8s\n", "case", "0.02 s", "0.1 s", "0.3 s", "1 s", "play",
                  "held", "rest");
      for (size_t c = 0; c < cases.size(); ++c) {
        if (failed(c)) continue;
        auto& v = figures[c].values;
        // The four start moments come in order, three each.
        const auto& start = v["quit start"];
        std::printf("%-12s |", cases[c].c_str());
        for (size_t k = 0; k < 4; ++k) {
          std::vector<double> three(start.begin() + static_cast<long>(std::min(start.size(), 3 * k)),
                                    start.begin() + static_cast<long>(std::min(start.size(), 3 * k + 3)));
          std::printf(" %8.1f", P(three, 1));
        }
        std::printf(" | %8.1f %8.1f %8.1f\n", P(v["quit play"], 1), P(v["quit held"], 1), P(v["quit rest"], 1));
      }
    } else if (section == "return") {
      std::printf(
          "\nreturn: the server killed in play and started again 3 to 5 s later; ms from its return to the first "
          "tap heard (taps every 0.2 s; goal: <= 1000), three times; alive: the app ran on\n");
      std::printf("%-12s | %8s %8s %8s | %5s\n", "case", "first", "second", "third", "alive");
      for (size_t c = 0; c < cases.size(); ++c) {
        if (failed(c)) continue;
        auto& v = figures[c].values;
        std::printf("%-12s |", cases[c].c_str());
        for (size_t k = 0; k < 3; ++k) std::printf(" %8.0f", k < v["return"].size() ? v["return"][k] : NAN);
        std::printf(" | %5s\n", !v["alive"].empty() && v["alive"][0] == 1 ? "yes" : "NO");
      }
    }
  }
  return 0;
}
