// The grown-up's check in front of every link that leaves the app: a dialog asks a sum a small child cannot yet
// answer, with three answers in random order. The right one opens the link; a wrong one, or the back key, closes
// the dialog and opens nothing. Without a dialog host nothing can ask, so nothing opens.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "platform/host.hpp"

namespace Quillmark::Tunelet {

struct GrownUpQuestion {
  static constexpr const char* kText = "Ask a grown-up: what is 7 + 5?";
  static constexpr const char* kMessage = "The right answer opens a page outside Tunelet.";
  static constexpr int kRight = 12;

  std::array<int, 3> answers{};  // in the order shown; the right one among them once
  // Three different answers, the right one among them, in an order drawn from `random`.
  static GrownUpQuestion Draw(Platform::Random& random);
};

// Asks the question on the dialog host and runs `open` only on the right answer; `message` says what it does.
void AskGrownUp(Platform::Host& host, std::function<void()> open, const char* message = GrownUpQuestion::kMessage);

// Puts the question in front of every link the host opens (after the link gate's own refusals).
void InstallGrownUpGate(Platform::Host& host);

}  // namespace Quillmark::Tunelet
