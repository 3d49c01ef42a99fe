// Turns the emulated text screen into the bytes that make a Unix terminal show it, on the
// alternate screen with every cell outside the picture black: the 25-row mode at the top left,
// the 50-row mode in the view that the terminal's size and the user's choice give; only the
// cells that changed since the last refresh, each refresh as one piece of output. A renderer keeps
// what its terminal shows and does no I/O itself: screens in, bytes out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "images/ImageSupport.h"
#include "images/PixelPainter.h"
#include "pc/TextScreen.h"
#include "terminal/BoundedText.h"
#include "terminal/ColorSupport.h"
#include "terminal/View.h"

class TerminalRenderer {
 public:
  // A renderer for a terminal of this size and colour mode, taken as showing the normal screen
  // with unknown contents: the first refresh repaints in full. `viewChoice` is the user's choice
  // of view for the 50-row mode, which gives way to a smaller view where it does not fit. A window
  // larger than any screen is laid out in its top left part only (see LargestWindow).
  TerminalRenderer(ColorMode colorMode, TerminalSize size,
                   ViewChoice viewChoice = ViewChoice::Auto);

  // The terminal changed size or lost what it showed (a resize, a return from a stop): lay out
  // for the new size and repaint in full at the next refresh.
  void Repaint(TerminalSize size);

  // The bytes that bring the terminal from what it shows now to `screen`, and from now on take it
  // as showing `screen`. Empty when nothing changed. The view points into the renderer's own
  // output buffer, which is reserved once, so a refresh allocates nothing; it stays valid until
  // the next call of the renderer. Where the bytes would come to more than `budgetBytes`, only
  // the picture's first rows are brought to `screen`, row by row until the budget is spent, and
  // the rest waits for the next refresh (see ShowsAll).
  std::string_view Refresh(const TextScreen& screen,
                           size_t budgetBytes = std::numeric_limits<size_t>::max());

  // Whether the last refresh brought the whole terminal to its screen, not only the first rows.
  bool ShowsAll() const { return showsAll_; }

  // The bytes that give the terminal back after the last refresh: the normal screen, with the
  // 25-row mode's text written at its top left where the demo ended in that mode, the cursor
  // shown at its print position, the attributes reset.
  std::string Close();

  // Whether the terminal shows the alternate screen after the bytes given out so far.
  bool OnAlternateScreen() const { return onAlternate_; }

  // Whether the terminal shows the 25-row mode, the text of the menu and the end screen (or
  // nothing yet), after the bytes given out so far.
  bool ShowsTextMode() const { return layoutRows_ != BlockRows; }

  // Bytes to put at the end of every refresh that writes anything, inside its synchronised
  // update: a request for the terminal to answer (see Pacing.h), or none.
  void SetRefreshTrailer(std::string_view trailer) { trailer_ = trailer; }

  // The terminal shows images as `images` says (their protocol, its cells' pixels, the largest
  // image it shows): where the choice of view allows and the picture comes out large enough, the
  // 50-row mode is drawn as the VGA's pixels, with `glyphs` (8 pixels high). Left to the choice,
  // the picture must be at least as legible as the characters (see PixelPictureLegible). Takes
  // effect at the next repaint; a resize may bring a new cell size with it.
  void SetImages(const ImageSupport& images, GlyphTable glyphs);
  void SetCellPixels(CellPixels cell) { cell_ = cell; }
  // Whether blinking cells show their ink in the pixel view now (the terminal blinks them itself
  // in the character views).
  void SetBlinkVisible(bool visible) { blinkVisible_ = visible; }
  // Whether the pixel view shows blinking cells, which a refresh must turn when the blink does.
  bool ShowsBlinkingPixels() const {
    return layout_.view == View::Pixel && pixels_.ShowsBlinking();
  }
  // Whether the 50-row mode stands on the terminal as the VGA's pixels.
  bool InPixelView() const { return layout_.view == View::Pixel; }
  // The pixels of the picture the pixel view sends (sixel: at the terminal's size; kitty: the
  // VGA's, which the terminal scales), or 0 outside it.
  int64_t PixelPicturePixels() const;
  // The protocol of the pixel view's images that stand on the terminal after the bytes given out
  // so far, or None.
  ImageProtocol PicturesShownIn() const {
    return picturesShown_ ? pixels_.Protocol() : ImageProtocol::None;
  }

  // The terminal's default background as it named it (OSC 11), or empty where it is not known:
  // where it is, every repaint sets the default background to black, so that the border and
  // padding around the cells are black too, and Close sets it back to this one.
  void SetDefaultBackground(std::string_view name);
  // The bytes that set the default background back, for a restore from a signal handler; empty
  // where it is never changed.
  const std::string& BackgroundRestore() const { return backgroundRestore_; }

  // Whether runs of blanks may be erased (the terminal fills erased cells with the current
  // background colour; see ErasesFillWithBackground) or must be written cell by cell.
  void SetBackgroundErase(bool fills) { erasesFill_ = fills; }

 private:
  using Look = uint32_t;

  struct SgrState {
    int ink = -1;  // -1: not a VGA colour (the terminal's default or unknown)
    int paper = -1;
    int blink = -1;
  };

  struct CursorState {
    bool known = false;
    bool pendingWrap = false;  // written into the last column: the column is not to be trusted
    int row = 0;               // terminal row and column, from 1
    int column = 0;
  };

  // The most terminal cells a picture takes: the wide view's 160 x 50.
  static constexpr size_t MaxViewCells = 2 * MaxScreenCells;
  using LookArray = std::array<Look, MaxViewCells>;

  // Where a refresh's painting stands: the output's length and what the terminal is then set to.
  struct PaintMark {
    size_t length = 0;
    SgrState sgr{};
    CursorState cursor{};
    int freshFromRow = 0;
  };

  // How the rest of the picture below a row can be erased in one go.
  enum class RestErase { None, Display, Lines };

  // One cursor move, one cell's colours and glyph, or a short rewritten gap: 96 bytes hold any.
  using Scratch = BoundedText<96>;

  size_t CellIndex(int row, int column) const;
  void ComputeWanted(const TextScreen& screen);
  void ComputeWantedHalfBlocks(const TextScreen& screen);
  void ComputeWantedCells(const TextScreen& screen);
  void PutSgr(Scratch& s, SgrState& sgr, int ink, int paper, int blink) const;
  void PutSgrParameters(Scratch& s, int blink, int ink, int paper) const;
  void PutLook(Scratch& s, SgrState& sgr, Look look) const;
  static void PutAbsoluteMove(Scratch& s, int row, int column);
  static void PutCursorStep(Scratch& s, int distance, char final);
  int PutRelativeMove(Scratch* s, int row, int column) const;
  int PutRowMove(Scratch* s, int row) const;
  int PutColumnMove(Scratch* s, int column) const;
  void PutMove(Scratch& s, int row, int column);
  void AdvanceCursor(int column);
  void PaintChanges();
  void PaintRow(int row, bool lettersApart);
  void ComputeBlankRows();
  bool EraseInLineFits() const;
  RestErase RestEraseAt(int row, int column) const;
  int PaintBlankRun(int row, int column, bool lettersApart);
  size_t PutErase(Scratch& s, SgrState& sgr, int row, int column, int end, RestErase rest) const;
  void PaintByColour(bool lettersOnly);
  bool CursorStandsAt(int row, int column) const;
  void BringCursorTo(int row, int column);
  bool PutGapRewrite(Scratch& s, SgrState& sgr, int row, int gapStart, int column) const;
  void PaintCell(int row, int column);
  void ClearTerminal();
  void PaintMargins();
  void PaintBlackColumns(int row, int column, int end);
  void PaintNotice(bool onBlack);
  void PutCursorAtPrintPosition();
  void LeavePixelView();
  void ChooseLayout(const TextScreen& screen);
  void PaintWithin(size_t budgetBytes);
  PaintMark Mark() const;
  void RewindTo(const PaintMark& mark);
  void CopyPictureLooks(const LookArray& from, LookArray& to) const;
  bool AnyRowChanged() const;
  void Emit(const Scratch& s);
  void EmitText(std::string_view text);

  ColorMode colorMode_;
  TerminalSize size_;
  ViewChoice viewChoice_;
  bool onAlternate_ = false;
  bool repaint_ = true;       // the next refresh clears and paints everything
  bool noticeShown_ = false;  // the too-small notice stands on the screen
  int16_t layoutRows_ = 0;    // the emulated mode the shown looks belong to
  int16_t printRow_ = 1;      // the print position of the last screen refreshed
  int16_t printColumn_ = 1;
  int freshFromRow_ = 0;  // from this picture row down the terminal is as the last clear left it
  int resumeRow_ = 0;     // the picture row a refresh cut by its budget stopped at
  Layout layout_{};
  SgrState sgr_{};
  CursorState cursor_{};
  LookArray shown_{};
  LookArray wanted_{};
  std::array<Look, BlockRows> blankFromRow_{};
  // The cells the wanted looks were last worked out from, in this layout.
  std::array<ScreenCell, MaxScreenCells> computedCells_{};
  bool computedValid_ = false;
  // The paint orders of a refresh on the alternate screen: the cells in colour order; and, where
  // two orders are weighed, what the terminal showed before and the bytes of the first order, all
  // kept for every refresh so that choosing allocates nothing.
  std::array<uint64_t, MaxViewCells> byColour_{};
  LookArray shownBefore_{};
  std::string screenOrder_;
  // What the terminal showed before a refresh with a budget, to paint again within it.
  LookArray shownAtStart_{};
  bool showsAll_ = true;
  std::string out_;
  std::string trailer_;
  bool erasesFill_ = true;
  std::string backgroundRestore_;
  bool backgroundBlack_ = false;  // the terminal's default background is black now
  PixelPainter pixels_;
  CellPixels cell_{};
  PixelSize imageLimit_{};
  bool blinkVisible_ = true;
  bool picturesShown_ = false;  // images of the pixel view stand on the terminal
};

// The VGA colour (0 to 15) that one emulated cell shows as one half of a terminal cell in the
// half-block view: its background for a blank (0, 32, 255), otherwise its foreground (the full
// block, the half blocks, the shades and every other character, so text becomes coloured streaks).
uint8_t HalfBlockColor(const ScreenCell& cell);

// The SGR parameters that select VGA colour 0 to 15 as foreground or background, for example
// "34" (Ansi16, VGA 1), "38;5;130" (Indexed256, VGA 6) or "48;2;0;0;170" (TrueColor, VGA 1 as
// background).
std::string SgrColorParameters(ColorMode colorMode, uint8_t vgaColor, bool background);
