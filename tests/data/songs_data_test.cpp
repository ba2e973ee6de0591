// The song book: every tune's length and ends, the notes that repeat, and the current song as a reference.
#include "data/songs_data.hpp"

#include <algorithm>
#include <iterator>
#include <numeric>

#include "data/note_names.hpp"
#include "support/tunelet_fixture.hpp"

namespace Quillmark::Tunelet::Testing {
namespace {

using S = Data::SongsData;

// What one tune must look like: song is compared by address with the book's entry and field with
// its name, while length, first and last are checked against the notes.
struct TuneCase {
  const S::Song* song;
  const char* field;
  size_t length;
  const char* first;
  const char* last;
};
// Rows stand in the order of S::kBook, as the first test compares the two index by index. The
// lengths add up to the 1145 checked there, so a changed length changes that total too.
const TuneCase kTunes[26] = {
    {&S::allouette, "allouette", 38, "C", "C"},
    {&S::amazingGrace, "amazingGrace", 34, "G", "C"},
    {&S::auldLangSyne, "auldLangSyne", 59, "G", "C"},
    {&S::awayInAManger, "awayInAManger", 52, "G", "C"},
    {&S::brahmsLullaby, "brahmsLullaby", 27, "E", "C"},
    {&S::dannyBoy, "dannyBoy", 44, "B", "C"},
    {&S::frereJaques, "frereJaques", 32, "C", "C"},
    {&S::goingHome, "goingHome", 44, "E", "C"},
    {&S::happyBirthday, "happyBirthday", 25, "C", "F"},
    {&S::hushLittleBaby, "hushLittleBaby", 32, "G", "C"},
    {&S::jingleBells, "jingleBells", 51, "E", "C"},
    {&S::joyToTheWorld, "joyToTheWorld", 57, "C2", "C"},
    {&S::londonBridge, "londonBridge", 24, "G", "C"},
    {&S::maryHadALittleLamb, "maryHadALittleLamb", 26, "B", "G"},
    {&S::merryChristmas, "merryChristmas", 30, "C", "F"},
    {&S::odeToJoy, "odeToJoy", 62, "E", "C"},
    {&S::oHolyNight, "oHolyNight", 93, "E", "C"},
    {&S::oHSuzanna, "oHSuzanna", 55, "C", "C"},
    {&S::oldMacdonald, "oldMacdonald", 26, "G", "G"},
    {&S::saintsGoMarchingIn, "saintsGoMarchingIn", 33, "C", "C"},
    {&S::scarboroughFair, "scarboroughFair", 64, "D", "D"},
    {&S::scotlandTheBrave, "scotlandTheBrave", 55, "C", "C"},
    {&S::silentNight, "silentNight", 46, "G", "C"},
    {&S::twinkleStar, "twinkleStar", 42, "C", "C"},
    {&S::yankeeDoodle, "yankeeDoodle", 54, "C", "C"},
    {&S::youAreMySunshine, "youAreMySunshine", 40, "G", "C"},
};

// Element `from` onwards holds `count` copies of `note`, and the elements just outside the run differ.
void ExpectRun(const S::Song& song, size_t from, size_t count, const std::string& note) {
  // Stops here rather than index past the end. A failed ASSERT leaves only this helper; the
  // calling test goes on.
  ASSERT_LE(from + count, song.size());
  for (size_t i = from; i < from + count; ++i) EXPECT_EQ(song[i], note) << "element " << i;
  // A run at element 0 has no left neighbour, and from - 1 would wrap round in size_t.
  if (from > 0) {
    EXPECT_NE(song[from - 1], note) << "the run starts at " << from;
  }
  if (from + count < song.size()) {
    EXPECT_NE(song[from + count], note) << "the run ends before " << from + count;
  }
}

class SongBookTest : public TuneletTest {};

TEST_F(SongBookTest, EveryTuneHasItsLengthAndEndsInBookOrder) {
  // Must hold before the loop, which uses one index for both tables.
  ASSERT_EQ(std::size(S::kBook), std::size(kTunes));
  size_t total = 0;
  for (size_t i = 0; i < std::size(kTunes); ++i) {
    const TuneCase& t = kTunes[i];
    EXPECT_EQ(S::kBook[i].song, t.song) << t.field;
    EXPECT_STREQ(S::kBook[i].name, t.field);
    // Fatal on a mismatch, so front() and back() below are never called on an empty tune.
    ASSERT_EQ(t.song->size(), t.length) << t.field;
    EXPECT_EQ(t.song->front(), t.first) << t.field;
    EXPECT_EQ(t.song->back(), t.last) << t.field;
    total += t.song->size();
  }
  EXPECT_EQ(total, 1145u);
}

TEST_F(SongBookTest, TheLongestAndTheShortest) {
  // minmax_element yields the first of equal minima but the last of equal maxima. Neither matters
  // here, as 24 and 93 each occur once in the table.
  const auto [shortest, longest] =
      std::minmax_element(std::begin(kTunes), std::end(kTunes),
                          [](const auto& a, const auto& b) { return a.song->size() < b.song->size(); });
  EXPECT_STREQ(longest->field, "oHolyNight");
  EXPECT_EQ(S::oHolyNight.size(), 93u);
  EXPECT_STREQ(shortest->field, "londonBridge");
  EXPECT_EQ(S::londonBridge.size(), 24u);
}

TEST_F(SongBookTest, RepeatedNotesAreSeparateSteps) {
  // Elements 0 to 6 must be E and element 7 something else, so a merged or dropped repeat shows up
  // as a wrong run length.
  ExpectRun(S::jingleBells, 0, 7, "E");
  ExpectRun(S::hushLittleBaby, 6, 6, "D");
  ExpectRun(S::scotlandTheBrave, 7, 4, "C2");
}

TEST_F(SongBookTest, EveryNoteIsAKeyAndSixTunesReachTheUpperC) {
  std::vector<std::string> reachC2;
  for (const TuneCase& t : kTunes) {
    for (const std::string& note : *t.song) EXPECT_GE(KeyIndex(note), 0) << t.field << ": '" << note << "'";
    // Each tune is added at most once, in table order, so the expected list below has to follow
    // that order as well.
    if (std::find(t.song->begin(), t.song->end(), "C2") != t.song->end()) reachC2.push_back(t.field);
  }
  EXPECT_EQ(reachC2, (std::vector<std::string>{"goingHome", "happyBirthday", "joyToTheWorld", "oHolyNight",
                                               "scarboroughFair", "scotlandTheBrave"}));
  EXPECT_EQ(S::joyToTheWorld.front(), "C2");
}

TEST_F(SongBookTest, NoTuneIsCurrentUntilOneIsChosen) {
  // CurrentSong is static and the tests below leave it set, so this relies on its being null again
  // when the test starts.
  EXPECT_EQ(S::CurrentSong, nullptr);
  EXPECT_EQ(S::CurrentSongName(), nullptr);
}

TEST_F(SongBookTest, OnlyTheBooksOwnSequenceIsATune) {
  // A tune is recognised by its address, not its notes, so an equal sequence stored elsewhere has
  // no name.
  const S::Song copy = S::happyBirthday;
  S::CurrentSong = &copy;
  EXPECT_EQ(S::CurrentSongName(), nullptr) << "a copy with the same notes is not a tune of the book";
  // Also replaces the pointer to the local copy before that copy goes out of scope.
  S::CurrentSong = &S::happyBirthday;
  EXPECT_STREQ(S::CurrentSongName(), "happyBirthday");
}

TEST_F(SongBookTest, ASecondSongBookRebuildsTheTunesUnderTheCurrentSong) {
  S::CurrentSong = &S::odeToJoy;
  // Copied by value: a reference would see the rebuilt notes and compare them with themselves.
  const S::Song before = S::odeToJoy;
  // Adding the component fills the static tunes again while CurrentSong points at one of them. The
  // address and the notes must both survive, and appending would have left oHolyNight with 186
  // notes instead of 93.
  scene().CreateObject("secondBook").AddComponent<S>();
  EXPECT_EQ(S::CurrentSong, &S::odeToJoy);
  EXPECT_EQ(*S::CurrentSong, before);
  EXPECT_EQ(S::oHolyNight.size(), 93u) << "rebuilt, not appended to";
}

}  // namespace
}  // namespace Quillmark::Tunelet::Testing
