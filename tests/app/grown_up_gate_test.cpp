// The grown-up's check in front of every link: a sum, three answers in random order, only the right one opens.
#include "app/grown_up_gate.hpp"

#include <algorithm>
#include <set>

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

TEST(GrownUpQuestion, ThreeDifferentAnswersWithTheRightOneInEveryPlace) {
  std::set<int> placesOfTheRightOne;
  std::set<std::array<int, 3>> orders;
  for (uint64_t seed = 1; seed <= 200; ++seed) {
    Platform::Random random(seed);
    const GrownUpQuestion q = GrownUpQuestion::Draw(random);
    EXPECT_EQ(std::count(q.answers.begin(), q.answers.end(), 12), 1) << "seed " << seed;
    EXPECT_EQ(std::set<int>(q.answers.begin(), q.answers.end()).size(), 3u) << "seed " << seed;
    placesOfTheRightOne.insert(
        static_cast<int>(std::find(q.answers.begin(), q.answers.end(), 12) - q.answers.begin()));
    orders.insert(q.answers);
  }
  EXPECT_EQ(placesOfTheRightOne, (std::set<int>{0, 1, 2})) << "the right answer is not always in one place";
  EXPECT_GT(orders.size(), 20u) << "the wrong answers vary too";

  Platform::Random a(9), b(9);
  EXPECT_EQ(GrownUpQuestion::Draw(a).answers, GrownUpQuestion::Draw(b).answers) << "the seed decides";
}

TEST_F(GrownUpGateTest, TheDialogAsksTheSumWithItsThreeAnswers) {
  OpenLink();
  Kit::Noticard::NoticardView* dialog = OnlyDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->textTitle->text, "Ask a grown-up: what is 7 + 5?");
  EXPECT_NE(DialogButton(dialog, "12"), nullptr);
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
    Platform::Object* right = DialogButton(dialog, "12");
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
  ClickAt(*DialogButton(dialogs[1], "12"));
  EXPECT_EQ(Opened(), std::vector<std::string>{"OpenURL(https://example.org/two)"});
  ASSERT_EQ(Dialogs().size(), 1u);
  EXPECT_EQ(Dialogs()[0], dialogs[0]) << "the other one still waits";
}

TEST_F(GrownUpGateTest, WithoutADialogHostNothingOpens) {
  scene().Destroy(&Kit::Noticard::Noticard::Instance()->GetObject());
  Step();
  OpenLink();
  EXPECT_TRUE(Opened().empty()) << "no one could ask, so nothing leaves the app";
}

}  // namespace
}  // namespace Quillmark::Tunelet::Testing
