// The back end on a real Unix terminal: it opens the controlling terminal itself, puts it in raw
// input mode, reads keys and writes refreshes on it, sleeps on the monotonic clock and gives the
// terminal back as it was found. The signal side lives in TerminalSignals.
//
// When the terminal goes away (a hang-up: end of file or EIO on reading, EIO or EPIPE on writing,
// POLLHUP or POLLERR while waiting, or a write that makes no progress for seconds) the demo ends
// with status 129, the status a shell reports for a program ended by a hang-up, so a caller sees
// the same whether the SIGHUP or the failed read came first. A terminal that only stopped taking
// output is still given back: what it has not taken is thrown away and the closing bytes go out.
#include "platform/TerminalBackEnd.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/ProgramEnd.h"
#include "images/ImageSupport.h"
#include "pc/TimeOfDay.h"
#include "platform/TerminalSignals.h"
#include "raster/VgaRaster.h"
#include "terminal/ColorSupport.h"
#include "terminal/TerminalReplies.h"
#include "terminal/View.h"

namespace {

constexpr int HangUpStatus = 129;
constexpr int NoTerminalStatus = 255;

// A refresh whose write makes no progress for this long ends the demo as a hang-up: the terminal
// is gone or stopped for good. One that takes bytes, however slowly, goes on; the time counts from
// the last progress (a byte taken, or any input: a terminal that answers is there), so neither a
// slow link nor a signal that cuts a wait short ends it. A pseudo-terminal gives its room back in
// blocks of up to 2 KB, so one read more slowly than about 400 bytes a second shows no progress
// for this long and is taken for a stopped one.
constexpr double StalledWriteSeconds = 5.0;
// How long the closing bytes may take to reach a terminal that stopped taking output, once what
// it had not taken is thrown away.
constexpr double StalledCloseSeconds = 1.0;
// A line on standard error is tried at most this many times, so that it cannot hold up the end.
constexpr int LineWriteAttempts = 30;

constexpr size_t ReadChunkBytes = 4096;
// A scene may ask for a key hundreds of times within a millisecond (the credits rain asks once for
// every drop it moves), and each look at the terminal is a system call: the terminal is looked at
// at most once a millisecond, unless a sleep has just seen input arrive. A key waits at most that
// millisecond longer.
constexpr double InputCheckSeconds = 0.001;
// At most this much input is taken in one call, so a flood of bytes cannot grow the key queue
// without bound between two polls.
constexpr size_t ReadLimitBytes = 64 * 1024;

double RawMonotonicSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void WriteLine(int fd, std::string_view text) {
  std::string line(text);
  line += '\n';
  size_t done = 0;
  int attempts = 0;
  while (done < line.size() && attempts < LineWriteAttempts) {
    const ssize_t written = write(fd, line.data() + done, line.size() - done);
    if (written > 0) {
      done += static_cast<size_t>(written);
    } else if (written < 0 && errno != EINTR && errno != EAGAIN) {
      return;
    } else {
      ++attempts;
    }
  }
}

bool HungUp(short revents) { return (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0; }

termios RawModes(const termios& found) {
  termios raw = found;
  // Keys one by one as they come, not echoed, CR kept as CR (Enter is 13 on the PC), and no
  // flow control or literal-next, so Ctrl+S, Ctrl+Q and Ctrl+V are keys too. ISIG stays: Ctrl+C,
  // Ctrl+\\ and Ctrl+Z still send their signals.
  raw.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL | ICANON | IEXTEN));
  raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR | IXON | ISTRIP));
  // The renderer ends its rows with CR LF itself; without ONLCR the terminal gets exactly those
  // bytes, the same as a recording holds.
  raw.c_oflag &= static_cast<tcflag_t>(~ONLCR);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

timespec Duration(double seconds) {
  const double whole = std::floor(seconds);
  timespec duration{};
  duration.tv_sec = static_cast<time_t>(whole);
  duration.tv_nsec = static_cast<long>((seconds - whole) * 1e9);
  if (duration.tv_nsec >= 1000000000L) {
    duration.tv_nsec = 999999999L;
  }
  return duration;
}

// How long the round of questions waits for the terminal's replies when none come at all: long
// enough for the round trip of a remote terminal (ssh across the world takes a third of a second),
// and only ever spent in full on a terminal that answers nothing, since every other answers DA1.
constexpr double QuerySeconds = 0.5;

// The terminal on standard input and output, opened anew, where both are the same terminal: the
// demo's own open of it, as of /dev/tty, so that its modes and flags are the demo's to set. A
// program started without a controlling terminal (`setsid`, `su -c`) still has one there.
int OpenStandardTerminal() {
  struct stat input {};
  struct stat output {};
  if (isatty(STDIN_FILENO) != 1 || isatty(STDOUT_FILENO) != 1 || fstat(STDIN_FILENO, &input) != 0 ||
      fstat(STDOUT_FILENO, &output) != 0 || input.st_rdev != output.st_rdev) {
    return -1;
  }
  char name[256];
  if (ttyname_r(STDIN_FILENO, name, sizeof name) != 0) {
    return -1;
  }
  return open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

TerminalBackEnd::TerminalBackEnd(ColorChoice colors, ViewChoice view, GlyphTable pixelGlyphs) {
  const ColorEnvironment environment{Environment("COLORTERM"), Environment("TERM")};
  if (TerminalIsDumb(environment)) {
    // Such a terminal would show every escape sequence as text: better no demo than garbage.
    WriteLine(STDERR_FILENO,
              "quiet-rain: no terminal to show the demo on (TERM is dumb: it cannot move the "
              "cursor or show colours)");
    throw ProgramEnd{NoTerminalStatus};
  }
  fd_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  const bool controlling = fd_ >= 0;
  if (!controlling) {
    const int error = errno;
    fd_ = OpenStandardTerminal();
    errno = error;
  }
  if (fd_ < 0) {
    NoTerminal("cannot open /dev/tty");
  }
  if (tcgetattr(fd_, &found_) != 0) {
    NoTerminal("cannot read the terminal's modes");
  }
  foundFlags_ = fcntl(fd_, F_GETFL);
  // This descriptor is the demo's own open of the terminal, so making it non-blocking leaves the
  // shell's descriptors as they are; it lets a stalled terminal be given up on.
  fcntl(fd_, F_SETFL, foundFlags_ | O_NONBLOCK);
  raw_ = RawModes(found_);
  if (!controlling) {
    // The keyboard's signals would go to the job that owns the terminal, which is not the demo's:
    // Ctrl+C would end the program that started it and leave the demo drawing over the shell.
    // The demo reads those keys itself and raises their signals on its own (see ReadInput).
    signalsByHand_ = (found_.c_lflag & ISIG) != 0;
    raw_.c_lflag &= static_cast<tcflag_t>(~ISIG);
  }

  TerminalModes modes;
  modes.fd = fd_;
  modes.found = found_;
  modes.raw = raw_;
  modes.foundFlags = foundFlags_;
  InstallTerminalSignals(modes);
  open_ = true;
  // Started in the background, this stops the demo (SIGTTOU) until it is brought to the
  // foreground, as a full-screen program is expected to.
  int result = 0;
  do {
    result = tcsetattr(fd_, TCSANOW, &raw_);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    const int error = errno;
    open_ = false;
    RemoveTerminalSignals();
    errno = error;
    NoTerminal("cannot set the terminal's modes");
  }

  originMonotonicSeconds_ = RawMonotonicSeconds();
  timeOfDayAtOpenSeconds_ = LocalTimeOfDaySeconds();
  const MultiplexerEnvironment multiplexer{Environment("TERM"), Environment("TMUX"),
                                           Environment("STY")};
  const bool askColors = ColorQueryWanted(colors, environment);
  const bool askImages = ImageQueryWanted(view, multiplexer);
  const ReplyScan scan = AskAtStart(askColors, askImages, KittyQueryWanted(view, multiplexer));
  if (askImages) {
    images_ = DecideImageSupport(scan.images, WindowCellPixels());
  }
  const ColorReplies replies{scan.trueColorShown, scan.indexedColorShown};
  renderer_.emplace(DecideColorMode(colors, environment, replies), Size(), view);
  renderer_->SetImages(images_, pixelGlyphs);
  renderer_->SetRefreshTrailer(StatusRequest);
  renderer_->SetBackgroundErase(ErasesFillWithBackground(multiplexer));
  renderer_->SetDefaultBackground(scan.defaultBackground);
  MirrorDefaultBackground(renderer_->BackgroundRestore());
}

// The round of questions at start, where anything is to be asked; nothing answered otherwise.
ReplyScan TerminalBackEnd::AskAtStart(bool askColors, bool askImages, bool askKitty) {
  if (!askColors && !askImages) {
    return ReplyScan{};
  }
  try {
    return AskTerminal(StartQuery(askColors, askImages, askKitty));
  } catch (const ProgramEnd&) {
    Close();  // the terminal went away while being asked: give it back all the same
    throw;
  }
}

// Sends the round of questions and reads until the terminal's last reply, or until the limit
// passes when nothing answers. Keys typed meanwhile go to the key queue in their order.
ReplyScan TerminalBackEnd::AskTerminal(std::string_view query) {
  MirrorAwaitedAnswer('c');
  WriteOutput(query);
  const double untilSeconds = MonotonicSeconds() + QuerySeconds;
  std::string arrived;
  ReplyScan scan;
  for (;;) {
    arrived += ReadInput();
    scan = ScanReplies(arrived);
    const double remainingSeconds = untilSeconds - MonotonicSeconds();
    if (scan.sentinelSeen || remainingSeconds <= 0) {
      break;
    }
    pollfd watch{fd_, POLLIN, 0};
    const int ready = poll(&watch, 1, static_cast<int>(std::ceil(remainingSeconds * 1000)));
    if (ready > 0 && (watch.revents & POLLIN) == 0 && HungUp(watch.revents)) {
      HangUp();
    }
  }
  MirrorAwaitedAnswer(0);
  keys_.Add(scan.keyBytes, MonotonicSeconds());
  return scan;
}

TerminalBackEnd::~TerminalBackEnd() { Close(); }

void TerminalBackEnd::NoTerminal(const char* what) {
  const std::string reason = std::strerror(errno);
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  WriteLine(STDERR_FILENO, std::string("quiet-rain: no terminal to show the demo on (") + what +
                               ": " + reason + ")");
  throw ProgramEnd{NoTerminalStatus};
}

// The terminal went away: nothing more is written to it, and the demo ends.
void TerminalBackEnd::HangUp() {
  gone_ = true;
  if (!stalled_) {
    ForgetTerminal();
  }
  throw ProgramEnd{HangUpStatus};
}

// The terminal took nothing for the whole limit: the demo ends as for a hang-up, and only the
// closing bytes are still sent (see CloseStalled).
void TerminalBackEnd::GiveUpStalled() {
  stalled_ = true;
  MirrorStalled();
  HangUp();
}

// What a request still out will bring, for a restore from a handler. It counts as out from just
// before its refresh is queued, so that no moment is left between its write and the mirror; a
// restore that then finds it never sent waits for its answer no longer than its own limit.
void TerminalBackEnd::MirrorPacing() const { MirrorAwaitedAnswer(pacing_.awaiting ? 'n' : 0); }

void TerminalBackEnd::SetModes(const termios& modes) {
  while (tcsetattr(fd_, TCSANOW, &modes) != 0 && errno == EINTR) {
  }
}

std::string TerminalBackEnd::BlockModeRefusal() {
  const TerminalSize size = Size();
  return TerminalFitsBlockMode(size) ? std::string() : TooSmallReport(size);
}

bool TerminalBackEnd::TakeRepaintRequest() { return TakeRepaintSignal(); }

// A refresh is written only when the terminal has taken the last one and answered the request
// after it, so a slow terminal is at most one refresh behind and the demo never waits for it; the
// request goes out in the same write. Its size is held to what the terminal takes in
// RefreshTargetSeconds at the pace of its last answer.
bool TerminalBackEnd::Show(const TextScreen& screen, bool repaint) {
  if (repaint) {
    renderer_->SetCellPixels(CellAfterResize(images_.cell, WindowCellPixels()));
    renderer_->Repaint(Size());
    pacing_ = AfterRepaintRequest(pacing_);
    MirrorPacing();
  }
  TakeStatusReplies();
  // The screen is offered now: an answer that came for the last offer has done its part, and
  // unless this refresh shows it all, the screen is to be offered again.
  offerAgain_ = true;
  answerForOffer_ = false;
  if (!SendQueued()) {
    const bool picturesOver = screen.rows != BlockRows && !renderer_->ShowsTextMode();
    if (pacing_.on || !picturesOver) {
      ++heldBack_;
      return false;
    }
    DiscardQueued();
  }
  // The pixel view's rate is that of the layout the last refresh left; a repaint may change it,
  // and is never held back by it.
  const double nowSeconds = MonotonicSeconds();
  const double rate = repaint ? 0.0 : PixelViewRate(renderer_->PixelPicturePixels());
  if (!MayWrite(pacing_) || !PixelPaceAllows(pixelPace_, rate, nowSeconds)) {
    ++heldBack_;
    return false;
  }
  renderer_->SetBlinkVisible(BlinkVisibleAt(nowSeconds));
  const std::string_view bytes = renderer_->Refresh(screen, RefreshBudget(pacing_));
  pixelPace_ = AfterPixelRefresh(pixelPace_, PixelViewRate(renderer_->PixelPicturePixels()),
                                 nowSeconds, bytes.size());
  if (renderer_->ShowsBlinkingPixels()) {
    blinkingScreen_ = screen;
  }
  ++refreshes_;
  refreshBytes_ += bytes.size();
  if (!bytes.empty()) {
    if (pacing_.on) {
      MirrorAwaitedAnswer('n');
    }
    QueueOutput(bytes);
    pacing_ = AfterWrite(pacing_, MonotonicSeconds(), bytes.size());
    MirrorPacing();
  }
  // A refresh cut to the slow terminal's budget has shown only the upper rows: the screen is
  // offered again, and the next refresh brings the rest as the screen then stands.
  offerAgain_ = !renderer_->ShowsAll();
  return !offerAgain_;
}

// Reads what has come and takes the answers to the request out of it, while one is awaited.
void TerminalBackEnd::TakeStatusReplies() {
  if (!pacing_.awaiting) {
    return;
  }
  TakeInput();
  NoteStatusReplies(MonotonicSeconds());
}

// Takes the answers out of the input read by `nowSeconds`, while one is awaited: the time an
// answer took sets the next refresh's budget, so it is read as soon as it has come, by every
// reading of the input.
void TerminalBackEnd::NoteStatusReplies(double nowSeconds) {
  if (!pacing_.awaiting) {
    return;
  }
  pacing_ = AfterInput(pacing_, keys_.TakeStatusReplies(nowSeconds), nowSeconds);
  answerForOffer_ = offerAgain_ && !pacing_.awaiting;
  MirrorPacing();
  if (!pacing_.on) {
    renderer_->SetRefreshTrailer("");
  }
}

// Before the terminal is given back, the answer to the last request is waited for (not longer
// than the limit), so that it does not arrive at the shell as typed text.
void TerminalBackEnd::AwaitLastReply() {
  while (pacing_.awaiting) {
    pollfd watch{fd_, POLLIN, 0};
    inputSeen_ = poll(&watch, 1, 10) > 0;
    TakeStatusReplies();
  }
}

bool TerminalBackEnd::TakeInput() {
  const double now = MonotonicSeconds();
  if (!inputSeen_ && now - inputCheckedSeconds_ < InputCheckSeconds) {
    return false;
  }
  inputSeen_ = false;
  inputCheckedSeconds_ = now;
  const std::string bytes = ReadInput();
  keys_.Add(bytes, now);
  if (!bytes.empty()) {
    NoteStatusReplies(now);
  }
  return !bytes.empty();
}

std::string TerminalBackEnd::TakeKey() { return keys_.Take(MonotonicSeconds()); }

KeyboardState TerminalBackEnd::Keyboard() { return keys_.Pending(MonotonicSeconds()); }

double TerminalBackEnd::MonotonicSeconds() {
  return RawMonotonicSeconds() - originMonotonicSeconds_;
}

double TerminalBackEnd::TimeOfDaySeconds() { return timeOfDayAtOpenSeconds_; }

int32_t TerminalBackEnd::ClockHundredths() {
  return HundredthsAt(timeOfDayAtOpenSeconds_ + MonotonicSeconds());
}

// In the pixel view blinking cells are the demo's to blink: the sleep wakes when the blink turns
// and shows the screen again.
bool TerminalBackEnd::SleepUntil(double untilSeconds, bool wakeOnInput) {
  while (renderer_->ShowsBlinkingPixels()) {
    const double turnSeconds = NextBlinkTurnSeconds(MonotonicSeconds());
    if (turnSeconds >= untilSeconds) {
      break;
    }
    const SleepEnd end = SleepPart(turnSeconds, wakeOnInput);
    if (end != SleepEnd::TimeUp) {
      return end == SleepEnd::RefreshWanted;
    }
    Show(blinkingScreen_, false);
  }
  return SleepPart(untilSeconds, wakeOnInput) == SleepEnd::RefreshWanted;
}

// The terminal takes the queued bytes during the sleep, as fast as it will.
TerminalBackEnd::SleepEnd TerminalBackEnd::SleepPart(double untilSeconds, bool wakeOnInput) {
  for (;;) {
    if (gone_) {
      HangUp();
    }
    if (answerForOffer_) {
      answerForOffer_ = false;
      return SleepEnd::RefreshWanted;
    }
    // With the repaint signals blocked, a request that came before the decision to sleep is seen
    // here, and one that comes later interrupts the sleep: ppoll unblocks them atomically.
    const sigset_t repaintSignals = RepaintSignals();
    sigset_t before;
    sigprocmask(SIG_BLOCK, &repaintSignals, &before);
    const double remainingSeconds = untilSeconds - MonotonicSeconds();
    if (RepaintSignalPending() || remainingSeconds <= 0) {
      sigprocmask(SIG_SETMASK, &before, nullptr);
      return remainingSeconds <= 0 ? SleepEnd::TimeUp : SleepEnd::Woken;
    }
    // POLLIN when a key should wake the sleep, or while the answer to the last request is
    // awaited and counts: a refresh held back or cut waits for it, or its time will set the next
    // budget. The input is then read as it comes, keys and all, so that the refresh goes at once
    // and the time is the link's, not that of the demo's next look at the input, which in the
    // guy comes half a second later. The answers to small whole refreshes, several a step of
    // the rhythm in the box dance, wake nothing. Otherwise a waiting key would end every sleep
    // at once. Hang-ups are reported whatever is asked for. While bytes are queued, the sleep
    // also wakes when the terminal takes more, and to find out in time that it took none.
    const bool sending = !queued_.empty();
    const bool answerCounts = pacing_.awaiting && (offerAgain_ || AnswerSetsBudget(pacing_));
    const bool watchInput = wakeOnInput || answerCounts;
    const short events = static_cast<short>((watchInput ? POLLIN : 0) | (sending ? POLLOUT : 0));
    pollfd watch{fd_, events, 0};
    const double stallSeconds =
        queuedProgressSeconds_ + StalledWriteSeconds - RawMonotonicSeconds();
    const timespec duration = Duration(
        sending ? std::max(0.0, std::min(remainingSeconds, stallSeconds)) : remainingSeconds);
    sigset_t during = before;
    sigdelset(&during, SIGWINCH);
    sigdelset(&during, SIGCONT);
    const int ready = ppoll(&watch, 1, &duration, &during);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (ready > 0 && HungUp(watch.revents)) {
      HangUp();
    }
    const bool input = ready > 0 && (watch.revents & POLLIN) != 0;
    inputSeen_ = inputSeen_ || input;
    if (input && !wakeOnInput) {
      TakeStatusReplies();
      continue;
    }
    if (sending && ready >= 0 && !input) {
      SendQueued();
      continue;
    }
    return ready == 0 ? SleepEnd::TimeUp : SleepEnd::Woken;
  }
}

std::string TerminalBackEnd::ReadInput() {
  if (gone_) {
    HangUp();
  }
  std::string bytes;
  while (bytes.size() < ReadLimitBytes) {
    pollfd watch{fd_, POLLIN, 0};
    const int ready = poll(&watch, 1, 0);
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready <= 0) {
      break;
    }
    if ((watch.revents & POLLIN) == 0 && HungUp(watch.revents)) {
      HangUp();
    }
    char chunk[ReadChunkBytes];
    const ssize_t got = read(fd_, chunk, sizeof chunk);
    if (got > 0) {
      if (!queued_.empty()) {
        queuedProgressSeconds_ = RawMonotonicSeconds();  // a terminal that talks is there
      }
      RaiseTypedSignals(std::string_view(chunk, static_cast<size_t>(got)));
      bytes.append(chunk, static_cast<size_t>(got));
      continue;
    }
    if (got == 0 || errno == EIO) {
      HangUp();
    }
    if (errno != EINTR && errno != EAGAIN) {
      HangUp();
    }
    break;
  }
  return bytes;
}

// Puts `bytes` after those still queued and writes what the terminal takes now. While they are
// on their way the terminal may already be on the alternate screen or still on it: a restore
// from a handler then leaves it in any case.
void TerminalBackEnd::QueueOutput(std::string_view bytes) {
  if (gone_ || !open_ || bytes.empty()) {
    return;
  }
  const bool after = renderer_ ? renderer_->OnAlternateScreen() : onAlternate_;
  const bool kittyAfter =
      renderer_ ? renderer_->PicturesShownIn() == ImageProtocol::Kitty : kittyShown_;
  MirrorAlternateScreen(onAlternate_ || after);
  MirrorKittyImages(kittyShown_ || kittyAfter);
  onAlternate_ = after;
  kittyShown_ = kittyAfter;
  if (queued_.empty()) {
    queuedProgressSeconds_ = RawMonotonicSeconds();
  }
  queued_ += bytes;
  SendQueued();
}

// On a terminal that is not the demo's controlling one, the keys that would send a signal send it
// here: Ctrl+C and Ctrl+\\ end the demo as they do anywhere else. Ctrl+Z stays a key, since
// nothing could take the terminal back from a stopped demo there.
void TerminalBackEnd::RaiseTypedSignals(std::string_view bytes) const {
  if (!signalsByHand_) {
    return;
  }
  for (const char byte : bytes) {
    const auto typed = static_cast<cc_t>(byte);
    if (typed == found_.c_cc[VINTR] && typed != _POSIX_VDISABLE) {
      raise(SIGINT);
    } else if (typed == found_.c_cc[VQUIT] && typed != _POSIX_VDISABLE) {
      raise(SIGQUIT);
    }
  }
}

// Writes as much of the queue as the terminal takes without waiting; true once all of it is
// written. A terminal that took none of it for the whole limit is given up as gone.
bool TerminalBackEnd::SendQueued() {
  while (queuedTaken_ < queued_.size()) {
    const ssize_t written =
        write(fd_, queued_.data() + queuedTaken_, queued_.size() - queuedTaken_);
    const int error = errno;
    if (written > 0) {
      queuedTaken_ += static_cast<size_t>(written);
      queuedProgressSeconds_ = RawMonotonicSeconds();
      continue;
    }
    if (written < 0 && error == EINTR) {
      continue;
    }
    if (written < 0 && error != EAGAIN) {
      HangUp();  // EIO, EPIPE: the terminal is gone
    }
    if (RawMonotonicSeconds() - queuedProgressSeconds_ >= StalledWriteSeconds) {
      GiveUpStalled();  // the terminal took nothing for the whole limit: do not hang on it
    }
    return false;
  }
  queued_.clear();
  queuedTaken_ = 0;
  MirrorAlternateScreen(onAlternate_);
  MirrorKittyImages(kittyShown_);
  return true;
}

// Waits until the terminal has taken the whole queue, but not while it takes nothing for the
// whole limit.
void TerminalBackEnd::AwaitQueued() {
  while (!SendQueued()) {
    const double leftSeconds = queuedProgressSeconds_ + StalledWriteSeconds - RawMonotonicSeconds();
    pollfd watch{fd_, POLLOUT, 0};
    if (poll(&watch, 1, static_cast<int>(std::ceil(std::max(leftSeconds, 0.0) * 1000))) > 0 &&
        HungUp(watch.revents)) {
      HangUp();
    }
  }
}

// Throws away what the terminal has not taken of the pictures' bytes once the 25-row mode is back,
// the terminal's own output queue included, where nothing else bounds them: on a terminal that
// never answers the queue can hold seconds of a slow link, and the 25-row mode paints over all of
// it. A CAN ends whatever sequence the cut left open, and the next refresh paints anew.
void TerminalBackEnd::DiscardQueued() {
  tcflush(fd_, TCOFLUSH);
  queued_.assign(1, '\x18');
  queuedTaken_ = 0;
  queuedProgressSeconds_ = RawMonotonicSeconds();
  renderer_->Repaint(Size());
}

void TerminalBackEnd::WriteOutput(std::string_view bytes) {
  QueueOutput(bytes);
  if (!gone_ && open_) {
    AwaitQueued();
  }
}

TerminalSize TerminalBackEnd::Size() const {
  winsize size{};
  if (fd_ >= 0 && ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    return TerminalSize{static_cast<int16_t>(std::min<int>(size.ws_col, INT16_MAX)),
                        static_cast<int16_t>(std::min<int>(size.ws_row, INT16_MAX))};
  }
  return TerminalSize{};
}

CellPixels TerminalBackEnd::WindowCellPixels() const {
  winsize size{};
  if (fd_ < 0 || ioctl(fd_, TIOCGWINSZ, &size) != 0) {
    return CellPixels{};
  }
  return CellPixelsFromWindow(size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel);
}

bool TerminalBackEnd::Interactive() {
  return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1 && TerminalFitsBlockMode(Size());
}

void TerminalBackEnd::Close() {
  if (!open_) {
    return;
  }
  // The renderer's closing bytes: the normal screen, the attributes reset, the cursor shown.
  const std::string closing = renderer_ && (!gone_ || stalled_) ? renderer_->Close() : "";
  if (!gone_) {
    try {
      WriteOutput(closing);
      AwaitLastReply();
    } catch (const ProgramEnd&) {
      // The terminal went away during the last words: the modes are set back all the same.
    }
  }
  if (stalled_) {
    CloseStalled(closing);
  }
  if (!gone_ || stalled_) {
    MirrorAlternateScreen(false);
    MirrorKittyImages(false);
  }
  MirrorAwaitedAnswer(0);
  open_ = false;
  // Also after a hang-up: a terminal that only stalled is still there to take its modes back.
  // With every signal held back meanwhile, no continue can take the terminal again between
  // giving it back and putting the handlers away; a deadly one then finds it given back.
  sigset_t everything;
  sigset_t before;
  sigfillset(&everything);
  sigprocmask(SIG_BLOCK, &everything, &before);
  SetModes(found_);
  fcntl(fd_, F_SETFL, foundFlags_);
  RemoveTerminalSignals();
  sigprocmask(SIG_SETMASK, &before, nullptr);
  close(fd_);
  fd_ = -1;
}

// The closing bytes for a terminal that stopped taking output, best effort: what it has not taken
// is thrown away first, so that they fit, and they are written for a bounded time. A CAN before
// them ends a sixel image or other string that the cut left open.
void TerminalBackEnd::CloseStalled(std::string_view rendererClosing) {
  tcflush(fd_, TCOFLUSH);
  const std::string closing = '\x18' + std::string(rendererClosing);
  const double untilSeconds = RawMonotonicSeconds() + StalledCloseSeconds;
  size_t done = 0;
  while (done < closing.size()) {
    const ssize_t written = write(fd_, closing.data() + done, closing.size() - done);
    if (written > 0) {
      done += static_cast<size_t>(written);
      continue;
    }
    const double leftSeconds = untilSeconds - RawMonotonicSeconds();
    if ((written < 0 && errno != EINTR && errno != EAGAIN) || leftSeconds <= 0) {
      return;
    }
    pollfd watch{fd_, POLLOUT, 0};
    poll(&watch, 1, static_cast<int>(std::ceil(leftSeconds * 1000)));
  }
}

void TerminalBackEnd::ReportLine(std::string_view line) { WriteLine(STDERR_FILENO, line); }

double LocalTimeOfDaySeconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const time_t seconds = now.tv_sec;
  tm local{};
  localtime_r(&seconds, &local);
  return ((local.tm_hour * 60.0 + local.tm_min) * 60.0 + local.tm_sec) +
         static_cast<double>(now.tv_nsec) * 1e-9;
}

std::unique_ptr<TerminalBackEnd> OpenTerminalBackEnd(ColorChoice colors, ViewChoice view,
                                                     GlyphTable pixelGlyphs) {
  return std::make_unique<TerminalBackEnd>(colors, view, pixelGlyphs);
}
