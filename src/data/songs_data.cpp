/*
 * Holds the song book as one constant table of text and expands it into the note sequences the
 * rest of the program reads. OnCreate walks kBook, passes each row's notes through Tune and
 * assigns the result to the static Song the row points to. Until that has run the songs are empty,
 * though their addresses are already valid. CurrentSong is one of those addresses, and
 * CurrentSongName finds its row by comparing pointers, so it works whether or not the tunes are
 * built.
 */
#include "data/songs_data.hpp"

#include <sstream>

namespace Quillmark::Tunelet::Data {

namespace {
// A tune written as the book writes it: note names separated by blanks, in groups of eight split by commas.
SongsData::Song Tune(const char* notes) {
  SongsData::Song song;
  std::istringstream in(notes);
  // Extraction skips any run of blanks and never yields an empty word, so back() below is valid.
  // Empty text gives an empty song.
  for (std::string note; in >> note;) {
    // The comma is only punctuation for the reader of the table and leaves no mark in the song: "A
    // A B, A G" gives the five elements A, A, B, A, G. It must touch the note before it, since a
    // comma standing alone would become an empty note.
    if (note.back() == ',') note.pop_back();
    // The moved-from string can be used again because the next extraction clears it first.
    song.push_back(std::move(note));
  }
  return song;
}
}  // namespace

// The row count must stay 26: a missing row would be zero-filled, and OnCreate would write through
// its null song pointer. Notes are stored as they stand, without a check, so they must be spelled
// as in kNotes. Where a tune spans several literals the compiler joins them with nothing between,
// so each piece but the last ends in a blank; without it "C" and "D" would fuse into "CD". The
// last group may be short: maryHadALittleLamb has three groups of eight and then two, 26 steps in
// all.
const SongsData::Entry SongsData::kBook[26] = {
    {&SongsData::allouette, "allouette", "ButtonAlouette", "Alouette", "Playing Alouette", false,
     "C D E E D C D E, C G C D E E D C, D E C C D E E D, C D E C G C D E, E D C D E C"},
    {&SongsData::amazingGrace, "amazingGrace", "ButtonAmazingGrace", "Amazing Grace", "Playing Amazing Grace",
     false, "G C E C E D C A, G G C E C E D G, E G G E C G A C, C A G G C E C E, D C"},
    {&SongsData::auldLangSyne, "auldLangSyne", "ButtonAuldLangSyne", "Auld Lang Syne", "Playing Auld Lang Syne",
     false,
     "G C C C E D C D, E D C C E G A A, G E E C D C D E, D C A A G C A G, E E C D C D A G, E E G A A G E E, C D C "
     "D E D C A, A G C"},
    {&SongsData::awayInAManger, "awayInAManger", "ButtonAwayInAManger", "Away In A Manger",
     "Playing Away In A Manger", true,
     "G C C D E C C E, F G G A F D E F, F G E E C E D A, C B G C C D E C, C E F G G A F D, E F F G E E C E, D A B "
     "C"},
    {&SongsData::brahmsLullaby, "brahmsLullaby", "ButtonBrahmsLullaby", "Brahms Lullaby", "Playing Brahms Lullaby",
     false, "E E G E E G E G, C B A A G D E F, D D E F D F B A, G B C"},
    {&SongsData::dannyBoy, "dannyBoy", "ButtonDannyBoy", "Danny Boy", "Playing Danny Boy", false,
     "B C D E D E A G, E D C A C E F G, A G E C E D B C, D E D E A G E D, C A B C D E F E, D C D C"},
    {&SongsData::frereJaques, "frereJaques", "ButtonFrereJacques", "Frere Jacques", "Playing Frere Jacques", false,
     "C D E C C D E C, E F G E F G G A, G F E C G A G F, E C C G C C G C"},
    {&SongsData::goingHome, "goingHome", "ButtonGoingHome", "Going Home", "Playing Going Home", false,
     "E G G E D C D E, G E D E G G E D, C D E D A C A C2, C2 B G A A C2 B G, A E G G E D C D, E D C C"},
    {&SongsData::happyBirthday, "happyBirthday", "ButtonHappyBirthday", "Happy Birthday", "Playing Happy Birthday",
     false, "C C D C F E C C, D C G F C C C2 A, F E D A A A F G, F"},
    {&SongsData::hushLittleBaby, "hushLittleBaby", "ButtonHushLittleBaby", "Hush Little Baby",
     "Playing Hush Little Baby", true, "G E E E F E D D, D D D D E D C C, G E E E F E D D, G D D D E D C C"},
    {&SongsData::jingleBells, "jingleBells", "ButtonJingleBells", "Jingle Bells", "PlayingJingle Bells", false,
     "E E E E E E E G, C D E F F F F F, E E E E E D D E, D G E E E E E E, E G C D E F F F, F F E E E E G G, F D C"},
    {&SongsData::joyToTheWorld, "joyToTheWorld", "ButtonJoyToTheWorld", "Joy To The World",
     "Playing Joy To The World", false,
     "C2 B A G F E D C, G A A B B C2 C2 C2, B A G G F E C2 C2, B A G G F E E E, E E E F G F E D, D D D E F E D C, "
     "C2 A G F E F E D, C"},
    {&SongsData::londonBridge, "londonBridge", "ButtonLondonBridge", "London Bridge",
     "Playing London Bridge Is Falling Down", false, "G A G F E F G D, E F E F G G A G, F E F G D G E C"},
    {&SongsData::maryHadALittleLamb, "maryHadALittleLamb", "ButtonMaryHadALittleLamb", "Mary's Lamb",
     "Playing Mary Had A Little Lamb", false, "B A G A B B B A, A A B D D B A G, A B B B G A A B, A G"},
    {&SongsData::merryChristmas, "merryChristmas", "ButtonMerryChristmas", "Merry Christmas",
     "Playing Merry Christmas", false, "C F F G F E D D, D G G A G F E E, E A A B A G F D, C C D G E F"},
    {&SongsData::odeToJoy, "odeToJoy", "ButtonOdeToJoy", "Ode To Joy", "Playing Ode To Joy", false,
     "E E F G G F E D, C C D E E D D E, E F G G F E D C, C D E D C C D D, E C D E F E C D, E F E D C D G E, E F G "
     "G F E D C, C D E D C C"},
    {&SongsData::oHolyNight, "oHolyNight", "ButtonOHolyNight", "O Holy Night", "Playing O Holy Night", true,
     "E E E G G A A F, A C2 G G E D C E, F G F D C E E E, G G A A F A C2 G, G E B G A B C2 B, E G G A D G A G, C2 "
     "E A G G G A D, G A G C2 E G C2 B, A B B D A A A C2, C2 C2 E D C B A G, G A G G C2 D G E, D C C D C"},
    {&SongsData::oHSuzanna, "oHSuzanna", "ButtonOhSuzanna", "Oh Suzanna", "Playing Oh Suzanna", false,
     "C D E G G A G E, C D E E D C D C, D E G G A G E C, D E E D D C F F, A A A G G E C D, C D E G G A G E, C D E "
     "E D D C"},
    {&SongsData::oldMacdonald, "oldMacdonald", "ButtonOldMacdonald", "Old Macdonald", "Playing Old Macdonald",
     false, "G G G D E E D B, B A A G D D G G, G D E E D B B A, A G"},
    {&SongsData::saintsGoMarchingIn, "saintsGoMarchingIn", "ButtonSaintsGoMarchingIn", "When The Saints",
     "Playing When The Saints Go Marching In", false,
     "C E F G C E F G, C E F G E C E D, E E D C C E G G, G F E F G E C D, C"},
    {&SongsData::scarboroughFair, "scarboroughFair", "ButtonScarboroughFair", "Scarborough Fair",
     "Playing Scarborough Fair", false,
     "D D A A E F E D, A C2 D C A B G A, D D C2 A A G F E, D A G F E D C D, D D A A E F E D, A C2 D C2 A B G A, D "
     "D C2 A A G F E, D A G F E D C D"},
    {&SongsData::scotlandTheBrave, "scotlandTheBrave", "ButtonScotlandTheBrave", "Scotland The Brave",
     "Playing Scotland The Brave", false,
     "C C D E C E G C2, C2 C2 C2 G E C F A, F E G E C D G G, G A G F E D C C, D E C E G C2 C2 C2, C2 G E C F A F "
     "E, G E C D C D C"},
    {&SongsData::silentNight, "silentNight", "ButtonSilentNight", "Silent Night", "Playing Silent Night", true,
     "G A G E G A G E, D D B C C G A A, C B A G A G E A, A C B A G A G E, D D F D B C E C, G E G F D C"},
    {&SongsData::twinkleStar, "twinkleStar", "ButtonTwinkleStar", "Twinkle Twinkle",
     "Playing Twinkle Twinkle Little Star", false,
     "C C G G A A G F, F E E D D C G G, F F E E D G G F, F E E D C C G G, A A G F F E E D, D C"},
    {&SongsData::yankeeDoodle, "yankeeDoodle", "ButtonYankeeDoodle", "Yankee Doodle", "Playing Yankee Doodle",
     false,
     "C C D E C E D C, C D E C B C C D, E F E D C B G A, B C C A B A G A, B C G A G F E G, A B A G A B C A, G C B "
     "D C C"},
    {&SongsData::youAreMySunshine, "youAreMySunshine", "ButtonYouAreMySunshine", "My Sunshine",
     "Playing You Are My Sunshine", false,
     "G C D E E E D E, C C C D E F A A, G F E E C D E F, A G F E C G C D, E E F F D D E C"},
};

void SongsData::OnCreate() {
  // Assignment replaces the old notes, so a second run does not double a tune. The Song objects
  // stay where they are, but references or iterators to their elements do not survive it.
  for (const Entry& e : kBook) *e.song = Tune(e.notes);
}

const char* SongsData::CurrentSongName() {
  // Compares addresses, not notes, so a copy of a tune is not recognised and gives nullptr, as
  // does a null CurrentSong, which matches no row. The result is the field's name and not the
  // title: with CurrentSong at frereJaques it is "frereJaques", not "Frere Jacques". It points to
  // a literal, so the caller may keep it and must not free it.
  for (const Entry& e : kBook)
    if (e.song == CurrentSong) return e.name;
  return nullptr;
}

}  // namespace Quillmark::Tunelet::Data
