// The link gate: which addresses the system is asked to open, and the one line for those it is not.
#include "platform/links.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string_view>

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

      // Letters beyond ASCII are letters; a host is a host with a user or a port around it.
      {"https://example.org/gr\xc3\xbc\xc3\x9f\xc3\xa9", nullptr},
      {"https://\xe4\xbe\x8b\xe3\x81\x88.jp/", nullptr},
      {"https://user@example.org:8443/a?b=c#d", nullptr},
      {"https://[::1]:8080/", nullptr},
      {"https://:443/", "no host"},
      {"https://user@/", "no host"},
      {"http://?q=1", "no host"},
      {"https://#top", "no host"},
      {"https://[]/", "no host"},
      // The second range of control characters (U+0085 ends a line, U+009B starts a terminal's command: here, the
      // cursor home).
      {"https://example.org/\xc2\x85", "control characters"},
      {"https://example.org/\xc2\x9bH", "control characters"},
      {"https://example.org/\xc2\x80", "control characters"},
      {"https://example.org/\xc2\x9f", "control characters"},
      {"https://example.org/\xc2\xa0", nullptr},  // the first character after them
      // Marks that turn the text around, as "https://example.org/\u202Egnp.exe" reads "exe.png".
      {"https://example.org/\xe2\x80\xaegnp.exe", "text-direction control"},
      {"https://example.org/\xe2\x80\xaa", "text-direction control"},
      {"https://example.org/\xe2\x81\xa6", "text-direction control"},
      {"https://example.org/\xe2\x81\xa9", "text-direction control"},
      {"https://example.org/\xe2\x80\x8e", "text-direction control"},
      {"https://example.org/\xe2\x80\x8f", "text-direction control"},
      {"https://example.org/\xd8\x9c", "text-direction control"},
      {"https://example.org/\xe2\x80\x8d", nullptr},  // the joiner beside them joins letters only
      // Bytes that are not UTF-8: overlong forms of '/', surrogates, characters cut short, stray bytes.
      {"https://example.org/\xc0\xaf", "not UTF-8 at byte 20 of the address (an overlong form)"},
      {"https://example.org/\xe0\x80\xaf", "an overlong form"},
      {"https://example.org/\xf0\x80\x80\xaf", "an overlong form"},
      {"https://example.org/\xed\xa0\x80", "a surrogate"},
      {"https://example.org/\xed\xbf\xbf", "a surrogate"},
      {"https://example.org/\xf4\x90\x80\x80", "beyond the last character"},
      {"https://example.org/\xe2\x80", "cut short"},
      {"https://example.org/\xe2\x80/", "cut short"},
      {"https://example.org/\xf0\x9f\x8e", "cut short"},
      {"https://example.org/\x80", "begins no character"},
      {"https://example.org/\xff", "a byte UTF-8 never uses"},
      {"https://example.org/\xf8\x88\x80\x80\x80", "a byte UTF-8 never uses"},
      // A file address is decoded before it is judged, and only a plain path survives that.
      {FileUrl(assets / "pages" / "privacy.html"), nullptr},
      {FileUrl(assets / "pages" / "privacy.html", "analytics"), nullptr},
      {page + "#analytics", nullptr},
      {"file://" + (assets / "pages" / "%70rivacy.html").string(), nullptr},
      {"file://" + (assets / "pages%2Fprivacy.html").string(), "an encoded '/'"},
      {"file://" + (assets / "pages%2fprivacy.html").string(), "an encoded '/'"},
      {"file://" + (assets / "pages" / "privacy.html%00.txt").string(), "an encoded NUL"},
      {"file://" + (assets / "pages" / "%2E%2E" / "pages" / "privacy.html").string(), "'..' in its path"},
      {"file://" + (assets / "pages" / ".." / "pages" / "privacy.html").string(), "'..' in its path"},
      {"file://" + (assets / "pages" / "privacy.html%zz").string(), "a '%' not followed by two hex digits"},
      {"file://" + (assets / "pages" / "privacy.html%4").string(), "a '%' not followed by two hex digits"},
      {page + "?x=1", "a query in a file address"},
      {"file://example.org" + (assets / "pages" / "privacy.html").string(), "a file on another computer"},
      {"file://localhost.example.org" + (assets / "pages" / "privacy.html").string(), "another computer"},
      {"file://", "no path"},
      {"file:" + (assets / "pages" / "privacy.html").string(), "not a web address"},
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
  app.OpenURL("https://example.org/\xe2\x80\xaegnp.exe");
  app.OpenURL("https://example.org/\xc2\x9bH");
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(log.records().size(), 1u);
  EXPECT_EQ(log.records()[0].args, std::vector<std::string>{"https://example.org/policy"});
  // Nothing of a refused address reaches the terminal that could move it or turn its text around.
  EXPECT_EQ(err,
            "tunelet: not opening 'javascript:alert(?[31m)': spaces or control characters in the address\n"
            "tunelet: not opening 'https://example.org/???gnp.exe': a text-direction control in the address\n"
            "tunelet: not opening 'https://example.org/??H': spaces or control characters in the address\n");
}

// An assets folder may be installed anywhere, under any name: the address built for a file in it is one the
// gate takes and names exactly that file, fragment or not, with nothing in it that a browser or the gate would
// read as the end of the path.
TEST(Links, AFileAddressNamesItsFileWhateverTheFoldersAreCalled) {
  const fs::path assets = fs::temp_directory_path() / ("tunelet links 100% #1 ?x=y Gr\xc3\xbc\xc3\x9f\xc3\xa9 "
                                                       "\xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1 %41 " +
                                                       std::to_string(::getpid()));
  const fs::path file = assets / "pages" / "privacy.html";
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "<p id=\"analytics\">We collect nothing.</p>";
  // Where the address would lead if a '%' in the name were taken for an escape.
  const fs::path decoy = fs::temp_directory_path() / ("tunelet links 100% #1 ?x=y Gr\xc3\xbc\xc3\x9f\xc3\xa9 "
                                                      "\xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1 A " +
                                                      std::to_string(::getpid()));
  fs::create_directories(decoy / "pages");
  std::ofstream(decoy / "pages" / "privacy.html") << "not this one";
  for (const std::string_view fragment : {"", "analytics"}) {
    const std::string url = FileUrl(file, fragment);
    SCOPED_TRACE(url);
    EXPECT_EQ(url.rfind("file:///", 0), 0u);
    const std::string_view path = std::string_view(url).substr(7, url.find('#') - 7);
    EXPECT_EQ(path.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~/%"),
              std::string_view::npos);
    EXPECT_EQ(url.substr(path.size() + 7), fragment.empty() ? "" : "#" + std::string(fragment));
    const auto refusal = RefuseUrl(url, assets);
    EXPECT_FALSE(refusal) << *refusal;
    EXPECT_EQ(FileUrlPath(url), file.string());
  }
  // A relative folder is made absolute, "." and all.
  const fs::path here = fs::current_path();
  fs::current_path(assets);
  EXPECT_EQ(FileUrlPath(FileUrl("./pages/privacy.html")), (fs::current_path() / "pages" / "privacy.html").string());
  fs::current_path(here);
  fs::remove_all(assets);
  fs::remove_all(decoy);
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
