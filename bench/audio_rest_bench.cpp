// How the app's sound device should rest when nothing has sounded for a while: for each resting strategy, each
// buffer size and each audio driver, one child process (fresh start, own CPU account) reports
//   idle     CPU of the whole process (getrusage, user+sys) over each 10 s rest, as % of one core, and its
//            context switches per second (how often some thread woke); under the sound server, the
//            server's own CPU over the same rest
//   latency  press (timestamp on the main thread, right before the note is handed to the callback) -> first
//            non-zero sample handed out by the callback: presses during play (p50, p99) and the first press
//            after each rest (p50, max), 10 s and 3 s rests kept apart so they can be compared
// Strategies: keep the device running and render silence; SDL_PauseAudioDevice while resting; close the
// device and reopen it on the press (the note already flagged, so the first callback carries it); and close
// it and also quit SDL's audio subsystem, so nothing of SDL's audio is left while resting.
// Drivers: SDL's disk driver writing to /dev/null always, and with --pulse a private PulseAudio server with a
// null sink (scripts/pulse-null-sink; an already exported PULSE_SERVER is used as it is). The two drivers'
// cases run side by side, each driver's own cases one after another.
#include <SDL.h>
#include <sys/resource.h>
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
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1);
  return v[i];
}

struct Usage {
  double cpu = 0;       // seconds, user + system, all threads
  double switches = 0;  // voluntary + involuntary context switches, all threads
};

Usage SelfUsage() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return {static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
              static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6,
          static_cast<double>(u.ru_nvcsw + u.ru_nivcsw)};
}

// The sound server's CPU seconds (utime + stime from /proc), or NAN when there is no server to look at.
double ServerCpu() {
  const char* pid = std::getenv("TUNELET_PULSE_PID");
  if (!pid) return NAN;
  std::ifstream in(std::string("/proc/") + pid + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return NAN;
  std::istringstream fields(stat.substr(close + 2));
  std::string f;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i)
    if (i >= 14) ticks += std::atof(f.c_str());
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// ---- the child: one strategy, one buffer size, one driver ----

// The app's note, as the callback sees it: while `sounding`, every sample is non-zero. Each callback's time
// goes into a ring, so the main thread can see whether the buffers after the first one followed on time.
struct Note {
  std::atomic<bool> sounding{false};
  std::atomic<int64_t> heardNs{0};
  std::atomic<uint64_t> heardIndex{0};
  std::atomic<uint64_t> callbacks{0};
  std::atomic<uint64_t> silentBuffers{0};
  std::atomic<int64_t> ring[64] = {};
};

void SDLCALL Render(void* userdata, Uint8* stream, int len) {
  auto* note = static_cast<Note*>(userdata);
  const uint64_t index = note->callbacks.load(std::memory_order_relaxed);
  if (note->sounding.load(std::memory_order_acquire)) {
    auto* out = reinterpret_cast<float*>(stream);
    std::fill(out, out + len / static_cast<int>(sizeof(float)), 0.125f);
    int64_t none = 0;
    if (note->heardNs.compare_exchange_strong(none, NowNs())) note->heardIndex = index;
  } else {
    std::memset(stream, 0, static_cast<size_t>(len));
    note->silentBuffers.fetch_add(1, std::memory_order_release);
  }
  note->ring[index % 64].store(NowNs(), std::memory_order_relaxed);
  note->callbacks.store(index + 1, std::memory_order_release);
}

class Device {
 public:
  Device(Note* note, int frames) : note_(note), frames_(frames) {}
  bool Open() {
    SDL_AudioSpec want{}, have{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(frames_);
    want.callback = &Render;
    want.userdata = note_;
    id_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    return id_ != 0;
  }
  void Close() {
    SDL_CloseAudioDevice(id_);
    id_ = 0;
  }
  void Pause(bool on) { SDL_PauseAudioDevice(id_, on ? 1 : 0); }

 private:
  Note* note_;
  int frames_;
  SDL_AudioDeviceID id_ = 0;
};

int Fail(const char* what) {
  std::printf("error %s: %s\n", what, SDL_GetError());
  return 1;
}

int Case(const std::string& strategy, int frames, const std::string& driver, int rests10, int rests3,
         int pressesPerRest) {
  if (driver == "disk") {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    unsetenv("TUNELET_PULSE_PID");
  } else {
    setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
  }
  // What the sound server shows for the stream; nothing here changes how it is scheduled.
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Tunelet");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Tunelet sound");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_ROLE, "game");
  if (SDL_Init(0) != 0 || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return Fail("init");
  Note note;
  Device device(&note, frames);
  if (!device.Open()) return Fail("open");
  device.Pause(false);
  // Past the sound server's start-up (its first buffer can be followed by a long wait), into steady play.
  const auto warm = Clock::now() + 5s;
  std::this_thread::sleep_for(300ms);
  while (note.callbacks < 50 && Clock::now() < warm) std::this_thread::sleep_for(10ms);

  const double periodUs = frames * 1e6 / 48000;
  std::mt19937 random(std::random_device{}());
  std::uniform_real_distribution<double> phase(0, periodUs);
  auto atRandomPhase = [&] {
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(phase(random))));
  };
  // A press: the note is flagged for the callback, then whatever the strategy must do to wake the device.
  // After the first sounding buffer, the longest wait between the next kFollow callbacks: about one buffer
  // when the note goes on smoothly, far longer when the device stalls after its first buffer.
  constexpr uint64_t kFollow = 8;
  struct Heard {
    double ms = NAN, stallMs = NAN;
  };
  auto press = [&](auto&& wake) {
    note.heardNs = 0;
    const int64_t pressed = NowNs();
    note.sounding.store(true, std::memory_order_release);
    wake();
    const int64_t giveUp = pressed + 2'000'000'000;
    while (note.heardNs == 0 && NowNs() < giveUp) std::this_thread::sleep_for(100us);
    Heard h;
    if (note.heardNs != 0) {
      h.ms = static_cast<double>(note.heardNs - pressed) / 1e6;
      const uint64_t first = note.heardIndex;
      const int64_t giveUpFollow = NowNs() + 4'000'000'000;
      while (note.callbacks < first + kFollow + 1 && NowNs() < giveUpFollow) std::this_thread::sleep_for(200us);
      int64_t longest = 0;
      for (uint64_t i = first + 1; i <= first + kFollow && i < note.callbacks; ++i)
        longest = std::max(longest, note.ring[i % 64] - note.ring[(i - 1) % 64]);
      h.stallMs = note.callbacks >= first + kFollow + 1 ? static_cast<double>(longest) / 1e6 : 4000;
    }
    note.sounding.store(false, std::memory_order_release);
    // Back to silence before the next press, so its first non-zero sample is its own.
    const uint64_t silent = note.silentBuffers;
    const int64_t giveUpSilence = NowNs() + 4'000'000'000;
    while (note.silentBuffers == silent && NowNs() < giveUpSilence) std::this_thread::sleep_for(100us);
    return h;
  };

  std::vector<int> rests(static_cast<size_t>(rests10), 10);
  rests.insert(rests.end(), static_cast<size_t>(rests3), 3);
  std::shuffle(rests.begin(), rests.end(), random);
  for (const int seconds : rests) {
    for (int i = 0; i < pressesPerRest; ++i) {
      atRandomPhase();
      const Heard h = press([] {});
      std::printf("mid %.4f %.4f\n", h.ms, h.stallMs);
    }
    if (strategy == "pause") device.Pause(true);
    if (strategy == "close" || strategy == "quit") device.Close();
    if (strategy == "quit") SDL_QuitSubSystem(SDL_INIT_AUDIO);
    const Usage before = SelfUsage();
    const double serverBefore = ServerCpu();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const Usage after = SelfUsage();
    const double serverAfter = ServerCpu();
    atRandomPhase();
    bool reopened = true;
    const Heard h = press([&] {
      if (strategy == "pause") device.Pause(false);
      if (strategy == "quit") reopened = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
      if (strategy == "close" || strategy == "quit") {
        reopened = reopened && device.Open();
        device.Pause(false);
      }
    });
    if (!reopened) return Fail("reopen");
    std::printf("rest %d %.4f %.6f %.0f %.4f %.4f\n", seconds, h.ms, after.cpu - before.cpu,
                after.switches - before.switches, serverAfter - serverBefore, h.stallMs);
    std::fflush(stdout);
  }
  device.Close();
  SDL_Quit();
  return 0;
}

// The floor: a process that only sleeps.
int Bare(int seconds) {
  const Usage before = SelfUsage();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const Usage after = SelfUsage();
  std::printf("bare %.6f %.0f\n", after.cpu - before.cpu, after.switches - before.switches);
  return 0;
}

// ---- the parent ----

std::string RunChild(const std::vector<std::string>& args) {
  int fds[2];
  if (pipe(fds) != 0) return "error pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv("/proc/self/exe", argv.data());
    _exit(127);
  }
  close(fds[1]);
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return text;
}

struct Result {
  std::string error;
  std::vector<double> mid, midStall, rest10, rest3, restStall, cpu10, switches10, server10;
  size_t missed = 0;
};

// One figure of a child's line; "nan" (a figure the child could not take) reads as NAN, not as a stop.
double Next(std::istringstream& f) {
  std::string token;
  return f >> token ? std::strtod(token.c_str(), nullptr) : NAN;
}

Result Parse(const std::string& text) {
  Result r;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream f(line);
    std::string key;
    f >> key;
    if (key == "error") r.error = line.substr(6);
    if (key == "mid") {
      const double ms = Next(f), stall = Next(f);
      if (std::isnan(ms))
        ++r.missed;
      else
        r.mid.push_back(ms), r.midStall.push_back(stall);
    }
    if (key == "rest") {
      const int seconds = static_cast<int>(Next(f));
      const double ms = Next(f), cpu = Next(f), switches = Next(f), server = Next(f), stall = Next(f);
      if (std::isnan(ms))
        ++r.missed;
      else
        (seconds == 10 ? r.rest10 : r.rest3).push_back(ms), r.restStall.push_back(stall);
      if (seconds == 10) {
        r.cpu10.push_back(cpu / seconds * 100);
        r.switches10.push_back(switches / seconds);
        r.server10.push_back(server / seconds * 100);
      }
    }
  }
  return r;
}

// Starts the private server unless one is already named in the environment; returns its directory if started.
std::string StartPulse() {
  if (std::getenv("PULSE_SERVER")) return "";
  return tunelet_bench::StartPulse(TUNELET_PULSE_SCRIPT);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 8 && std::string(argv[1]) == "case")
    return Case(argv[2], std::atoi(argv[3]), argv[4], std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7]));
  if (argc >= 3 && std::string(argv[1]) == "bare") return Bare(std::atoi(argv[2]));

  bool pulse = false;
  int rests10 = 6, rests3 = 10, presses = 20;
  std::vector<std::string> strategies = {"keep", "pause", "close", "quit"};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--pulse")
      pulse = true;
    else if (a == "--rests10" && more)
      rests10 = std::atoi(argv[++i]);
    else if (a == "--rests3" && more)
      rests3 = std::atoi(argv[++i]);
    else if (a == "--presses" && more)
      presses = std::atoi(argv[++i]);
    else if (a == "--only" && more)
      strategies = {argv[++i]};
    else {
      std::fprintf(stderr,
                   "usage: %s [--pulse] [--rests10 N] [--rests3 N] [--presses N] [--only keep|pause|close|quit]\n",
                   argv[0]);
      return 2;
    }
  }
  std::string startedDir;
  if (pulse) {
    startedDir = StartPulse();
    if (!std::getenv("PULSE_SERVER")) {
      std::fprintf(stderr, "could not start the private sound server (%s)\n", TUNELET_PULSE_SCRIPT);
      return 1;
    }
  }
  std::vector<std::string> drivers = {"disk"};
  if (pulse) drivers.insert(drivers.begin(), "pulse");

  std::map<std::string, Result> results;
  std::string bare;
  std::vector<std::thread> groups;
  std::mutex lock;
  for (const std::string& driver : drivers)
    groups.emplace_back([&, driver] {
      if (driver == "disk") bare = RunChild({"audio_rest_bench", "bare", "10"});
      for (const char* frames : {"256", "512"})
        for (const std::string& s : strategies) {
          Result r = Parse(RunChild({"audio_rest_bench", "case", s, frames, driver, std::to_string(rests10),
                                     std::to_string(rests3), std::to_string(presses)}));
          std::lock_guard<std::mutex> guard(lock);
          results[driver + "/" + frames + "/" + s] = std::move(r);
        }
    });
  for (auto& g : groups) g.join();

  double bareCpu = NAN, bareSwitches = NAN;
  std::sscanf(bare.c_str(), "bare %lf %lf", &bareCpu, &bareSwitches);
  std::printf(
      "tunelet audio rest bench: 48 kHz float stereo, callback; per case %d rests of 10 s and %d of 3 s in random "
      "order,\n"
      "%d presses during play before each rest, each after a random 0..1 buffer sleep\n"
      "first  = press -> first non-zero sample handed out by the callback (goal: p99 <= 1 buffer + 2 ms)\n"
      "stall  = longest wait between the %d callbacks after that first one (about 1 buffer when the note goes on)\n"
      "idle   = process CPU (user+sys) during the 10 s rests, %% of one core, median (goal <= 0.2 %%); wakes = "
      "context\n"
      "         switches/s; server = the sound server's own CPU then; all figures in ms unless marked\n"
      "bare process, only sleeping 10 s: %.4f %% of a core, %.1f switches/s\n\n",
      rests10, rests3, presses, 8, bareCpu * 10, bareSwitches / 10);
  std::printf("%-5s %3s %-5s|%7s %6s %6s |%6s %6s %6s %4s |%6s %6s %6s %6s %6s %6s %3s | %-5s %-4s\n", "drv", "buf",
              "rest", "idle%", "wakes", "srv%", "p50", "p99", "stall", "n", "p50", "max", "10s50", "3s50", "stl50",
              "stlmax", "n", "first", "idle");
  std::printf("%-15s|%21s |%-27s |%-45s |\n", "", "resting", " presses during play", " first press after a rest");
  for (const std::string& driver : drivers)
    for (const char* frames : {"256", "512"})
      for (const std::string& s : strategies) {
        const Result& r = results[driver + "/" + frames + "/" + s];
        if (!r.error.empty()) {
          std::printf("%-5s %3s %-5s| failed: %s\n", driver.c_str(), frames, s.c_str(), r.error.c_str());
          continue;
        }
        std::vector<double> rest = r.rest10;
        rest.insert(rest.end(), r.rest3.begin(), r.rest3.end());
        const double goal = std::atof(frames) * 1000 / 48000 + 2;
        const double idle = Percentile(r.cpu10, 0.5), mid99 = Percentile(r.mid, 0.99),
                     restMax = Percentile(rest, 1);
        std::printf(
            "%-5s %3s %-5s|%7.3f %6.0f %6.2f |%6.2f %6.2f %6.1f %4zu |%6.2f %6.2f %6.2f %6.2f %6.1f %6.0f %3zu | "
            "%-5s %-4s%s\n",
            driver.c_str(), frames, s.c_str(), idle, Percentile(r.switches10, 0.5), Percentile(r.server10, 0.5),
            Percentile(r.mid, 0.5), mid99, Percentile(r.midStall, 1), r.mid.size(), Percentile(rest, 0.5), restMax,
            Percentile(r.rest10, 0.5), Percentile(r.rest3, 0.5), Percentile(r.restStall, 0.5),
            Percentile(r.restStall, 1), rest.size(), mid99 <= goal && restMax <= goal ? "met" : "MISS",
            idle <= 0.2 ? "met" : "MISS",
            r.missed ? (" (" + std::to_string(r.missed) + " presses never heard)").c_str() : "");
      }
  std::printf(
      "\nfirst column: play p99 and after-rest max both within %.2f ms (256) / %.2f ms (512); stall is not in it\n",
      256 * 1000.0 / 48000 + 2, 512 * 1000.0 / 48000 + 2);
  if (!startedDir.empty()) std::system((std::string(TUNELET_PULSE_SCRIPT) + " --stop " + startedDir).c_str());
  return 0;
}
