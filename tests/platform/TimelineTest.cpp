// The demo keeps its own time whatever the link: two runs side by side, one on a terminal read at
// full speed and one on a slow link, are sent "2" at the same moment, and each scene must start
// in both at the same moment, told by the picture files' opens, and each run end as the other
// does. A terminal that never answers, read at 9600 bytes a second, takes the writes of a whole
// run without holding the demo up, and a key there gives the terminal back at once; so does the
// pixel view at 115200 bytes a second, whose refreshes are larger than the terminal's buffer.
// Both runs see the same ticks of the PC's clock, which all the scenes keep time by.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/TimeOfDay.h"
#include "platform/TerminalBackEnd.h"
#include "raster/VgaGlyphs.h"
#include "tests/support/Pty.h"
#include "tests/support/WatchedDemo.h"

namespace {

constexpr std::string_view Menu = "Enter your choise:";
constexpr std::string_view Da1Query = "\x1b[c";
// The answers of a sixel terminal with 8 x 16 cells to the questions at start.
constexpr std::string_view SixelTerminalAnswers = "\x1b[6;16;8t\x1b[?63;1;2;4;6;9;15;16;22;28c";
constexpr double ReadStepSeconds = 0.005;
// The bound of the comparisons: a third of a clock tick, well below the 55 ms by which a scene
// would move if a write held the demo up across a tick.
constexpr double SameMomentSeconds = 0.05;

// A terminal on a link: how fast it reads (0: as fast as the demo writes), whether it answers the
// demo's status requests, and, for the pixel view, what it answers to the questions at start.
struct Link {
  const char* name;
  double bytesPerSecond;
  bool answers;
};

// One run of the watched demo on its terminal, read at its link's pace: a link that had nothing
// to carry banks no time for later.
class DemoRun {
 public:
  DemoRun(const Link& link, ViewChoice view, std::string_view startAnswers)
      : link_(link),
        log_("/tmp/quiet-rain-timeline-" + std::to_string(getpid()) + "-" + link.name) {
    std::remove(log_.c_str());
    PtyOptions options;
    options.answerStatusRequests = link.answers;
    const std::string log = log_;
    options.childMain = [log, view] { return PlayWatched(log, view, VgaGlyphs(8)); };
    pty_ = std::make_unique<PtyProcess>(options);
    if (!startAnswers.empty() && pty_->WaitForOutput(Da1Query, 5.0)) {
      pty_->Send(startAnswers);
    }
  }
  ~DemoRun() { std::remove(log_.c_str()); }
  DemoRun(const DemoRun&) = delete;
  DemoRun& operator=(const DemoRun&) = delete;

  PtyProcess& Pty() { return *pty_; }
  const char* Name() const { return link_.name; }

  // Reads what the link carries by now; true once the demo has ended.
  bool Carry() {
    const double now = MonotonicNow();
    if (link_.bytesPerSecond <= 0) {
      pty_->ReadAtMost(SIZE_MAX);
    } else {
      const auto due = static_cast<size_t>((now - linkStart_) * link_.bytesPerSecond);
      const size_t asked = due > carried_ ? due - carried_ : 0;
      const size_t got = pty_->ReadAtMost(asked);
      carried_ = got < asked ? due : carried_ + got;
    }
    if (!status_) status_ = pty_->WaitForExit(0);
    return status_.has_value();
  }
  void StartLink() {
    linkStart_ = MonotonicNow();
    carried_ = 0;
  }
  std::optional<int> Status() const { return status_; }
  std::vector<Opened> Opens() const { return ReadOpens(log_); }

 private:
  Link link_;
  std::string log_;
  std::unique_ptr<PtyProcess> pty_;
  double linkStart_ = 0;
  size_t carried_ = 0;
  std::optional<int> status_;
};

// Sleeps until a little after the PC's clock has stepped, so that a key sent to two runs now
// reaches both within the same tick.
void AwaitJustAfterATick() {
  const double timeOfDay = LocalTimeOfDaySeconds();
  const double waitSeconds = NextTickSeconds(timeOfDay) - timeOfDay + 0.005;
  const timespec pause{0, static_cast<long>(waitSeconds * 1e9)};
  nanosleep(&pause, nullptr);
}

void Pause(double seconds) {
  const timespec pause{0, static_cast<long>(seconds * 1e9)};
  nanosleep(&pause, nullptr);
}

// Both runs shown their menus and sent "2" at the same moment, then carried until both end.
void PlaySideBySide(DemoRun& fast, DemoRun& slow) {
  ASSERT_TRUE(fast.Pty().WaitForOutput(Menu, 5.0)) << fast.Name() << ": no menu";
  ASSERT_TRUE(slow.Pty().WaitForOutput(Menu, 5.0)) << slow.Name() << ": no menu";
  // Longer than a terminal that never answers is waited for at the menu.
  Pause(1.0);
  fast.StartLink();
  slow.StartLink();
  AwaitJustAfterATick();
  ASSERT_TRUE(fast.Pty().Send("2"));
  ASSERT_TRUE(slow.Pty().Send("2"));
  const double giveUp = MonotonicNow() + 150;
  bool fastEnded = false;
  bool slowEnded = false;
  while (!(fastEnded && slowEnded) && MonotonicNow() < giveUp) {
    fastEnded = fast.Carry();
    slowEnded = slow.Carry();
    Pause(ReadStepSeconds);
  }
  ASSERT_TRUE(fastEnded && slowEnded) << "a run did not end";
  for (DemoRun* run : {&fast, &slow}) {
    EXPECT_TRUE(WIFEXITED(*run->Status()) && WEXITSTATUS(*run->Status()) == 0)
        << run->Name() << ": " << DescribeStatus(*run->Status());
  }
}

// Each scene's first picture, and the end, at the same moment in both runs.
void ExpectSameTimeline(const DemoRun& fast, const DemoRun& slow) {
  const std::vector<Opened> fastOpens = fast.Opens();
  const std::vector<Opened> slowOpens = slow.Opens();
  for (const char* moment : {"gubbe1.raw", "skulle1.raw", "text1.raw", "end"}) {
    const double fastAt = FirstOpen(fastOpens, moment);
    const double slowAt = FirstOpen(slowOpens, moment);
    ASSERT_GT(fastAt, 0) << fast.Name() << ": no " << moment;
    ASSERT_GT(slowAt, 0) << slow.Name() << ": no " << moment;
    std::printf("%s: %s %+.3f s from the full-speed run's\n", slow.Name(), moment, slowAt - fastAt);
    EXPECT_LE(std::abs(slowAt - fastAt), SameMomentSeconds) << slow.Name() << ", " << moment;
  }
}

TEST(Timeline, ATerminalThatNeverAnswersOverASlowLinkHoldsNoSceneUp) {
  DemoRun fast({"full-speed", 0, true}, ViewChoice::Full, "");
  DemoRun slow({"9600-silent", 9600, false}, ViewChoice::Full, "");
  PlaySideBySide(fast, slow);
  ExpectSameTimeline(fast, slow);
}

TEST(Timeline, ThePixelViewOverAFastLinkHoldsNoSceneUp) {
  DemoRun fast({"full-speed-sixel", 0, true}, ViewChoice::Auto, SixelTerminalAnswers);
  DemoRun slow({"115200-sixel", 115200, true}, ViewChoice::Auto, SixelTerminalAnswers);
  PlaySideBySide(fast, slow);
  ExpectSameTimeline(fast, slow);
}

// A key in the credits rain, on a terminal that never answers, read at 9600 bytes a second: the
// terminal is back on its normal screen, its modes given back, within half a second, however
// much of the scene's output was still on its way.
TEST(Timeline, AKeyOverASilentSlowLinkGivesTheTerminalBackAtOnce) {
  DemoRun slow({"9600-silent-key", 9600, false}, ViewChoice::Full, "");
  ASSERT_TRUE(slow.Pty().WaitForOutput(Menu, 5.0));
  Pause(1.0);
  slow.StartLink();
  ASSERT_TRUE(slow.Pty().Send("2"));
  // Two seconds into the credits rain, which writes the most bytes of any scene: the skull
  // takes some ten and a half seconds.
  for (double skull = -1; skull < 0 || MonotonicNow() < skull + 12.5;) {
    ASSERT_FALSE(slow.Carry()) << "ended before the key";
    skull = FirstOpen(slow.Opens(), "skulle1.raw");
    Pause(ReadStepSeconds);
  }
  const size_t before = slow.Pty().Output().size();
  ASSERT_TRUE(slow.Pty().Send("x"));
  const double sent = MonotonicNow();
  double normalScreenAt = -1;
  for (bool ended = false; !ended && MonotonicNow() < sent + 10;) {
    ended = slow.Carry();
    if (normalScreenAt < 0 &&
        slow.Pty().Output().find("\x1b[?1049l", before) != std::string::npos) {
      normalScreenAt = MonotonicNow();
    }
    Pause(ReadStepSeconds);
  }
  ASSERT_TRUE(slow.Status().has_value()) << "the key did not end the demo";
  const double endedAt = MonotonicNow();
  EXPECT_TRUE(WIFEXITED(*slow.Status()) && WEXITSTATUS(*slow.Status()) == 0)
      << DescribeStatus(*slow.Status());
  ASSERT_GT(normalScreenAt, 0) << "never left the alternate screen";
  std::printf("key to the normal screen %.3f s, to the end %.3f s\n", normalScreenAt - sent,
              endedAt - sent);
  EXPECT_LT(normalScreenAt - sent, 0.5);
  EXPECT_LT(endedAt - sent, 0.5);
  ExpectTerminalGivenBack(slow.Pty());
}

}  // namespace
