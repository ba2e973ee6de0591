// The sink table as the window uses it: the entries this build has, a sink named on purpose, the first device that
// opens when none is named, and a device sink kept, missing, when nothing opens. SDL's dummy driver stands in for
// a sound card and a server address with nothing behind it for an absent sound server.
#include "platform/audio/sink_table.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Quillmark::Platform;

// Environment variables set for one test and put back after it.
class Env {
 public:
  void Set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~Env() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        unsetenv(it->first.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

struct Opened {
  std::unique_ptr<AudioSink> sink;
  std::vector<std::string> lines;
};

Opened Open(Mixer& mixer, std::string_view wanted) {
  Opened o;
  SinkOptions options;
  options.mixer = &mixer;
  options.report = [&o](const std::string& line) { o.lines.push_back(line); };
  o.sink = OpenSoundOutput(wanted, options);
  return o;
}

TEST(SinkTable, ListsItsSinksDevicesFirst) {
  std::vector<std::string> names;
  for (const SinkEntry& e : SinkTable()) names.emplace_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"pulse", "sdl", "wav", "null"}));
  EXPECT_EQ(SinkNames(), "pulse, sdl, wav or null");
  EXPECT_EQ(FindSink("sdl")->kind, SinkEntry::Kind::Device);
  EXPECT_EQ(FindSink("null")->kind, SinkEntry::Kind::Clock);
  EXPECT_EQ(FindSink("alsa"), nullptr);
}

TEST(SinkTable, TakesTheFirstDeviceThatOpensAndKeepsOneMissingWhenNoneDoes) {
  Env env;
  env.Set("PULSE_SERVER", "unix:/nonexistent/tunelet-test/native");  // a sound server that is not there
  env.Set("PULSE_CLIENTCONFIG", "/dev/null");
  Mixer mixer;
  struct Case {
    const char* sdlDriver;  // SDL_AUDIODRIVER
    std::string_view wanted;
    std::string_view chosen;
    bool missing;  // no sound: a line says so and the sink tries again later
  };
  const Case cases[] = {
      // No server, and SDL asked for its driver for the server: nothing opens; SDL's kept, to try again.
      {"pulseaudio", "", "sdl", true},
      {"dummy", "", "sdl", false},  // SDL asked for a driver of its own: the server's stream steps aside
      {"dummy", "null", "null", false},
      {"dummy", "pulse", "pulse", true},  // named: only it, missing while the server is not there
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.wanted) + " with SDL_AUDIODRIVER=" + c.sdlDriver);
    Env local;
    local.Set("SDL_AUDIODRIVER", c.sdlDriver);
    const Opened o = Open(mixer, c.wanted);
    ASSERT_TRUE(o.sink);
    EXPECT_EQ(o.sink->name(), c.chosen);
    EXPECT_EQ(o.lines.size(), c.missing ? 1u : 0u);
    if (c.missing && !o.lines.empty()) {
      EXPECT_NE(o.lines[0].find("trying again at the next note"), std::string::npos);
    }
    if (auto* device = dynamic_cast<DeviceSink*>(o.sink.get())) {
      EXPECT_EQ(device->state(), c.missing ? DeviceSink::State::Missing : DeviceSink::State::Playing);
    }
  }
}

}  // namespace
