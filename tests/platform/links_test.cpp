// The link gate: which addresses the system is asked to open, and the one line for those it is not.
#include "platform/links.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace Quillmark::Platform {
namespace {

namespace fs = std::filesystem;

TEST(Links, OnlyWebAddressesAndTheAppsOwnPagesAreOpened) {
  const fs::path assets = fs::temp_directory_path() / ("tunelet-links-" + std::to_string(::getpid()));
  fs::create_directories(assets / "pages");
  std::ofstream(assets / "pages" / "privacy.html") << "<p>We collect nothing.</p>";
  std::ofstream(fs::temp_directory_path() / "tunelet-links-outside.html") << "x";
  const std::string page = "file://" + (assets / "pages" / "privacy.html").string();
  const struct {
    std::string url;
    const char* refusal;  // nullptr: opened
  } cases[] = {
      {"https://example.org/privacy", nullptr},
      {"HTTP://example.org/", nullptr},
      {page, nullptr},
      {"file://localhost" + (assets / "pages" / "privacy.html").string(), nullptr},
      {"", "an empty address"},
      {"https://", "no host"},
      {"https:///etc/passwd", "no host"},
      {"javascript:alert(1)", "not a web address"},
      {"mailto:someone@example.org", "not a web address"},
      {"ftp://example.org/", "not a web address"},
      {"example.org", "not a web address"},
      {"--help", "read as an option"},
      {"-https://example.org", "read as an option"},
      {"https://example.org/a b", "spaces or control characters"},
      {"https://example.org/\nrm -rf", "spaces or control characters"},
      {std::string("https://example.org/\x1b[2J"), "spaces or control characters"},
      {"https://example.org/" + std::string(kMaxUrlBytes, 'a'), "longer than 2048 bytes"},
      {"file:///etc/passwd", "outside the app's own pages"},
      {"file://" + (assets / "pages" / ".." / ".." / "tunelet-links-outside.html").string(), "outside"},
      {"file://" + (assets / "pages" / "%2e%2e" / "x").string(), "outside"},
      {"file://" + (assets / "pages").string(), "outside"},
      {"file://" + (assets / "pages" / "missing.html").string(), "outside"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url.substr(0, 100));
    const auto refusal = RefuseUrl(c.url, assets);
    if (!c.refusal) {
      EXPECT_FALSE(refusal) << *refusal;
    } else {
      ASSERT_TRUE(refusal);
      EXPECT_NE(refusal->find(c.refusal), std::string::npos) << *refusal;
    }
  }
  fs::remove_all(assets);
  fs::remove(fs::temp_directory_path() / "tunelet-links-outside.html");
}

TEST(Links, TheGateSaysOneLineAndTheOpenerNeverHearsOfARefusedAddress) {
  CallLog log{[] { return int64_t{0}; }};
  RecordingAppServices inner(log);
  GuardedAppServices app(&inner, {});
  ::testing::internal::CaptureStderr();
  app.OpenURL("https://example.org/policy");
  app.OpenURL("javascript:alert(\x1b[31m)");
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(log.records().size(), 1u);
  EXPECT_EQ(log.records()[0].args, std::vector<std::string>{"https://example.org/policy"});
  EXPECT_EQ(err, "tunelet: not opening 'javascript:alert(?[31m)': spaces or control characters in the address\n");
}

TEST(Links, AGrownUpsCheckDecidesLaterWhetherAnAddressThatPassedOpens) {
  CallLog log{[] { return int64_t{0}; }};
  RecordingAppServices inner(log);
  GuardedAppServices app(&inner, {});
  std::vector<std::function<void()>> waiting;
  std::vector<std::string> asked;
  app.SetGrownUpCheck([&](const std::string& url, std::function<void()> open) {
    asked.push_back(url);
    waiting.push_back(std::move(open));
  });
  ::testing::internal::CaptureStderr();
  app.OpenURL("file:///etc/passwd");
  ::testing::internal::GetCapturedStderr();
  app.OpenURL("https://example.org/a");
  app.OpenURL("https://example.org/b");
  EXPECT_EQ(asked, (std::vector<std::string>{"https://example.org/a", "https://example.org/b"}))
      << "a refused address never reaches the grown-up";
  EXPECT_TRUE(log.records().empty()) << "nothing opens before the answer";
  waiting[1]();
  ASSERT_EQ(log.records().size(), 1u);
  EXPECT_EQ(log.records()[0].args, std::vector<std::string>{"https://example.org/b"});
}

}  // namespace
}  // namespace Quillmark::Platform
