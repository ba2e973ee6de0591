// The sample bank: the eight clips of the selected instrument, one per key in note-name order. Sixteen load
// operations refill the whole bank from the resource store; a missing or wrongly typed sample leaves its slot
// empty.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/audio/clip.hpp"
#include "platform/scene.hpp"

namespace Quillmark::Tunelet::Audio {

class InstrumentNotes : public Platform::Component {
 public:
  // Where every bank's samples lie, as a resource path prefix.
  static constexpr const char* kFolder = "Audio/Instruments/";
  // Eight slots by key index; a slot may be empty. The clips belong to the resource store.
  std::vector<std::shared_ptr<const Platform::AudioClip>> musicnote;

  void OnCreate() override;

  void LoadSteelDrum();
  void LoadFlute();
  void LoadElectricGuitar();
  void LoadPiano();
  void LoadSaxophone();
  void LoadOrgan();
  void LoadGuitar();
  void LoadClarinet();
  void LoadTrombone();
  void LoadBell();
  void LoadViolin();
  void LoadHarp();
  void LoadCello();
  void LoadBanjo();
  void LoadRecorder();
  void LoadXylophone();

  // The one table of sample banks, in the order the loads are declared: each load and the prefix of its clips'
  // paths, kFolder + prefix + the note's sample suffix. Panels name a bank by its load.
  using LoadOp = void (InstrumentNotes::*)();
  struct Bank {
    LoadOp load;
    std::string_view prefix;
  };
  static const Bank kBanks[16];

  // The prefix of the bank `load` fills, or empty when it is none of the sixteen.
  static std::string_view PrefixOf(LoadOp load);

  // The prefix of the bank last loaded (empty before the first load), and that load again: where the clips come
  // after the first frame (the page), the bank chosen before its clips came is filled once they have.
  std::string_view CurrentPrefix() const { return PrefixOf(current_); }
  void Reload() {
    if (current_) Load(current_);
  }

 private:
  void Load(LoadOp load);
  LoadOp current_ = nullptr;
};

}  // namespace Quillmark::Tunelet::Audio
