// The grown-up's check in front of every link that leaves the app (and the child lock's off switch): a dialog asks
// a sum a grown-up does at a glance and a small child cannot yet, drawn anew each time from the host's generator,
// with three answers in random order. The right one opens the link; a wrong one, or the back key, closes the
// dialog and opens nothing. After an answer the gate rests for a few seconds of the frame clock, and what asks in
// that time gets only a short notice: a guess that missed cannot be tried again at once, and a lucky one cannot
// open a second page straight after. Without a dialog host nothing can ask, so nothing opens.
#pragma once

#include <array>
#include <functional>
#include <limits>
#include <string>

#include "platform/host.hpp"
#include "platform/scene.hpp"

namespace Quillmark::Tunelet {

struct GrownUpQuestion {
  // Two numbers from 3 to 9 that make ten or more: beyond a small child's fingers, a glance for a grown-up.
  static constexpr int kSmallestAddend = 3, kLargestAddend = 9, kSmallestSum = 10;
  static constexpr const char* kMessage = "The right answer opens a page outside Tunelet.";

  int first = 0, second = 0;
  std::array<int, 3> answers{};  // in the order shown; the right one among them once
  int right() const { return first + second; }
  // "Ask a grown-up: what is A + B?"
  std::string Text() const;
  // A sum from the range above and three different answers, the right one among them, in an order drawn from
  // `random`; at least one wrong answer is a near miss.
  static GrownUpQuestion Draw(Platform::Random& random);
};

// The gate's memory of its last answer, kept on the dialog host's object: it lasts as long as the dialogs do.
class GrownUpGate : public Platform::Component {
 public:
  static constexpr double kRestSeconds = 5;
  static constexpr const char* kRestTitle = "Try again in a moment";
  static constexpr const char* kRestMessage = "The question comes back in a few seconds.";

  // Asks, or while resting shows the notice; `open` runs on the right answer only.
  void Ask(std::function<void()> open, const char* message);
  // Whether a question asked now would be refused.
  bool Resting() const;

 private:
  void Answered();
  double restUntil_ = -std::numeric_limits<double>::infinity();  // on the frame clock
};

// Asks the question on the dialog host and runs `open` only on the right answer; `message` says what it does.
void AskGrownUp(Platform::Host& host, std::function<void()> open, const char* message = GrownUpQuestion::kMessage);

// Puts the question in front of every link the host opens (after the link gate's own refusals).
void InstallGrownUpGate(Platform::Host& host);

}  // namespace Quillmark::Tunelet
