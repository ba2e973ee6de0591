// The song book: the 26 built-in tunes as note names, one element a step, and the tune chosen now. All of it is
// class-level, shared and living for the whole run; the creation step builds the tunes and never touches the
// current song, which refers to one of the book's own sequences, not to a copy.
#pragma once

#include <string>
#include <vector>

#include "platform/scene.hpp"

namespace Quillmark::Tunelet::Data {

class SongsData : public Platform::Component {
 public:
  using Song = std::vector<std::string>;

  static inline const Song* CurrentSong = nullptr;
  static inline Song allouette;
  static inline Song amazingGrace;
  static inline Song auldLangSyne;
  static inline Song awayInAManger;
  static inline Song brahmsLullaby;
  static inline Song dannyBoy;
  static inline Song frereJaques;
  static inline Song goingHome;
  static inline Song happyBirthday;
  static inline Song hushLittleBaby;
  static inline Song jingleBells;
  static inline Song joyToTheWorld;
  static inline Song londonBridge;
  static inline Song maryHadALittleLamb;
  static inline Song merryChristmas;
  static inline Song odeToJoy;
  static inline Song oHolyNight;
  static inline Song oHSuzanna;
  static inline Song oldMacdonald;
  static inline Song saintsGoMarchingIn;
  static inline Song scarboroughFair;
  static inline Song scotlandTheBrave;
  static inline Song silentNight;
  static inline Song twinkleStar;
  static inline Song yankeeDoodle;
  static inline Song youAreMySunshine;

  // Builds the 26 tunes afresh; a current song keeps pointing at its field, which holds the same notes again.
  void OnCreate() override;

  // The song field the current song is, or nullptr when none is chosen.
  static const char* CurrentSongName();

  // The one table of the 26 tunes, in book order: the order the song panel lays out its buttons and tests a choice.
  // Each tune's field and the field's name, its button's object name and title, the status text its choice writes,
  // whether that choice first asks for an interstitial, and its notes.
  struct Entry {
    Song* song;
    const char* name;
    const char* control;
    const char* title;  // short enough for one line of a button
    const char* statusText;
    bool interstitial;
    // The tune as the book writes it: note names separated by blanks, in groups of eight split by commas.
    const char* notes;
  };
  static const Entry kBook[26];
};

}  // namespace Quillmark::Tunelet::Data
