#include "app/grown_up_gate.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "kit/noticard/noticard.hpp"

namespace Quillmark::Tunelet {

namespace {

using Q = GrownUpQuestion;

// Every pair of addends the question may ask, counted in one order: the draw picks one of them evenly.
constexpr int PairCount() {
  int n = 0;
  for (int a = Q::kSmallestAddend; a <= Q::kLargestAddend; ++a)
    for (int b = Q::kSmallestAddend; b <= Q::kLargestAddend; ++b) n += a + b >= Q::kSmallestSum;
  return n;
}

// Adds `value` when it is a positive number not among `out` and not the right answer.
void AddWrong(std::vector<int>& out, int value, int right) {
  if (value > 0 && value != right && std::find(out.begin(), out.end(), value) == out.end()) out.push_back(value);
}

int Pick(Platform::Random& random, const std::vector<int>& from) {
  return from[static_cast<size_t>(random.Range(0, static_cast<int>(from.size())))];
}

}  // namespace

std::string GrownUpQuestion::Text() const {
  return "Ask a grown-up: what is " + std::to_string(first) + " + " + std::to_string(second) + "?";
}

GrownUpQuestion GrownUpQuestion::Draw(Platform::Random& random) {
  GrownUpQuestion q;
  int pick = random.Range(0, PairCount());
  for (int a = kSmallestAddend; a <= kLargestAddend; ++a)
    for (int b = kSmallestAddend; b <= kLargestAddend; ++b)
      if (a + b >= kSmallestSum && pick-- == 0) {
        q.first = a;
        q.second = b;
      }
  const int right = q.right();
  // One wrong answer is a near miss, so neither size nor shape gives the right one away; the other may also be
  // what a child who reads the digits would try: their difference, their product, or the two side by side.
  std::vector<int> near;
  for (int miss : {-2, -1, 1, 2}) AddWrong(near, right + miss, right);
  const int firstWrong = Pick(random, near);
  std::vector<int> any = near;
  for (int other : {std::abs(q.first - q.second), q.first * q.second, q.first * 10 + q.second})
    AddWrong(any, other, right);
  std::erase(any, firstWrong);
  q.answers = {right, firstWrong, Pick(random, any)};
  for (int i = 2; i > 0; --i)
    std::swap(q.answers[static_cast<size_t>(i)], q.answers[static_cast<size_t>(random.Range(0, i + 1))]);
  return q;
}

bool GrownUpGate::Resting() const { return GetHost().clock().time < restUntil_; }

void GrownUpGate::Answered() { restUntil_ = GetHost().clock().time + kRestSeconds; }

void GrownUpGate::Ask(std::function<void()> open, const char* message) {
  using Kit::Noticard::Noticard;
  if (Resting()) {
    Noticard::Show(kRestTitle, kRestMessage);
    return;
  }
  const GrownUpQuestion q = GrownUpQuestion::Draw(GetHost().random());
  const Platform::Ref<GrownUpGate> self = this;
  std::function<void()> actions[3];
  for (size_t i = 0; i < 3; ++i) {
    // A wrong answer only closes the dialog; every answer starts the rest (the back key is no answer).
    std::function<void()> then = q.answers[i] == q.right() ? open : std::function<void()>();
    actions[i] = [self, then = std::move(then)] {
      if (GrownUpGate* gate = self.get()) gate->Answered();
      if (then) then();
    };
  }
  Noticard::Show(q.Text(), message, std::to_string(q.answers[0]), std::to_string(q.answers[1]),
                 std::to_string(q.answers[2]), actions[0], actions[1], actions[2]);
}

void AskGrownUp(Platform::Host& host, std::function<void()> open, const char* message) {
  Kit::Noticard::Noticard* dialogs = Kit::Noticard::Noticard::Instance();
  // No one to ask here (no dialog host, or only another host's): nothing opens.
  if (!dialogs || &dialogs->GetHost() != &host) return;
  Platform::Object& o = dialogs->GetObject();
  GrownUpGate* gate = o.GetComponent<GrownUpGate>();
  if (!gate) gate = &o.AddComponent<GrownUpGate>();
  gate->Ask(std::move(open), message);
}

void InstallGrownUpGate(Platform::Host& host) {
  host.links().SetGrownUpCheck(
      [&host](const std::string&, std::function<void()> open) { AskGrownUp(host, std::move(open)); });
}

}  // namespace Quillmark::Tunelet
