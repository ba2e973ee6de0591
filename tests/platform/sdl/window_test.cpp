// The real window under a virtual X server, driven by xdotool, with SDL's disk audio driver standing in for the
// sound card: a click on C plays the piano's C, after the click, and the window shows the key pressed.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "xvfb.hpp"

namespace {

using Quillmark::Tunelet::Testing::Child;
using Quillmark::Tunelet::Testing::OnPath;
using Quillmark::Tunelet::Testing::StartXvfb;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kRate = 48000;
constexpr double kPianoC = 261.63;

std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

std::vector<float> ReadFloats(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

// The strongest frequency in [lo, hi] of a Hann-windowed mono stretch, to a hundredth of a hertz.
double StrongestFrequency(const std::vector<float>& stereo, size_t firstFrame, size_t frames, double lo,
                          double hi) {
  double best = 0, bestPower = -1;
  for (double f = lo; f <= hi; f += 0.01) {
    const double w = 2 * std::numbers::pi * f / kRate;
    double re = 0, im = 0;
    for (size_t i = 0; i < frames; ++i) {
      const size_t at = (firstFrame + i) * 2;
      const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / (frames - 1));
      const double s = hann * (stereo[at] + stereo[at + 1]);
      re += s * std::cos(w * static_cast<double>(i));
      im -= s * std::sin(w * static_cast<double>(i));
    }
    if (const double p = re * re + im * im; p > bestPower) {
      bestPower = p;
      best = f;
    }
  }
  return best;
}

TEST(Window, ClickingCPlaysThePianosCAfterTheClickAndShowsTheKeyPressed) {
  if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool (scripts/setup installs them)";
  const fs::path work = TUNELET_TEST_WORK;
  fs::remove_all(work);
  fs::create_directories(work);
  const fs::path audio = work / "audio.raw", shot = work / "window.png", pressed = work / "pressed.png";

  Child server;
  const int display = StartXvfb(server);
  ASSERT_GE(display, 0) << "Xvfb did not start";
  const std::string env = "DISPLAY=:" + std::to_string(display);

  Child app;
  app.pid = fork();
  if (app.pid == 0) {
    setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", audio.c_str(), 1);
    // Its pictures are kept in a folder of the test's own, not the user's.
    setenv("XDG_CACHE_HOME", (std::string(TUNELET_TEST_WORK) + "/cache").c_str(), 1);
    // No session bus: D-Bus would otherwise be autolaunched for this fresh X server, and libdbus keeps
    // allocations past SDL_Quit that the leak checker reports.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
    // Xvfb has no GPU: GL would be Mesa's software rasteriser, whose unloaded driver leaves allocations
    // behind; SDL's own software renderer, on a plain window surface, draws the same pixels without it.
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    // The disk driver starts its file afresh when the device opens again, so the device stays open here.
    execl(TUNELET_BIN, TUNELET_BIN, "--no-ads", "--audio-rest", "keep", "--snapshot-file", shot.c_str(),
          "--settings", (work / "settings").c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const std::string window = Shell(env + " timeout 20 xdotool search --sync --name '^Tunelet$' | head -n 1");
  ASSERT_FALSE(window.empty()) << "no Tunelet window appeared";
  const std::string id = window.substr(0, window.find('\n'));

  // Let the sound run for a while first, so "after the click" is a real distance into the audio.
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < until && (!fs::exists(audio) || fs::file_size(audio) < kRate * 8 / 2))
    std::this_thread::sleep_for(20ms);
  const size_t clickFrame = fs::file_size(audio) / 8;
  // The C key's centre at the default 1280 x 800 window.
  // Each step waits for what the one before must lead to, not for a guess of how long it takes.
  const auto waitFor = [](const auto& happened) {
    const auto giveUp = std::chrono::steady_clock::now() + 10s;
    while (!happened() && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(20ms);
    return happened();
  };
  // The first frame of sound at or after `from`, or 0 when there is none yet.
  const auto heardFrom = [&](size_t from) -> size_t {
    const std::vector<float> s = ReadFloats(audio);
    for (size_t i = from; i < s.size() / 2; ++i)
      if (std::abs(s[i * 2]) >= 1e-4f || std::abs(s[i * 2 + 1]) >= 1e-4f) return i;
    return 0;
  };
  Shell(env + " xdotool mousemove --window " + id + " 92 575 mousedown 1");
  ASSERT_TRUE(waitFor([&] { return heardFrom(clickFrame) > 0; })) << "the press was never heard";
  // A press that sounds bounces for a known fifth of a second; the picture compared is of the key held still.
  std::this_thread::sleep_for(300ms);
  Shell(env + " xdotool key --window " + id + " F12");
  const auto written = [&] {
    SDL_Surface* s = fs::exists(shot) ? IMG_Load(shot.c_str()) : nullptr;
    if (s) SDL_FreeSurface(s);
    return s != nullptr;
  };
  ASSERT_TRUE(waitFor(written)) << "no snapshot";
  Shell(env + " xdotool mouseup 1");
  // Enough of the note to find its pitch.
  EXPECT_TRUE(waitFor([&] { return fs::file_size(audio) / 8 >= heardFrom(clickFrame) + kRate; }));
  Shell(env + " xdotool key --window " + id + " Escape");
  EXPECT_EQ(app.WaitFor(5s), 0) << "the app did not quit on Escape";

  const std::vector<float> samples = ReadFloats(audio);
  size_t first = 0;
  while (first < samples.size() / 2 && std::abs(samples[first * 2]) < 1e-4f &&
         std::abs(samples[first * 2 + 1]) < 1e-4f)
    ++first;
  ASSERT_LT(first, samples.size() / 2) << "nothing was heard";
  EXPECT_GE(first, clickFrame) << "sound before the click";
  ASSERT_GE(samples.size() / 2, first + kRate / 2);
  const double f = StrongestFrequency(samples, first + kRate / 20, kRate * 2 / 5, 240, 285);
  EXPECT_NEAR(1200 * std::log2(f / kPianoC), 0, 10) << f << " Hz";

  // The window's picture while the button was held shows C pressed: it matches the offscreen picture of the
  // pressed key there, and not the one of the key at rest.
  const std::string script = (work / "pressed.tunelet").string();
  std::ofstream(script) << "frames 2\ndown noteC1\nwait 0.3\nscreenshot " << pressed.string()
                        << "\nup noteC1\nframes 1\nscreenshot " << (work / "rest.png").string() << "\n";
  ASSERT_EQ(std::system((std::string(TUNELET_BIN) +
                         " --headless --no-ads --assets " TUNELET_TEST_ASSETS " --script " + script)
                            .c_str()),
            0);
  auto load = [](const fs::path& p) {
    SDL_Surface* raw = IMG_Load(p.c_str());
    SDL_Surface* s = raw ? SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    if (raw) SDL_FreeSurface(raw);
    return std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>(s, &SDL_FreeSurface);
  };
  const auto seen = load(shot), down = load(pressed), rest = load(work / "rest.png");
  ASSERT_TRUE(seen && down && rest) << "a picture is missing: " << IMG_GetError();
  // Pixels of the C key that differ by more than rounding: the window's renderer may blend edges a shade apart.
  auto differing = [](const SDL_Surface& a, const SDL_Surface& b) {
    int n = 0;
    // The C key's picture at 1280 x 800 without ads (its rect is 21, 470, 146, 318).
    for (int y = 475; y < 785; ++y)
      for (int x = 25; x < 165; ++x) {
        const uint32_t p = static_cast<const uint32_t*>(a.pixels)[y * a.pitch / 4 + x];
        const uint32_t q = static_cast<const uint32_t*>(b.pixels)[y * b.pitch / 4 + x];
        for (int shift : {0, 8, 16})
          if (std::abs(static_cast<int>((p >> shift) & 0xff) - static_cast<int>((q >> shift) & 0xff)) > 24) {
            ++n;
            break;
          }
      }
    return n;
  };
  constexpr int kKeyArea = 140 * 310;
  EXPECT_LT(differing(*seen, *down), kKeyArea / 100);
  EXPECT_GT(differing(*seen, *rest), kKeyArea / 10);
}

// Without a size asked for and without a window manager to shrink it, the window opens within 90 % of a screen
// smaller than its default, at the layout's shape; asked for, a size is kept as it is.
TEST(Window, WithoutASizeItFitsASmallerScreen) {
  if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool (scripts/setup installs them)";
  // Beside, not inside, the other tests' folder, which they empty while this one may run.
  const fs::path work = fs::path(std::string(TUNELET_TEST_WORK) + "-fit");
  fs::remove_all(work);
  fs::create_directories(work);
  Child server;
  const int display = StartXvfb(server, "1024x768x24");
  ASSERT_GE(display, 0) << "Xvfb did not start";
  const std::string env = "DISPLAY=:" + std::to_string(display);
  const auto opened = [&](std::vector<std::string> args) {
    Child app;
    app.pid = fork();
    if (app.pid == 0) {
      setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      setenv("XDG_CACHE_HOME", (work / "cache").c_str(), 1);
      setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
      setenv("SDL_RENDER_DRIVER", "software", 1);
      setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
      args.insert(args.begin(), {TUNELET_BIN, "--no-ads", "--settings", (work / "settings").string()});
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(TUNELET_BIN, argv.data());
      _exit(127);
    }
    const std::string window = Shell(env + " timeout 20 xdotool search --sync --name '^Tunelet$' | head -n 1");
    std::string size;
    if (!window.empty())
      size = Shell(env + " xdotool getwindowgeometry " + window.substr(0, window.find('\n')) +
                   " | sed -n 's/.*Geometry: //p'");
    kill(app.pid, SIGTERM);
    app.WaitFor(5s);
    return size.substr(0, size.find('\n'));
  };
  EXPECT_EQ(opened({}), "921x576") << "90 % of 1024 wide, at 16:10";
  EXPECT_EQ(opened({"--size", "800x480"}), "800x480");
}

}  // namespace
