// The resource store: typed loads by extension-less path, sharing while held, freeing afterwards.
#include "platform/resources.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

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

TEST_F(StoreTest, TemplatesAreFoundByPath) {
  auto t = std::make_shared<Template>("thing", nullptr);
  store.RegisterTemplate("templates/Thing", t);
  EXPECT_EQ(store.LoadTemplate("templates/Thing"), t);
  EXPECT_EQ(store.LoadTemplate("templates/Other"), nullptr);
}

}  // namespace
}  // namespace Quillmark::Platform
