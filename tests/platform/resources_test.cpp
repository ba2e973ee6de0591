// The resource store: typed loads by extension-less path, sharing while held, freeing afterwards.
#include "platform/resources.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <vector>

namespace Quillmark::Platform {
namespace {

class StoreTest : public ::testing::Test {
 protected:
  StoreTest() : root(std::filesystem::temp_directory_path() / ("tunelet-store-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(root / "Audio");
    std::filesystem::create_directories(root / "Sprites");
    std::filesystem::copy_file(std::filesystem::path(TUNELET_TEST_ASSETS) / "Audio/Instruments/pianoc.wav",
                               root / "Audio/note.wav");
    std::ofstream(root / "Sprites/key.png", std::ios::binary) << "\x89PNG\r\n\x1a\n";
    std::filesystem::copy_file(root / "Sprites/key.png", root / "Audio/picture.png");
    std::ofstream(root / "Sprites/drawn.svg") << "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>";
    store.SetRoot(root);
  }
  ~StoreTest() override { std::filesystem::remove_all(root); }
  std::filesystem::path root;
  ResourceStore store;
};

TEST_F(StoreTest, LoadsAreTyped) {
  EXPECT_NE(store.LoadAudioClip("Audio/note"), nullptr);
  EXPECT_EQ(store.LoadAudioClip("Audio/note")->name, "Audio/note") << "a clip is named by its resource path";
  EXPECT_EQ(store.LoadSprite("Audio/note"), nullptr);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(store.LoadAudioClip("Audio/picture"), nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "a picture is not a broken sound";
  ASSERT_NE(store.LoadSprite("Sprites/key"), nullptr);
  EXPECT_EQ(store.LoadSprite("Sprites/key")->path, "Sprites/key");
  ASSERT_NE(store.LoadSprite("Sprites/drawn"), nullptr) << "drawn art is a picture too";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(store.LoadAudioClip("Sprites/drawn"), nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "drawn art is not a broken sound";
}

TEST_F(StoreTest, AClipIsSharedWhileHeldAndFreedAfterwards) {
  auto first = store.LoadAudioClip("Audio/note");
  auto second = store.LoadAudioClip("Audio/note");
  EXPECT_EQ(first, second);
  EXPECT_EQ(store.LiveClipCount(), 1u);
  std::weak_ptr<const AudioClip> watch = first;
  first.reset();
  second.reset();
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(store.LiveClipCount(), 0u);
  EXPECT_NE(store.LoadAudioClip("Audio/note"), nullptr) << "and loads again when asked";
}

TEST_F(StoreTest, PathsThatLeaveTheRootAreRefused) {
  ::testing::internal::CaptureStderr();
  for (const char* bad : {"../outside", "/etc/passwd", "Audio/../../x", ""})
    EXPECT_EQ(store.LoadAudioClip(bad), nullptr);
  EXPECT_EQ(store.LoadSprite("../Sprites/key"), nullptr);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("not a resource path"), std::string::npos) << err;
}

// A mono 16-bit PCM WAV of silence with the given rate and length.
std::string Wav(uint32_t rate, uint32_t frames) {
  auto le = [](uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
  };
  const uint32_t data = frames * 2;
  return "RIFF" + le(36 + data, 4) + "WAVE" + "fmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(rate, 4) +
         le(rate * 2, 4) + le(2, 2) + le(16, 2) + "data" + le(data, 4) + std::string(data, '\0');
}

void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// Every refusal is one line naming the file and why; none of them may block, read a device or reach a decoder.
TEST_F(StoreTest, UnusableFilesAreRefusedWithOneLineEach) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    const char* reason;
  };
  const Case cases[] = {
      {"ogg", [](const auto& f) { WriteFile(f, "OggS" + std::string(200, '\1')); }, "not a WAV file"},
      {"flac", [](const auto& f) { WriteFile(f, "fLaC" + std::string(200, '\1')); }, "not a WAV file"},
      {"text", [](const auto& f) { WriteFile(f, "just some words, not a sound\n"); }, "not a WAV file"},
      // Opening a FIFO for reading waits for a writer unless asked not to: this would hang, not fail.
      {"fifo", [](const auto& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, "not a regular file: a FIFO"},
      {"device", [](const auto& f) { std::filesystem::create_symlink("/dev/zero", f); },
       "not a regular file: a character device"},
      {"folder", [](const auto& f) { std::filesystem::create_directory(f); }, "not a regular file: a directory"},
      {"too_long", [](const auto& f) { WriteFile(f, Wav(8000, 8000 * 21)); },
       "too long: 21 s (limit 20 s at 48000 Hz)"},
      {"rate_4k", [](const auto& f) { WriteFile(f, Wav(4000, 4000)); },
       "unsupported sample rate: 4000 Hz (limit 8000 to 192000 Hz)"},
      {"rate_384k", [](const auto& f) { WriteFile(f, Wav(384000, 3840)); },
       "unsupported sample rate: 384000 Hz (limit 8000 to 192000 Hz)"},
  };
  for (const Case& c : cases) {
    const std::filesystem::path file = root / "Audio" / (std::string(c.name) + ".wav");
    c.make(file);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(store.LoadAudioClip(std::string("Audio/") + c.name), nullptr) << c.name;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "tunelet: " + file.string() + ": " + c.reason + "\n");
  }
  // A good clip reached through a link still loads: links are judged by what they lead to.
  std::filesystem::create_symlink(root / "Audio/note.wav", root / "Audio/linked.wav");
  EXPECT_NE(store.LoadAudioClip("Audio/linked"), nullptr);
}

// Each tap on a key with a bad clip asks the store again; the store must not try (and report) again each time.
TEST_F(StoreTest, AFailedPathIsRememberedUntilTheAssetsChange) {
  const std::filesystem::path file = root / "Audio/bad.wav";
  WriteFile(file, "OggS" + std::string(200, '\1'));
  ::testing::internal::CaptureStderr();
  for (int tap = 0; tap < 10; ++tap) {
    EXPECT_EQ(store.LoadAudioClip("Audio/bad"), nullptr);
    // Mended after the first tap: had the store opened the file again, it would now load.
    if (tap == 0)
      std::filesystem::copy_file(root / "Audio/note.wav", file, std::filesystem::copy_options::overwrite_existing);
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "tunelet: " + file.string() + ": not a WAV file\n");
  store.ForgetFailures();
  EXPECT_NE(store.LoadAudioClip("Audio/bad"), nullptr) << "the assets changed: tried again";
}

// A page draws before its sounds have come: a key tapped early plays nothing, says nothing, and plays once the
// file is there; a broken file among the late ones is still reported, and once all have come a gap is a gap.
TEST_F(StoreTest, SoundsStillOnTheirWayAreNotFailures) {
  std::filesystem::create_directories(root / "Audio/late");
  store.ExpectLater("Audio/late/");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(store.LoadAudioClip("Audio/late/note"), nullptr);
  EXPECT_EQ(store.LoadAudioClip("Audio/late/note"), nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "not there yet is no trouble";
  std::filesystem::copy_file(root / "Audio/note.wav", root / "Audio/late/note.wav");
  EXPECT_NE(store.LoadAudioClip("Audio/late/note"), nullptr) << "the early miss was not remembered";

  const std::filesystem::path broken = root / "Audio/late/broken.wav";
  WriteFile(broken, "not a sound");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(store.LoadAudioClip("Audio/late/broken"), nullptr);
  EXPECT_EQ(store.LoadAudioClip("Audio/missing"), nullptr) << "only the awaited folder waits";
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "tunelet: " + broken.string() + ": not a WAV file\n" +
                                                          "tunelet: " + (root / "Audio/missing").string() +
                                                          ": no sound file here\n");

  store.ArrivedAll("Audio/late/");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(store.LoadAudioClip("Audio/late/gone"), nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "tunelet: " + (root / "Audio/late/gone").string() + ": no sound file here\n");
}

TEST_F(StoreTest, TemplatesAreFoundByPath) {
  auto t = std::make_shared<Template>("thing", nullptr);
  store.RegisterTemplate("templates/Thing", t);
  EXPECT_EQ(store.LoadTemplate("templates/Thing"), t);
  EXPECT_EQ(store.LoadTemplate("templates/Other"), nullptr);
}

}  // namespace
}  // namespace Quillmark::Platform
