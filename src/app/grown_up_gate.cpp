#include "app/grown_up_gate.hpp"

#include <iterator>
#include <string>
#include <utility>

#include "kit/noticard/noticard.hpp"

namespace Quillmark::Tunelet {

namespace {
// Near misses and what a child who reads the digits might try (7 - 5, 7 x 5, 7 and 5 side by side), so no
// answer stands out.
constexpr int kWrongAnswers[] = {2, 10, 11, 13, 14, 35, 75};
}  // namespace

GrownUpQuestion GrownUpQuestion::Draw(Platform::Random& random) {
  constexpr int kWrongCount = static_cast<int>(std::size(kWrongAnswers));
  const int first = random.Range(0, kWrongCount);
  // The second is drawn from the others, so the two wrong answers always differ.
  int second = random.Range(0, kWrongCount - 1);
  if (second >= first) ++second;
  GrownUpQuestion q;
  q.answers = {kRight, kWrongAnswers[first], kWrongAnswers[second]};
  for (int i = 2; i > 0; --i) std::swap(q.answers[i], q.answers[random.Range(0, i + 1)]);
  return q;
}

void AskGrownUp(Platform::Host& host, std::function<void()> open, const char* message) {
  const GrownUpQuestion q = GrownUpQuestion::Draw(host.random());
  std::function<void()> actions[3];
  for (int i = 0; i < 3; ++i)
    if (q.answers[i] == GrownUpQuestion::kRight) actions[i] = open;  // a wrong answer only closes the dialog
  Kit::Noticard::Noticard::Show(GrownUpQuestion::kText, message, std::to_string(q.answers[0]),
                                std::to_string(q.answers[1]), std::to_string(q.answers[2]), actions[0], actions[1],
                                actions[2]);
}

void InstallGrownUpGate(Platform::Host& host) {
  host.links().SetGrownUpCheck(
      [&host](const std::string&, std::function<void()> open) { AskGrownUp(host, std::move(open)); });
}

}  // namespace Quillmark::Tunelet
