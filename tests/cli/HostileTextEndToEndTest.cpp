// The real programs given text that holds escape sequences and C1 controls (in --pictures, in an
// unknown option, in the name of the folder they run in, in the capture tool's arguments): every
// message naming that text reaches standard error escaped, so that no byte of it can set the
// window's title, clear the screen or reach the clipboard. The check is on the bytes themselves:
// the texts given hold nothing printable beyond ASCII, so everything on standard error must be
// printable ASCII or a line end.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/Command.h"
#include "tests/support/Pty.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

// An OSC that sets the window's title, its string terminator, a clear of the screen, a bell,
// OSC 52 (the clipboard), and CSI as a C1 control in UTF-8 and as a raw byte.
const std::string Hostile =
    "\x1b]2;PWNED\x1b\\\x1b[2J\a\x1b]52;c;cHduZWQ=\a\xc2\x9b"
    "31m\x9b"
    "2J\x9d"
    "0;T\x9c";
// How each message shows it.
const std::string HostileShown =
    "\\033]2;PWNED\\033\\\\\\033[2J\\a\\033]52;c;cHduZWQ=\\a\\302\\23331m\\2332J\\2350;T\\234";

// An option's name ends at its '=': all of the text before it is named as unknown.
const std::string HostileNameShown = HostileShown.substr(0, HostileShown.find('='));

// The first byte of `text` that is neither printable ASCII nor a line end, as its offset, or -1.
long FirstRawControl(const std::string& text) {
  for (size_t k = 0; k < text.size(); ++k) {
    const auto byte = static_cast<unsigned char>(text[k]);
    if (!(byte == '\n' || (byte >= 0x20 && byte < 0x7f))) return static_cast<long>(k);
  }
  return -1;
}

class HostileText : public InTemporaryDirectory {
 protected:
  // Runs `program` with `arguments` in the test's folder, in a session of its own without a
  // terminal.
  ProgramRun Run(const std::string& program, const std::vector<std::string>& arguments) const {
    return RunProgram(program, arguments, directory.string(), directory.string());
  }

  // Runs the demo on a pseudo-terminal as `options` say until it ends, a key given to the
  // report's "Hit any key"; what it wrote on standard error.
  static std::string StandardErrorOnTerminal(PtyOptions options) {
    options.stderrToFile = true;
    PtyProcess pty(options);
    EXPECT_TRUE(pty.WaitForOutput("Hit any key", 20)) << pty.Output();
    std::optional<int> status;
    for (int tries = 0; tries < 20 && !status; ++tries) {
      pty.Send("x");
      status = pty.WaitForExit(0.5);
    }
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 255)
        << (status ? DescribeStatus(*status) : "still running");
    return ReadWholeFile(pty.StderrFile());
  }
};

TEST_F(HostileText, TheDemosCommandLineIsShownEscaped) {
  const struct {
    std::vector<std::string> arguments;
    std::string said;
  } cases[] = {
      {{"--pictures", "/x/" + Hostile}, "cannot read pictures from /x/" + HostileShown + ": "},
      {{"--pictures=/x/\x1b]2;PWNED\x1b\\\x1b[2J"},
       "cannot read pictures from /x/\\033]2;PWNED\\033\\\\\\033[2J: "},
      {{"--" + Hostile}, "unknown option '--" + HostileNameShown + "'"},
      {{"--play", "-\x1b"}, "unknown option '-\\033'"},
      {{"-\x9b"}, "unknown option '-\\233'"},
      {{"--colors=" + Hostile}, "--colors takes auto, 24bit, 256 or 16, not '" + HostileShown},
      {{"--play", Hostile}, "extra operand '" + HostileShown + "'"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = Run(QUIET_RAIN_BINARY, c.arguments);
    EXPECT_EQ(run.status, 2) << c.said;
    EXPECT_NE(run.standardError.find(c.said), std::string::npos) << run.standardError;
    EXPECT_EQ(FirstRawControl(run.standardError), -1) << run.standardError;
  }
}

// The report of a picture that cannot be read names the folder the demo reads in and the folders
// it looked in; here their names hold the escapes. The demo is a copy of its own, in such a
// folder too, so that its own picture folders are no help and it reads in the current one.
TEST_F(HostileText, TheFoldersAPictureFailsInAreShownEscaped) {
  const std::filesystem::path current = directory / ("here" + Hostile);
  const std::filesystem::path programFolder = directory / ("bin" + Hostile);
  std::filesystem::create_directory(current);
  std::filesystem::create_directory(programFolder);
  const std::filesystem::path program = programFolder / "quiet-rain";
  std::filesystem::copy_file(QUIET_RAIN_BINARY, program);
  const std::string shownRoot = std::filesystem::canonical(directory).string();

  PtyOptions options;
  options.linkPictures = false;
  options.searchOwnPictures = true;
  options.binary = "/bin/sh";
  options.arguments = {"-c", "cd \"$1\" && exec \"$2\" --play", "sh", current.string(),
                       program.string()};
  const std::string said = StandardErrorOnTerminal(options);
  EXPECT_NE(said.find("File not found in module"), std::string::npos) << said;
  EXPECT_NE(said.find("cannot read gubbe1.raw in " + shownRoot + "/here" + HostileShown + ": "),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("pictures are looked for in the current directory (" + shownRoot + "/here" +
                      HostileShown + "), " + shownRoot + "/share/quiet-rain, " + shownRoot +
                      "/bin" + HostileShown + "/pictures"),
            std::string::npos)
      << said;
  EXPECT_EQ(FirstRawControl(said), -1) << said;

  // Named by --pictures, the folder is entered and the picture fails in it.
  options.binary.clear();
  options.arguments = {"--play", "--pictures=" + current.string()};
  const std::string saidGiven = StandardErrorOnTerminal(options);
  EXPECT_NE(saidGiven.find("pictures are read from " + shownRoot + "/here" + HostileShown +
                           ", as --pictures asks"),
            std::string::npos)
      << saidGiven;
  EXPECT_EQ(FirstRawControl(saidGiven), -1) << saidGiven;
}

#ifdef QUIET_RAIN_HAVE_CAPTURE
TEST_F(HostileText, TheCaptureToolsArgumentsAreShownEscaped) {
  const std::string program = std::string(QUIET_RAIN_BUILD_DIR) + "/quiet-rain-capture";
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string said;
  } cases[] = {
      {{"--" + Hostile}, 2, "unknown argument \"--" + HostileNameShown + "\""},
      {{"-\x9b"}, 2, "unknown argument \"-\\233\""},
      {{Hostile}, 2, "extra operand \"" + HostileShown + "\""},
      {{"--key", "1:" + Hostile}, 2, "\"" + HostileShown + "\" is not a key"},
      {{"--size", Hostile}, 2, "--size \"" + HostileShown + "\": expected COLUMNSxROWS"},
      {{"--screenshot", Hostile + ":x.png"}, 2, "\"" + HostileShown + "\" is not a time"},
      {{"--pictures", "/x/" + Hostile}, 2, "cannot read pictures from /x/" + HostileShown},
      {{"--cast", "/x/" + Hostile}, 1, "cannot write /x/" + HostileShown + ": "},
  };
  for (const auto& c : cases) {
    const ProgramRun run = Run(program, c.arguments);
    EXPECT_EQ(run.status, c.status) << c.said;
    EXPECT_NE(run.standardError.find(c.said), std::string::npos) << run.standardError;
    EXPECT_EQ(FirstRawControl(run.standardError), -1) << run.standardError;
  }
}
#endif

}  // namespace
