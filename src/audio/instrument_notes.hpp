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

 private:
  void Load(std::string_view prefix);
};

}  // namespace Quillmark::Tunelet::Audio
