// The renderer runs unattended inside the build, so a mistake in how it is invoked must stop
// the build with one readable line and leave no half-made clips behind.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What a finished run left behind. The exit code stays -1 if the pipe could not be opened, and is
// also -1 if the shell did not exit normally.
struct Outcome {
  int exit_code = -1;
  std::string stderr_text;
};

// Wraps an argument in single quotes for the shell. An inner quote closes the string, adds an
// escaped quote and reopens it, so it's becomes 'it'\''s'.
std::string quoted(const std::string& arg) {
  std::string out = "'";
  for (char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs the renderer through the shell and collects its error output until the pipe closes, then
// takes the exit code.
Outcome run_tool(const std::vector<std::string>& args) {
  std::string command = quoted(TUNELET_RENDER_SAMPLES);
  for (const std::string& a : args) command += " " + quoted(a);
  // The order matters: stderr is first pointed at the pipe, then stdout alone is discarded. The
  // other way round, both would be discarded.
  command += " 2>&1 >/dev/null";
  Outcome outcome;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return outcome;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe)) outcome.stderr_text += buffer;
  // Closing waits for the command, and its result is a wait status that has to be unpacked before
  // it can be compared with an exit code.
  const int status = pclose(pipe);
  outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

// The first newline must also be the last character: empty text, an unterminated line and two
// lines all fail.
bool is_single_line(const std::string& text) {
  return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

// Gives each test its own path for files and removes whatever is there before and after. The
// directory itself is not created; tests that need it do so themselves.
class ScratchDir : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test name and process id keep tests running at the same time out of each other's files.
    dir_ = fs::temp_directory_path() /
           ("tunelet-render-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::size_t files_under(const fs::path& root) const {
    std::size_t n = 0;
    // Iterating over a missing directory would throw, so an output folder that was never created
    // counts as zero files.
    if (fs::exists(root)) {
      for (const auto& entry : fs::recursive_directory_iterator(root)) n += entry.is_regular_file() ? 1 : 0;
    }
    return n;
  }

  fs::path dir_;
};

struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  // Text that must occur in the error line, so the user learns which argument is at fault.
  const char* mentions;
};

class RenderSamplesUsage : public ::testing::TestWithParam<UsageCase> {};

// Usage mistakes exit with 2, which sets them apart from the failures below that exit with 1.
TEST_P(RenderSamplesUsage, IsRejectedWithOneLineAndExitTwo) {
  const Outcome outcome = run_tool(GetParam().args);
  EXPECT_EQ(outcome.exit_code, 2);
  EXPECT_TRUE(is_single_line(outcome.stderr_text)) << outcome.stderr_text;
  EXPECT_NE(outcome.stderr_text.find(GetParam().mentions), std::string::npos) << outcome.stderr_text;
}

// The stray_word case also lacks --out, but the error must still name the stray word. In
// value_missing the flag is present as the last argument with nothing after it.
INSTANTIATE_TEST_SUITE_P(
    BadArguments, RenderSamplesUsage,
    ::testing::Values(
        UsageCase{"nothing", {}, "--soundfont"}, UsageCase{"no_out", {"--soundfont", TUNELET_SOUNDFONT}, "--out"},
        UsageCase{"no_soundfont", {"--out", "/tmp/x"}, "--soundfont"},
        UsageCase{"value_missing", {"--soundfont", TUNELET_SOUNDFONT, "--out"}, "--out"},
        UsageCase{"unknown_flag", {"--soundfont", TUNELET_SOUNDFONT, "--out", "/tmp/x", "--fast"}, "--fast"},
        UsageCase{"stray_word", {"render", "--soundfont", TUNELET_SOUNDFONT}, "render"}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return info.param.name; });

using RenderSamplesFailure = ScratchDir;

TEST_F(RenderSamplesFailure, MissingSoundfontIsNamedAndNothingIsWritten) {
  // The parent directory was just removed and is not recreated, so this path cannot exist.
  const std::string missing = (dir_ / "no-such-font.sf2").string();
  const Outcome outcome = run_tool({"--soundfont", missing, "--out", (dir_ / "out").string()});
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_TRUE(is_single_line(outcome.stderr_text)) << outcome.stderr_text;
  EXPECT_NE(outcome.stderr_text.find(missing), std::string::npos) << outcome.stderr_text;
  EXPECT_EQ(files_under(dir_ / "out"), 0u);
}

TEST_F(RenderSamplesFailure, FileThatIsNotASoundfontIsReported) {
  fs::create_directories(dir_);
  const fs::path bogus = dir_ / "bogus.sf2";
  {
    // Closed before the tool starts, so the buffered text has reached the file by the time it is
    // read.
    std::FILE* f = std::fopen(bogus.c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs("not a soundfont\n", f);
    std::fclose(f);
  }
  const Outcome outcome = run_tool({"--soundfont", bogus.string(), "--out", (dir_ / "out").string()});
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_TRUE(is_single_line(outcome.stderr_text)) << outcome.stderr_text;
  EXPECT_NE(outcome.stderr_text.find(bogus.string()), std::string::npos) << outcome.stderr_text;
  EXPECT_EQ(files_under(dir_ / "out"), 0u);
}

TEST_F(RenderSamplesFailure, OutputThatIsAFileIsReported) {
  fs::create_directories(dir_);
  // An empty regular file takes the place where the output directory would go. The soundfont
  // argument is the configured one, so the output path is what should fail.
  const fs::path blocker = dir_ / "out";
  {
    std::FILE* f = std::fopen(blocker.c_str(), "w");
    ASSERT_TRUE(f);
    std::fclose(f);
  }
  const Outcome outcome = run_tool({"--soundfont", TUNELET_SOUNDFONT, "--out", blocker.string()});
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_TRUE(is_single_line(outcome.stderr_text)) << outcome.stderr_text;
}

}  // namespace
