// Sample banks: sixteen loads, each refilling all eight slots from its own resource paths.
#include "audio/instrument_notes.hpp"
#include "platform/headless/headless_host.hpp"

#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "support/tunelet_fixture.hpp"

namespace Quillmark::Tunelet::Testing {
namespace {

using Load = void (Audio::InstrumentNotes::*)();
// One instrument: the name labels the test, load is the member function to call, and prefix is the
// part of the resource path between the folder and the key's suffix.
struct BankCase {
  const char* name;
  Load load;
  const char* prefix;
};

class BankLoads : public TuneletTest, public ::testing::WithParamInterface<BankCase> {};

TEST_P(BankLoads, FillEverySlotFromTheInstrumentsPaths) {
  Audio::InstrumentNotes& bank = *refs.instrumentNotes;
  // PrefixOf finds the prefix from the member pointer alone, so it is checked before anything is
  // loaded.
  EXPECT_EQ(Audio::InstrumentNotes::PrefixOf(GetParam().load), GetParam().prefix);
  (bank.*GetParam().load)();
  // An assertion, not an expectation, because the loop below indexes all eight slots.
  ASSERT_EQ(bank.musicnote.size(), 8u);
  for (int slot = 0; slot < 8; ++slot) {
    ASSERT_NE(bank.musicnote[slot], nullptr) << slot;
    // Clip names carry no file extension: the piano's slot 1 is "Audio/Instruments/pianod", read
    // from pianod.wav.
    EXPECT_EQ(bank.musicnote[slot]->name,
              std::string("Audio/Instruments/") + GetParam().prefix + kKeyCases[slot].sampleSuffix);
  }
  // Has to be a copy, since the second load refills the same vector in place.
  const auto first = bank.musicnote;
  (bank.*GetParam().load)();
  EXPECT_EQ(bank.musicnote, first) << "the same load twice gives the same bank";
}

using N = Audio::InstrumentNotes;
// The prefix can't be worked out from the load's name: SteelDrum reads "drum", Saxophone "sax",
// Bell "bells" and Xylophone "xylo". The last argument turns the case's name into the test's
// suffix, which must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Instruments, BankLoads,
    ::testing::Values(BankCase{"SteelDrum", &N::LoadSteelDrum, "drum"}, BankCase{"Flute", &N::LoadFlute, "flute"},
                      BankCase{"ElectricGuitar", &N::LoadElectricGuitar, "eguitar"},
                      BankCase{"Piano", &N::LoadPiano, "piano"}, BankCase{"Saxophone", &N::LoadSaxophone, "sax"},
                      BankCase{"Organ", &N::LoadOrgan, "organ"}, BankCase{"Guitar", &N::LoadGuitar, "guitar"},
                      BankCase{"Clarinet", &N::LoadClarinet, "clarinet"},
                      BankCase{"Trombone", &N::LoadTrombone, "trombone"}, BankCase{"Bell", &N::LoadBell, "bells"},
                      BankCase{"Violin", &N::LoadViolin, "violin"}, BankCase{"Harp", &N::LoadHarp, "harp"},
                      BankCase{"Cello", &N::LoadCello, "cello"}, BankCase{"Banjo", &N::LoadBanjo, "banjo"},
                      BankCase{"Recorder", &N::LoadRecorder, "recorder"},
                      BankCase{"Xylophone", &N::LoadXylophone, "xylo"}),
    [](const auto& info) { return std::string(info.param.name); });

class BankTest : public TuneletTest {};

// The eight slots exist before any load, so code that indexes a key's slot meets a null clip, not
// a short vector.
TEST_F(BankTest, ANewBankHasEightEmptySlots) {
  auto& bank = scene().CreateObject("another").AddComponent<Audio::InstrumentNotes>();
  ASSERT_EQ(bank.musicnote.size(), 8u);
  for (const auto& slot : bank.musicnote) EXPECT_EQ(slot, nullptr);
}

// Two different banks are loaded in a row, so a clip that outlived its bank shows in the count:
// with the xylophone still held it would be 19, not 11.
TEST_F(BankTest, ALoadReplacesTheWholeBankAndFreesTheOldClips) {
  Audio::InstrumentNotes& bank = *refs.instrumentNotes;
  bank.LoadXylophone();
  bank.LoadPiano();
  // rfind with position 0 can only match at the very start, which makes this a prefix test.
  for (const auto& slot : bank.musicnote) EXPECT_EQ(slot->name.rfind("Audio/Instruments/piano", 0), 0u);
  // One bank and the three interface sounds: the xylophone's clips are gone from memory.
  EXPECT_EQ(host().resources().LiveClipCount(), 8u + 3u);
}

// Clips that come after the bank was chosen (the page fetches them after its first frame): the bank chosen
// before they came is filled by Reload, and no other.
TEST_F(BankTest, AReloadFillsTheChosenBankOnceItsClipsHaveCome) {
  // The process id keeps test processes running at the same time out of each other's folders.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("tunelet-late-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "Audio/Instruments");
  Platform::HeadlessHost headless(root, 1, kFrame);
  // Announced before any load asks for these paths, while the folder is still empty.
  headless.host().resources().ExpectLater("Audio/Instruments/");
  auto& bank = headless.host().scene().CreateObject("bank").AddComponent<Audio::InstrumentNotes>();
  EXPECT_EQ(bank.CurrentPrefix(), "");
  bank.Reload();  // nothing chosen yet: nothing to fill
  // Both loads find no files, yet the choice is remembered: the later one replaces the earlier,
  // and every slot stays null.
  bank.LoadPiano();
  bank.LoadCello();
  EXPECT_EQ(bank.CurrentPrefix(), "cello");
  EXPECT_TRUE(std::all_of(bank.musicnote.begin(), bank.musicnote.end(), [](const auto& c) { return !c; }));
  // Both banks' files arrive, sixteen in all, so a Reload that went back to the first choice would
  // succeed too and be caught by its clip names.
  for (const auto* prefix : {"piano", "cello"})
    for (const auto& note : kKeyCases) {
      const std::string name = std::string(prefix) + std::string(note.sampleSuffix) + ".wav";
      std::filesystem::copy_file(std::filesystem::path(TUNELET_TEST_ASSETS) / "Audio/Instruments" / name,
                                 root / "Audio/Instruments" / name);
    }
  bank.Reload();
  for (int slot = 0; slot < 8; ++slot) {
    ASSERT_NE(bank.musicnote[slot], nullptr) << slot;
    EXPECT_EQ(bank.musicnote[slot]->name, "Audio/Instruments/cello" + std::string(kKeyCases[slot].sampleSuffix));
  }
  std::filesystem::remove_all(root);
}

// A bank over hand-made assets: what the store does with files that are not usable sounds.
class BadSamples : public ::testing::Test {
 protected:
  // pianod.wav is the one good sample. copy_file throws if its target already exists, so the
  // folder has to start without one.
  BadSamples() : root(std::filesystem::temp_directory_path() / ("tunelet-bad-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(root / "Audio/Instruments");
    std::filesystem::copy_file(std::filesystem::path(TUNELET_TEST_ASSETS) / "Audio/Instruments/pianod.wav",
                               root / "Audio/Instruments/pianod.wav");
  }
  ~BadSamples() override { std::filesystem::remove_all(root); }
  // Binary mode writes the bytes unchanged. A string literal passed here ends at its first zero
  // byte, whereas pieces cut from the real WAV are std::string values and keep theirs.
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(root / "Audio/Instruments" / name, std::ios::binary) << bytes;
  }
  std::filesystem::path root;
};

TEST_F(BadSamples, LeaveTheirSlotSilentWithOneLineEachAndTheRestLoads) {
  std::string wav;
  {
    std::ifstream in(root / "Audio/Instruments/pianod.wav", std::ios::binary);
    wav.assign(std::istreambuf_iterator<char>(in), {});
  }
  Write("pianoc.wav", wav.substr(0, 30));  // truncated inside the header
  Write("pianoe.wav", "");                 // empty
  Write("pianof.wav", "this is not a sound at all, only text");
  Write("pianog.png", "\x89PNG\r\n\x1a\n not a sound either");  // a picture where a sound is asked for
  // The first 44 bytes are a plain WAV header, whose last four hold the data size in little-endian
  // order. ff ff ff 7f reads as 0x7fffffff, or 2147483647 bytes, while only the four of "tiny"
  // follow.
  std::string absurd = wav.substr(0, 44);
  absurd[40] = absurd[41] = absurd[42] = '\xff';
  absurd[43] = '\x7f';  // data chunk claims 2 GB
  Write("pianoa.wav", absurd + "tiny");
  // pianob and pianoc2 are simply missing.

  Platform::HeadlessHost headless(root, 1, kFrame);
  auto& bank = headless.host().scene().CreateObject("bank").AddComponent<Audio::InstrumentNotes>();
  ::testing::internal::CaptureStderr();
  // Capture starts after the host and bank are built, so the line count below covers the two loads
  // alone.
  bank.LoadPiano();
  bank.LoadPiano();  // the same files again: nothing new to say
  const std::string err = ::testing::internal::GetCapturedStderr();

  EXPECT_NE(bank.musicnote[1], nullptr) << "the good file still loads";
  // Slots run C, D, E, F, G, A, B, C2, so slot 1 is the good pianod.wav and the other seven stay
  // null, whether their file is broken, of another kind or absent.
  for (int slot : {0, 2, 3, 4, 5, 6, 7}) EXPECT_EQ(bank.musicnote[slot], nullptr) << slot;
  for (const char* name : {"pianoc.wav", "pianoe.wav", "pianof.wav", "pianoa.wav", "pianob", "pianoc2"})
    EXPECT_NE(err.find(name), std::string::npos) << name << " in:\n" << err;
  EXPECT_EQ(err.find("pianog"), std::string::npos) << "a picture is simply not a sound";
  // Six lines for seven silent slots: four unusable files and two absent ones, with none for the
  // picture. A store that reported again on the second load would give twelve.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 6) << err;
}

}  // namespace
}  // namespace Quillmark::Tunelet::Testing
