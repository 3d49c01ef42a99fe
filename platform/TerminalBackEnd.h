// The back end for a real Unix terminal: the controlling terminal in raw mode, its size and
// signals, the real clock, and the terminal given back as it was found on every way out. One may
// be open at a time, since the signal handlers it installs belong to the whole process.
#pragma once

#include <termios.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/BackEnd.h"
#include "images/ImageSupport.h"
#include "images/PixelPace.h"
#include "raster/VgaRaster.h"
#include "terminal/ColorSupport.h"
#include "terminal/KeyQueue.h"
#include "terminal/Pacing.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/TerminalReplies.h"

class TerminalBackEnd final : public BackEnd {
 public:
  // Takes over the controlling terminal and finds its colours: `colors` when the user chose, else
  // from the environment and, where that does not settle it, from the terminal's replies to one
  // round of questions at start. Where `view` lets the pictures be pixels, the same round asks
  // whether the terminal shows images and how large its cells are. The 50-row mode is shown in the
  // view `view` where it fits, else in the largest that does; the pixel view draws with
  // `pixelGlyphs`, and without them there is none. With no terminal at all, or one that cannot
  // show the demo (TERM=dumb), writes one line on standard error and throws ProgramEnd with
  // status 255.
  explicit TerminalBackEnd(ColorChoice colors = ColorChoice::Auto,
                           ViewChoice view = ViewChoice::Auto, GlyphTable pixelGlyphs = {});
  ~TerminalBackEnd() override;
  TerminalBackEnd(const TerminalBackEnd&) = delete;
  TerminalBackEnd& operator=(const TerminalBackEnd&) = delete;

  std::string BlockModeRefusal() override;
  bool TakeRepaintRequest() override;
  bool Show(const TextScreen& screen, bool repaint) override;
  bool TakeInput() override;
  std::string TakeKey() override;
  KeyboardState Keyboard() override;
  double MonotonicSeconds() override;
  double TimeOfDaySeconds() override;
  int32_t ClockHundredths() override;
  bool SleepUntil(double untilSeconds, bool wakeOnInput) override;
  bool Interactive() override;
  void Close() override;
  void ReportLine(std::string_view line) override;

  // Below the seam, for the back end's own tests: the bytes that have arrived, without waiting;
  // bytes written whole after those still queued, waiting a bounded time while the terminal
  // takes none; the size now.
  std::string ReadInput();
  void WriteOutput(std::string_view bytes);
  TerminalSize Size() const;
  // What the terminal was found to offer for images at start: no protocol where it was not asked
  // (a character view chosen, GNU screen, the Linux console) or offers none.
  ImageSupport Images() const { return images_; }
  // The size of a cell in pixels as the terminal's window size tells it now; 0 where unknown.
  CellPixels WindowCellPixels() const;
  // How many refreshes were shown, how many bytes they wrote, and how many were held back for a
  // slow terminal, for the benchmarks.
  size_t Refreshes() const { return refreshes_; }
  size_t RefreshBytes() const { return refreshBytes_; }
  size_t HeldBack() const { return heldBack_; }

 private:
  [[noreturn]] void NoTerminal(const char* what);
  ReplyScan AskAtStart(bool askColors, bool askImages, bool askKitty);
  ReplyScan AskTerminal(std::string_view query);
  [[noreturn]] void HangUp();
  [[noreturn]] void GiveUpStalled();
  void CloseStalled(std::string_view rendererClosing);
  void MirrorPacing() const;
  void SetModes(const termios& modes);
  void RaiseTypedSignals(std::string_view bytes) const;
  void QueueOutput(std::string_view bytes);
  bool SendQueued();
  void AwaitQueued();
  void DiscardQueued();
  void TakeStatusReplies();
  void NoteStatusReplies(double nowSeconds);
  void AwaitLastReply();
  // How a sleep ended: its time ran out; input or a repaint request woke it; or the answer came
  // that a refresh the terminal could not take whole was waiting for.
  enum class SleepEnd { TimeUp, Woken, RefreshWanted };
  SleepEnd SleepPart(double untilSeconds, bool wakeOnInput);

  bool open_ = false;
  bool gone_ = false;
  bool stalled_ = false;  // gone because it took no output for the whole limit, but still there
  // When the input was last looked at, and whether a sleep has seen some arrive since.
  double inputCheckedSeconds_ = -1.0;
  bool inputSeen_ = false;
  int fd_ = -1;
  bool signalsByHand_ = false;  // the terminal is not the controlling one: see RaiseTypedSignals
  termios found_{};
  termios raw_{};
  int foundFlags_ = 0;
  double originMonotonicSeconds_ = 0;
  double timeOfDayAtOpenSeconds_ = 0;
  bool onAlternate_ = false;  // what the terminal shows once the queued bytes are written
  bool kittyShown_ = false;   // kitty images of the pixel view stand on it then
  // The bytes of the last refresh that the terminal has not taken yet: the demo never waits for
  // a terminal, it writes what the terminal takes and the rest during its sleeps.
  std::string queued_;
  size_t queuedTaken_ = 0;
  double queuedProgressSeconds_ = 0;  // when the terminal last took some of them
  size_t refreshes_ = 0;
  size_t refreshBytes_ = 0;
  size_t heldBack_ = 0;
  bool offerAgain_ = false;  // the last refresh was held back or cut: the screen is to come again
  // The answer that such a refresh waited for has come since: the next sleep ends at once, once.
  bool answerForOffer_ = false;
  PacingState pacing_{};
  PixelPace pixelPace_{};
  ImageSupport images_{};
  TextScreen blinkingScreen_{};  // the last screen shown, while the pixel view blinks some of it
  std::optional<TerminalRenderer> renderer_;  // made once the terminal's size is known
  KeyQueue keys_;
};

// The local time of day in seconds since midnight, from the system's clock: where the back end's
// PC clock starts.
double LocalTimeOfDaySeconds();

// The back end on the controlling terminal, as a new object; see the constructor.
std::unique_ptr<TerminalBackEnd> OpenTerminalBackEnd(ColorChoice colors = ColorChoice::Auto,
                                                     ViewChoice view = ViewChoice::Auto,
                                                     GlyphTable pixelGlyphs = {});
