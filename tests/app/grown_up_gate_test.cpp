// The grown-up's check in front of every link: a sum drawn anew each time, three answers in random order, only the
// right one opens, and a wait after an answer before the next question.
#include "app/grown_up_gate.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>

#include "support/tunelet_fixture.hpp"

namespace Quillmark::Tunelet::Testing {
namespace {

constexpr const char* kPage = "https://example.org/privacy";

class GrownUpGateTest : public TuneletTest {
 protected:
  // A link as any control of the app opens it.
  void OpenLink(const std::string& url = kPage) {
    host().app()->OpenURL(url);
    Step();  // the dialog starts, and comes up as the top layer
  }
  Kit::Noticard::NoticardView* OnlyDialog() {
    const auto dialogs = Dialogs();
    EXPECT_EQ(dialogs.size(), 1u);
    return dialogs.empty() ? nullptr : dialogs.front();
  }
  std::vector<std::string> Opened() {
    std::vector<std::string> out;
    for (const std::string& call : Calls("app"))
      if (call.rfind("OpenURL(", 0) == 0) out.push_back(call);
    return out;
  }
};

// Many draws, one table of what each must be: a sum a grown-up does at a glance, three answers a child cannot
// tell apart by shape, the right one once.
TEST(GrownUpQuestion, EveryDrawIsASmallTwoDigitSumWithThreeDifferentAnswersOneOfThemRight) {
  std::set<std::pair<int, int>> sums;
  std::set<int> placesOfTheRightOne;
  std::set<std::array<int, 3>> orders;
  for (uint64_t seed = 1; seed <= 2000; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    Platform::Random random(seed);
    const GrownUpQuestion q = GrownUpQuestion::Draw(random);
    EXPECT_GE(q.first, 3);
    EXPECT_LE(q.first, 9);
    EXPECT_GE(q.second, 3);
    EXPECT_LE(q.second, 9);
    const int right = q.first + q.second;
    EXPECT_GE(right, 10) << "a sum a child counts on its fingers";
    EXPECT_EQ(q.right(), right);
    EXPECT_EQ(q.Text(),
              "Ask a grown-up: what is " + std::to_string(q.first) + " + " + std::to_string(q.second) + "?");
    EXPECT_EQ(std::count(q.answers.begin(), q.answers.end(), right), 1);
    EXPECT_EQ(std::set<int>(q.answers.begin(), q.answers.end()).size(), 3u) << "the answers differ";
    EXPECT_TRUE(std::all_of(q.answers.begin(), q.answers.end(), [](int a) { return a > 0; }));
    EXPECT_TRUE(std::any_of(q.answers.begin(), q.answers.end(), [right](int a) {
      return a != right && std::abs(a - right) <= 2;
    })) << "no near miss: the right one stands out by size";
    sums.insert({q.first, q.second});
    placesOfTheRightOne.insert(
        static_cast<int>(std::find(q.answers.begin(), q.answers.end(), right) - q.answers.begin()));
    orders.insert(q.answers);
  }
  // Every pair of 3 to 9 with a two-digit sum comes up, either way round: 39 of them.
  EXPECT_EQ(sums.size(), 39u);
  EXPECT_EQ(placesOfTheRightOne, (std::set<int>{0, 1, 2})) << "the right answer is not always in one place";
  EXPECT_GT(orders.size(), 200u) << "the wrong answers vary too";

  Platform::Random a(9), b(9);
  EXPECT_EQ(GrownUpQuestion::Draw(a).answers, GrownUpQuestion::Draw(b).answers) << "the seed decides";
}

TEST_F(GrownUpGateTest, TheDialogAsksTheSumWithItsThreeAnswers) {
  OpenLink();
  Kit::Noticard::NoticardView* dialog = OnlyDialog();
  ASSERT_NE(dialog, nullptr);
  int a = 0, b = 0;
  ASSERT_EQ(std::sscanf(dialog->textTitle->text.c_str(), "Ask a grown-up: what is %d + %d?", &a, &b), 2)
      << dialog->textTitle->text;
  EXPECT_EQ(dialog->textMessage->text, GrownUpQuestion::kMessage);
  EXPECT_NE(DialogButton(dialog, std::to_string(a + b)), nullptr);
  int shown = 0;
  for (const Platform::ObjectRef& b : {dialog->button1, dialog->button2, dialog->button3}) shown += b->shown();
  EXPECT_EQ(shown, 3);
  EXPECT_TRUE(Opened().empty()) << "nothing opens before the answer";
}

// Each answer the dialog can get, and what it leaves behind.
TEST_F(GrownUpGateTest, OnlyTheRightAnswerOpensTheLinkAndEveryAnswerClosesTheDialog) {
  enum class Answer { Right, Wrong, Back, RightTwice };
  const struct {
    const char* what;
    Answer answer;
    size_t opened;
  } cases[] = {{"right", Answer::Right, 1},
               {"wrong", Answer::Wrong, 0},
               {"back key", Answer::Back, 0},
               {"right, tapped twice", Answer::RightTwice, 1}};
  for (const auto& c : cases) {
    headless().calls().Clear();
    OpenLink();
    Kit::Noticard::NoticardView* dialog = OnlyDialog();
    ASSERT_NE(dialog, nullptr) << c.what;
    const Platform::ObjectRef dialogObject = dialog->GetObject();
    Platform::Object* right = DialogButton(dialog, RightAnswer(dialog));
    Platform::Object* wrong = nullptr;
    for (const Platform::ObjectRef& b : {dialog->button1, dialog->button2, dialog->button3})
      if (b.get() != right) wrong = b.get();
    ASSERT_NE(right, nullptr) << c.what;
    switch (c.answer) {
      case Answer::Right: ClickAt(*right); break;
      case Answer::Wrong: ClickAt(*wrong); break;
      case Answer::Back:
        Key("escape");
        Step();
        break;
      case Answer::RightTwice:
        ClickAt(*right);
        ClickAt(*right);
        break;
    }
    EXPECT_EQ(Opened().size(), c.opened) << c.what;
    if (c.opened) {
      EXPECT_EQ(Opened().front(), std::string("OpenURL(") + kPage + ")") << c.what;
    }
    EXPECT_FALSE(headless().app().quitRequested()) << c.what << ": the back key went to the dialog, not the app";
    StepSeconds(0.25);
    EXPECT_FALSE(dialogObject) << c.what << ": the dialog is gone";
    EXPECT_EQ(host().modals().Top(), nullptr) << c.what;
    StepSeconds(GrownUpGate::kRestSeconds);  // the next case finds the gate asking again
  }
}

TEST_F(GrownUpGateTest, ARefusedAddressNeverReachesTheQuestion) {
  for (const char* url : {"javascript:alert(1)", "-oProxyCommand=x", "file:///etc/passwd", ""}) {
    OpenLink(url);
    EXPECT_TRUE(Dialogs().empty()) << url;
  }
  EXPECT_TRUE(Opened().empty());
}

TEST_F(GrownUpGateTest, TwoLinksAskTwiceAndEachAnswerOpensOnlyItsOwn) {
  OpenLink("https://example.org/one");
  OpenLink("https://example.org/two");
  const auto dialogs = Dialogs();
  ASSERT_EQ(dialogs.size(), 2u);
  ClickAt(*DialogButton(dialogs[1], RightAnswer(dialogs[1])));
  EXPECT_EQ(Opened(), std::vector<std::string>{"OpenURL(https://example.org/two)"});
  ASSERT_EQ(Dialogs().size(), 1u);
  EXPECT_EQ(Dialogs()[0], dialogs[0]) << "the other one still waits";
}

TEST_F(GrownUpGateTest, EachQuestionAsksItsOwnSum) {
  std::set<std::string> asked;
  for (int i = 0; i < 8; ++i) {
    OpenLink();
    Kit::Noticard::NoticardView* dialog = OnlyDialog();
    ASSERT_NE(dialog, nullptr);
    asked.insert(dialog->textTitle->text);
    Key("escape");  // no answer: the gate does not rest
    Step();
    StepSeconds(0.25);
  }
  EXPECT_GE(asked.size(), 4u) << "the same few sums again and again";
}

// A wrong answer costs the wait: the next tap in it asks nothing and opens nothing, only says to wait; after it
// the right answer opens the page, once.
TEST_F(GrownUpGateTest, AWrongAnswerMakesTheNextTryWaitAndAfterTheWaitTheRightOneOpensOnce) {
  OpenLink();
  Kit::Noticard::NoticardView* dialog = OnlyDialog();
  ASSERT_NE(dialog, nullptr);
  const std::string right = RightAnswer(dialog);
  Platform::Object* wrong = nullptr;
  for (const Platform::ObjectRef& b : {dialog->button1, dialog->button2, dialog->button3})
    if (b.get() != DialogButton(dialog, right)) wrong = b.get();
  ASSERT_NE(wrong, nullptr);
  ClickAt(*wrong);
  const double wrongAt = host().clock().time;
  StepSeconds(0.25);
  ASSERT_TRUE(Dialogs().empty());

  for (const double after : {0.5, 2.0, GrownUpGate::kRestSeconds - 0.5}) {
    SCOPED_TRACE(testing::Message() << "a try " << after << " s after the wrong answer");
    StepSeconds(wrongAt + after - host().clock().time);
    OpenLink();
    Kit::Noticard::NoticardView* notice = OnlyDialog();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->textTitle->text, GrownUpGate::kRestTitle) << "asked again at once";
    EXPECT_EQ(RightAnswer(notice), "");
    ClickAt(*notice->button1.get());
    EXPECT_TRUE(Opened().empty());
    StepSeconds(0.25);
    EXPECT_TRUE(Dialogs().empty()) << "the notice closes on its button";
  }
  // The wait runs from the wrong answer, not from the last try: it does not grow by trying.
  StepSeconds(wrongAt + GrownUpGate::kRestSeconds - host().clock().time);
  OpenLink();
  dialog = OnlyDialog();
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(RightAnswer(dialog), "") << "asks again after the wait";
  ClickAt(*DialogButton(dialog, RightAnswer(dialog)));
  ClickAt(*DialogButton(dialog, RightAnswer(dialog)));
  StepSeconds(1);
  EXPECT_EQ(Opened(), std::vector<std::string>{std::string("OpenURL(") + kPage + ")"});
}

// A child hammering the grown-ups' corner: the policy link, then where the first answer shows, thirty times in
// under two seconds, on many seeds. A lucky first tap may open the page once; nothing opens it twice.
TEST_F(GrownUpGateTest, ThirtyQuickTapsOnTheFirstAnswerOpenThePageAtMostOnce) {
  Click("infoBtn");
  StepSeconds(0.5);
  Click("privacyBtn");
  StepSeconds(0.5);
  int seedsThatOpened = 0;
  for (uint64_t seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    host().random().Seed(seed);
    headless().calls().Clear();
    std::optional<Platform::Vec2> firstAnswer;
    for (int tap = 0; tap < 30; ++tap) {
      Click("privacyPolicyLink");
      if (!firstAnswer && !Dialogs().empty()) firstAnswer = Dialogs().back()->button3->WorldRect().Centre();
      ASSERT_TRUE(firstAnswer) << "the link asked nothing";
      Queue(Platform::InputEvent::Kind::MouseDown, *firstAnswer);
      Step();
      Queue(Platform::InputEvent::Kind::MouseUp, *firstAnswer);
      Step();
    }
    EXPECT_LE(Opened().size(), 1u);
    seedsThatOpened += Opened().size() == 1;
    // Whatever is up goes, and the gate is rested, before the next child.
    for (Kit::Noticard::NoticardView* dialog : Dialogs()) dialog->Back();
    StepSeconds(GrownUpGate::kRestSeconds + 0.5);
  }
  EXPECT_GT(seedsThatOpened, 0) << "the right answer in the first place never opened the page";
}

TEST_F(GrownUpGateTest, WithoutADialogHostNothingOpens) {
  scene().Destroy(&Kit::Noticard::Noticard::Instance()->GetObject());
  Step();
  OpenLink();
  EXPECT_TRUE(Opened().empty()) << "no one could ask, so nothing leaves the app";
}

}  // namespace
}  // namespace Quillmark::Tunelet::Testing
