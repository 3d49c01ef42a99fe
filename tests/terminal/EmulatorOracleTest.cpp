// The oracle for the terminal renderer: a whole simulated run, every refresh's bytes fed into
// libvterm of the simulated terminal's size, and after every refresh the screen libvterm shows
// compared with the emulated screen, cell by cell, glyph and colour, in all three colour modes and
// in the wide view (160 x 50 and larger), the full view (80 x 50), the half-block view (80 x 25
// down to 80 x 23), in chosen views, and across resizes from one view to another; every cell
// outside the picture must be black, as around a monitor's picture, also where the terminal does
// not erase in the current colour; and after the run the normal screen must hold the last text
// of the 25-row mode and nothing else. A terminal with eight dim backgrounds is libvterm that
// shows every bright background as the dim one, as the Linux console does.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "console/CellBuffer.h"
#include "console/Console.h"
#include "pc/Cp437.h"
#include "sequencer/Demo.h"
#include "simulation/SimulatedBackEnd.h"
#include "terminal/TerminalRenderer.h"
#include "tests/support/ScreenText.h"
#include "tests/support/Simulate.h"
#include "tools/VtermScreen.h"

namespace {

// What a viewer sees in one terminal cell, in a canonical form: a blank has only a paper colour;
// a full block is a blank of its ink; a lower (right) half block is an upper (left) half block
// with the colours swapped; a glyph drawn in its paper colour is a blank.
struct Visual {
  char32_t glyph = U' ';
  int ink = -1;
  int paper = -1;
  bool blink = false;

  bool operator==(const Visual&) const = default;
};

Visual Canonical(char32_t glyph, int ink, int paper, bool blink) {
  if (glyph == U' ' || glyph == U'\u00A0' || (ink == paper && ink >= 0)) {
    return Visual{U' ', -1, paper, false};
  }
  if (glyph == U'\u2588' && !blink) {
    return Visual{U' ', -1, ink, false};
  }
  if (glyph == U'\u2584' && !blink) {
    return Visual{U'\u2580', paper, ink, false};
  }
  if (glyph == U'\u2590' && !blink) {
    return Visual{U'\u258C', paper, ink, false};
  }
  return Visual{glyph, ink, paper, blink};
}

// The emulated cell as the PC shows it.
Visual Expected(const ScreenCell& cell) {
  return Canonical(Cp437ToUnicode(cell.character), cell.attribute & 15, (cell.attribute >> 4) & 7,
                   (cell.attribute & 0x80) != 0);
}

// The two terminal cells that show one emulated cell in the wide view: a letter and a blank of its
// paper; a left or right half block as a column of its ink and one of its paper; any other block
// or a blank twice.
std::pair<Visual, Visual> ExpectedWide(const ScreenCell& cell) {
  const Visual visual = Expected(cell);
  const int ink = cell.attribute & 15;
  const int paper = (cell.attribute >> 4) & 7;
  const bool blink = (cell.attribute & 0x80) != 0;
  const Visual solid = Canonical(U'\u2588', ink, paper, blink);
  const Visual blank{U' ', -1, paper, false};
  if (cell.character == 221) {
    return {solid, blank};
  }
  if (cell.character == 222) {
    return {blank, solid};
  }
  const bool blockElement =
      visual.glyph == U' ' || (visual.glyph >= U'\u2580' && visual.glyph <= U'\u259F');
  return {visual, blockElement ? visual : blank};
}

// The colour of one emulated cell in the half-block view.
int HalfColour(const ScreenCell& cell) {
  const bool blank = cell.character == 0 || cell.character == 32 || cell.character == 255;
  return blank ? (cell.attribute >> 4) & 7 : cell.attribute & 15;
}

std::string Describe(const Visual& visual) {
  char text[80];
  std::snprintf(text, sizeof text, "U+%04X ink %d paper %d%s", static_cast<unsigned>(visual.glyph),
                visual.ink, visual.paper, visual.blink ? " blink" : "");
  return text;
}

struct OracleCase {
  const char* name;
  ColorMode colorMode;
  TerminalSize size;
  std::vector<std::pair<double, TerminalSize>> resizes;
  bool wholeDemo;
  ViewChoice view = ViewChoice::Auto;
  size_t budgetBytes = std::numeric_limits<size_t>::max();
};

class Oracle {
 public:
  explicit Oracle(const OracleCase& c) : case_(c), size_(c.size) {
    terminal_ = std::make_unique<VtermScreen>(c.size.rows, c.size.columns);
  }

  void ApplyResizes(double atSeconds) {
    while (nextResize_ < case_.resizes.size() && case_.resizes[nextResize_].first <= atSeconds) {
      size_ = case_.resizes[nextResize_].second;
      terminal_->Resize(size_.rows, size_.columns);
      ++nextResize_;
    }
  }

  void Output(double atSeconds, std::string_view bytes) {
    ApplyResizes(atSeconds);
    terminal_->Feed(bytes);
    totalBytes_ += bytes.size();
  }

  void Refresh(double atSeconds, const TextScreen& screen) {
    ApplyResizes(atSeconds);
    ++refreshes_;
    if (failures_ >= 8) {
      return;
    }
    Compare(atSeconds, screen);
    if (screen.rows == BlockRows) {
      ++blockRefreshes_;
    }
  }

  void Fail(double atSeconds, const std::string& what) {
    ++failures_;
    ADD_FAILURE() << case_.name << ", refresh " << refreshes_ << " at " << atSeconds << " s ("
                  << size_.columns << " x " << size_.rows << "): " << what;
  }

  // The view the 50-row mode should have at the terminal's size now: the largest that fits (wide
  // from 160 x 50, full from 80 x 50, half blocks from 80 x 23), no larger than the case chose.
  View ExpectedView() const {
    const bool wideFits = size_.columns >= 160 && size_.rows >= 50;
    const bool fullFits = size_.columns >= 80 && size_.rows >= 50;
    if (wideFits && (case_.view == ViewChoice::Auto || case_.view == ViewChoice::Wide)) {
      return View::Wide;
    }
    if (fullFits && case_.view != ViewChoice::HalfBlock) {
      return View::Full;
    }
    return View::HalfBlock;
  }

  void Compare(double atSeconds, const TextScreen& screen) {
    const bool tooSmall = size_.columns < 80 || size_.rows < 23;
    const bool block = screen.rows == BlockRows;
    if (!terminal_->OnAlternateScreen()) {
      Fail(atSeconds, "the demo is not on the alternate screen");
      return;
    }
    if (terminal_->ScrolledLines() != 0) {
      Fail(atSeconds, "the terminal scrolled");
      return;
    }
    if (tooSmall) {
      ++noticeRefreshes_;
      const std::string notice = terminal_->RowText(1) + " " + terminal_->RowText(2);
      if (notice.find("at least 80 x 23") == std::string::npos) {
        Fail(atSeconds, "no notice on a terminal that is too small: \"" + notice + "\"");
      }
      // The notice in light grey, and all around it black.
      for (int row = 1; row <= size_.rows; ++row) {
        for (int column = 1; column <= size_.columns; ++column) {
          const Visual shown = Shown(row, column);
          if (shown.paper != 0 || (shown.glyph != U' ' && shown.ink != 7)) {
            Fail(atSeconds, "notice cell " + std::to_string(row) + "," + std::to_string(column) +
                                " shows " + Describe(shown));
            return;
          }
        }
      }
      return;
    }
    if (block && terminal_->CursorVisible()) {
      Fail(atSeconds, "the cursor shows in the 50-row mode");
    }
    const View view = block ? ExpectedView() : View::Full;
    if (view == View::HalfBlock) {
      const int terminalRows = std::min<int>(25, size_.rows);
      if (!MarginsBlack(atSeconds, (size_.rows - terminalRows) / 2, terminalRows,
                        (size_.columns - 80) / 2, 80)) {
        return;
      }
      CompareHalfBlocks(atSeconds, screen);
      ++halfBlockRefreshes_;
      return;
    }
    if (view == View::Wide) {
      ++wideRefreshes_;
    }
    const int width = view == View::Wide ? 160 : 80;
    const int rowOffset = block ? (size_.rows - BlockRows) / 2 : 0;
    const int columnOffset = block ? (size_.columns - width) / 2 : 0;
    const int rows = std::min<int>(screen.rows, size_.rows);
    if (!MarginsBlack(atSeconds, rowOffset, rows, columnOffset, width)) {
      return;
    }
    for (int row = 1; row <= rows; ++row) {
      for (int column = 1; column <= 80; ++column) {
        const ScreenCell& cell =
            CellAt(screen, static_cast<int16_t>(row), static_cast<int16_t>(column));
        const std::string where = "cell " + std::to_string(row) + "," + std::to_string(column) +
                                  " (character " + std::to_string(cell.character) + ", attribute " +
                                  std::to_string(cell.attribute) + ")";
        if (view == View::Wide) {
          const int left = columnOffset + 2 * column - 1;
          const auto [expectedLeft, expectedRight] = ExpectedWide(cell);
          const Visual shownLeft = Shown(row + rowOffset, left);
          const Visual shownRight = Shown(row + rowOffset, left + 1);
          if (!(expectedLeft == shownLeft) || !(expectedRight == shownRight)) {
            Fail(atSeconds, where + " should show " + Describe(expectedLeft) + " | " +
                                Describe(expectedRight) + " but shows " + Describe(shownLeft) +
                                " | " + Describe(shownRight));
            return;
          }
          continue;
        }
        const Visual expected = Expected(cell);
        const Visual shown = Shown(row + rowOffset, column + columnOffset);
        if (!(expected == shown)) {
          Fail(atSeconds,
               where + " should show " + Describe(expected) + " but shows " + Describe(shown));
          return;
        }
      }
    }
    if (!block) {
      const int cursorRow = std::min<int>(screen.printRow, rows);
      const int cursorColumn = std::min<int>(screen.printColumn, 80);
      if (!terminal_->CursorVisible() || terminal_->CursorRow() != cursorRow ||
          terminal_->CursorColumn() != cursorColumn) {
        Fail(atSeconds, "the cursor stands at " + std::to_string(terminal_->CursorRow()) + "," +
                            std::to_string(terminal_->CursorColumn()) +
                            (terminal_->CursorVisible() ? "" : " hidden") +
                            ", not at the print position " + std::to_string(cursorRow) + "," +
                            std::to_string(cursorColumn));
      }
    }
  }

  // Whether every terminal cell outside the picture, which stands `rows` rows and `columns` columns
  // large after `rowOffset` rows and `columnOffset` columns, is a black blank; a failure if not.
  bool MarginsBlack(double atSeconds, int rowOffset, int rows, int columnOffset, int columns) {
    const Visual black{U' ', -1, 0, false};
    for (int row = 1; row <= size_.rows; ++row) {
      for (int column = 1; column <= size_.columns; ++column) {
        const bool inPicture = row > rowOffset && row <= rowOffset + rows &&
                               column > columnOffset && column <= columnOffset + columns;
        if (inPicture || Shown(row, column) == black) {
          continue;
        }
        Fail(atSeconds, "margin cell " + std::to_string(row) + "," + std::to_string(column) +
                            " shows " + Describe(Shown(row, column)) + ", not black");
        return false;
      }
    }
    return true;
  }

  // The terminal cell in canonical form; a colour of the wrong kind for the mode counts as none.
  Visual Shown(int row, int column) const {
    const VtermCell cell = terminal_->At(row, column);
    const VtermColorKind kind = case_.colorMode == ColorMode::TrueColor ? VtermColorKind::Rgb
                                : case_.colorMode == ColorMode::Indexed256
                                    ? VtermColorKind::Palette256
                                    : VtermColorKind::Indexed;
    const int ink = cell.ink.kind == kind ? cell.ink.vga : -2;
    int paper = cell.paper.kind == kind ? cell.paper.vga : -3;
    if (case_.colorMode == ColorMode::Ansi16DimBackgrounds && paper >= 8) {
      paper -= 8;  // the console takes SGR 100-107 as 40-47
    }
    if (cell.reverse || cell.width != 1) {
      return Visual{U'?', -4, -4, false};
    }
    return Canonical(cell.glyph, ink, paper, cell.blink);
  }

  // Two picture rows per terminal row; a terminal under 25 rows loses the pairs it lacks at both
  // ends, the odd one at the bottom (at 23 rows it shows picture rows 3 to 48). With eight dim
  // backgrounds, a cell of two different bright halves shows one of them as its dim colour.
  void CompareHalfBlocks(double atSeconds, const TextScreen& screen) {
    const int terminalRows = std::min<int>(25, size_.rows);
    const int pairsCutAbove = (25 - terminalRows) / 2;
    const int rowOffset = (size_.rows - terminalRows) / 2;
    const int columnOffset = (size_.columns - 80) / 2;
    for (int row = 1; row <= terminalRows; ++row) {
      const int upperRow = 2 * (row + pairsCutAbove) - 1;
      for (int column = 1; column <= 80; ++column) {
        const int upper = HalfColour(
            CellAt(screen, static_cast<int16_t>(upperRow), static_cast<int16_t>(column)));
        const int lower = HalfColour(
            CellAt(screen, static_cast<int16_t>(upperRow + 1), static_cast<int16_t>(column)));
        const Visual shown = Shown(row + rowOffset, column + columnOffset);
        int shownUpper = -5;
        int shownLower = -5;
        if (shown.glyph == U' ') {
          shownUpper = shownLower = shown.paper;
        } else if (shown.glyph == U'\u2580' && !shown.blink) {
          shownUpper = shown.ink;
          shownLower = shown.paper;
        }
        const bool dimBackgrounds = case_.colorMode == ColorMode::Ansi16DimBackgrounds;
        if (dimBackgrounds && upper >= 8 && lower >= 8 && upper != lower) {
          ++twoBrightHalves_;
          if ((shownUpper == upper && shownLower == lower - 8) ||
              (shownUpper == upper - 8 && shownLower == lower)) {
            continue;
          }
        }
        if (shownUpper != upper || shownLower != lower) {
          Fail(atSeconds, "half-block cell " + std::to_string(row) + "," + std::to_string(column) +
                              " should show " + std::to_string(upper) + " over " +
                              std::to_string(lower) + " but shows " + Describe(shown));
          return;
        }
      }
    }
  }

  // After the run: the normal screen, holding the last text of the 25-row mode at its top left
  // and the rest in the default colours, as the shell left it; the cursor shown, the attributes
  // reset (a character written now comes out in the terminal's default colours at the cursor).
  void CheckClosed(const TextScreen& screen) {
    EXPECT_FALSE(terminal_->OnAlternateScreen()) << case_.name;
    if (screen.rows != BlockRows && size_.columns >= 80 && size_.rows >= 23) {
      const int rows = std::min<int>(screen.rows, size_.rows);
      int wrong = 0;
      for (int row = 1; row <= size_.rows; ++row) {
        for (int column = 1; column <= size_.columns; ++column) {
          const VtermCell cell = terminal_->At(row, column);
          const bool right =
              row <= rows && column <= 80
                  ? Shown(row, column) == Expected(CellAt(screen, static_cast<int16_t>(row),
                                                          static_cast<int16_t>(column)))
                  : cell.glyph == U' ' && cell.paper.kind == VtermColorKind::Default;
          wrong += right ? 0 : 1;
        }
      }
      EXPECT_EQ(wrong, 0) << case_.name << ": cells of the normal screen not as the text left it";
    }
    EXPECT_TRUE(terminal_->CursorVisible()) << case_.name;
    if (size_.columns >= 80 && size_.rows >= 23) {
      EXPECT_EQ(terminal_->CursorRow(),
                std::min<int>(screen.printRow, std::min<int>(25, size_.rows)))
          << case_.name;
      EXPECT_EQ(terminal_->CursorColumn(), std::min<int>(screen.printColumn, 80)) << case_.name;
    }
    const int row = terminal_->CursorRow();
    const int column = terminal_->CursorColumn();
    terminal_->Feed("Q");
    const VtermCell cell = terminal_->At(row, column);
    EXPECT_EQ(cell.glyph, U'Q') << case_.name;
    EXPECT_EQ(cell.ink.kind, VtermColorKind::Default) << case_.name;
    EXPECT_EQ(cell.paper.kind, VtermColorKind::Default) << case_.name;
    EXPECT_FALSE(cell.blink) << case_.name;
  }

  const OracleCase& case_;
  TerminalSize size_;
  std::unique_ptr<VtermScreen> terminal_;
  size_t nextResize_ = 0;
  int refreshes_ = 0;
  int blockRefreshes_ = 0;
  int halfBlockRefreshes_ = 0;
  int wideRefreshes_ = 0;
  int noticeRefreshes_ = 0;
  int twoBrightHalves_ = 0;  // half-block cells compared whose halves are different bright colours
  int failures_ = 0;
  size_t totalBytes_ = 0;
};

// A run of its own that touches what the renderer must get right: every character and colour in
// the 25-row mode, wrapping and scrolling, the block screen with frames of boxes in all 256
// attribute values (blink included), text printed over the blocks as the credits rain does, rows
// and screens that end in runs of one colour, a return to the 25-row mode and back, and an ending
// in the 25-row mode.
void OwnRoutine() {
  SetForeground(7);
  PrintText("The 25-row mode: every character of code page 437 in every colour.", LineEnd::With);
  for (int colour = 0; colour < 32; ++colour) {
    SetForeground(static_cast<int16_t>(colour));
    std::string text;
    for (int k = 0; k < 8; ++k) {
      text.push_back(static_cast<char>((colour * 8 + k) & 255));
    }
    PrintText(text, LineEnd::Without);
    ShowFrame();
  }
  PrintText("", LineEnd::With);
  SetForeground(14);
  for (int byte = 0; byte < 256; ++byte) {
    const char text[1] = {static_cast<char>(byte)};
    PrintText(std::string_view(text, 1), LineEnd::Without);
    if (byte % 37 == 0) {
      ShowFrame();
    }
  }
  for (int line = 0; line < 30; ++line) {
    SetForeground(static_cast<int16_t>(line % 16));
    PrintText("A line that scrolls the screen, number " + std::to_string(line), LineEnd::With);
    ShowFrame();
  }
  SetForeground(7);
  PrintText(std::string(80, '='), LineEnd::Without);  // the print position past the row's end
  ShowFrame();

  PrepareBlockScreen();
  for (int frame = 0; frame < 120; ++frame) {
    ClearBuffer();
    const int16_t value = static_cast<int16_t>(frame * 37 % 256);
    FillBox(static_cast<int16_t>(1 + frame % 60), static_cast<int16_t>(1 + frame % 40),
            static_cast<int16_t>(20 + frame % 60), static_cast<int16_t>(10 + frame % 40), value);
    FillBox(static_cast<int16_t>(40 - frame % 30), 20, 60, static_cast<int16_t>(30 + frame % 20),
            static_cast<int16_t>(frame % 16));
    FillBox(3, 3, 5, 48, static_cast<int16_t>(256 + frame % 16));
    FillBox(70, static_cast<int16_t>(1 + frame % 50), 72, static_cast<int16_t>(1 + frame % 50), -1);
    for (int x = 1; x <= 80; x += 7) {
      FillBox(static_cast<int16_t>(x), static_cast<int16_t>(1 + (x + frame) % 50),
              static_cast<int16_t>(x), static_cast<int16_t>(1 + (x + frame) % 50),
              static_cast<int16_t>((x + frame) % 16));
    }
    PresentBuffer();
  }
  // Only a last-column cell changes from one frame to the next, then only the bottom-right one:
  // on a terminal just wide enough each write there leaves the cursor waiting to wrap, and the
  // next write must move it first.
  for (int frame = 0; frame < 12; ++frame) {
    const int16_t row = frame < 6 ? 25 : 50;
    FillBox(80, row, 80, row, static_cast<int16_t>(1 + frame));
    PresentBuffer();
  }
  // Text over the blocks, as the credits rain prints it.
  for (int step = 0; step < 60; ++step) {
    SetForeground(
        static_cast<int16_t>(step % 4 == 0 ? 0 : (step % 3 == 0 ? 8 : (step % 2 == 0 ? 4 : 7))));
    MoveCursor(static_cast<int16_t>(1 + step * 7 % 50), static_cast<int16_t>(1 + step * 13 % 70));
    PrintText("Vortalune \x01\x02\xB0\xB1\xB2\xDB\xDC\xDD\xDE\xDF", LineEnd::Without);
    ShowFrame();
  }
  PrepareBlockScreen();
  for (int frame = 0; frame < 40; ++frame) {
    for (int i = 1; i <= CellCount; ++i) {
      CellBuffer[static_cast<size_t>(i)] =
          static_cast<int16_t>((i * 7 + frame * 3) % 16 + ((i / 80 + frame) % 8) * 16);
    }
    PresentBuffer();
  }
  // Rows that end in runs of one colour, bright ones too, the rest of the screen in one colour,
  // a row painted from its first column just after a write into the last column of the row
  // above (the cursor waiting to wrap), and now and then a screen that goes blank: the erases.
  for (int frame = 0; frame < 32; ++frame) {
    ClearBuffer();
    FillBox(static_cast<int16_t>(1 + frame * 2), static_cast<int16_t>(1 + frame % 9), 80,
            static_cast<int16_t>(12 + frame % 9), static_cast<int16_t>(frame % 16));
    FillBox(1, static_cast<int16_t>(30 + frame % 12), 80, 50,
            static_cast<int16_t>(frame * 5 % 16 + (frame % 3 == 0 ? 128 : 0)));
    FillBox(80, 25, 80, 25, static_cast<int16_t>(frame % 7 + 1));
    FillBox(1, 26, static_cast<int16_t>(frame % 2 == 0 ? 80 : 10 + frame), 26,
            static_cast<int16_t>(frame % 5 + 9));
    PresentBuffer();
    if (frame % 8 == 7) {
      ClearBuffer();
      PresentBuffer();
    }
  }
  SetTextMode(80, 25);
  // Text on rows whose ends are blanks of another background, then the screen cleared.
  SetForeground(11);
  PrintText("A row that ends in magenta", LineEnd::With);
  PrintText("and one that ends in blue", LineEnd::With);
  for (int column = 20; column <= 80; ++column) {
    WriteAttribute(static_cast<int16_t>(column), 0x5E);
    WriteAttribute(static_cast<int16_t>(80 + column + 5), 0x1B);
  }
  ShowFrame();
  ClearScreen();
  ShowFrame();
  SetForeground(15);
  PrintText("Forty ticks of quiet rain", LineEnd::With);
  SetForeground(7);
  PrintText("Vortalune", LineEnd::Without);
  ShowFrame();
}

void RunCase(const OracleCase& c) {
  Oracle oracle(c);
  SimulationScript script;
  script.terminalSize = c.size;
  script.colorMode = c.colorMode;
  script.viewChoice = c.view;
  script.resizes = c.resizes;
  script.refreshBudgetBytes = c.budgetBytes;
  script.onOutput = [&oracle](double at, std::string_view bytes) { oracle.Output(at, bytes); };
  script.onRefresh = [&oracle](double at, const TextScreen& screen) { oracle.Refresh(at, screen); };
  if (c.wholeDemo) {
    // The start menu's choice "2": the pictures, read from the build's pictures directory.
    script.input.push_back(SimulatedInput{0.5, "2"});
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(PicturesDirectory().c_str()), 0) << PicturesDirectory();
    const SimulationRecord record = Simulate(script, [] { RunDemo(); });
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_EQ(record.exitStatus.value_or(-1), 0) << c.name;
  } else {
    Simulate(script, [] { OwnRoutine(); });
  }
  oracle.CheckClosed(CurrentScreen());
  EXPECT_EQ(oracle.failures_, 0) << c.name;
  EXPECT_GT(oracle.refreshes_, c.wholeDemo ? 0 : 100) << c.name;
  EXPECT_GT(oracle.blockRefreshes_, 0) << c.name;
  std::printf(
      "%s: %d refreshes (%d of the 50-row mode, %d wide, %d half-block, %d notice), %zu bytes\n",
      c.name, oracle.refreshes_, oracle.blockRefreshes_, oracle.wideRefreshes_,
      oracle.halfBlockRefreshes_, oracle.noticeRefreshes_, oracle.totalBytes_);
  if (c.colorMode == ColorMode::Ansi16DimBackgrounds && oracle.halfBlockRefreshes_ > 0) {
    std::printf("%s: %d half-block cells of two bright halves, one of them dim\n", c.name,
                oracle.twoBrightHalves_);
  }
}

const std::vector<std::pair<double, TerminalSize>> Resizes = {
    {0.3, TerminalSize{80, 24}}, {2.0, TerminalSize{100, 60}}, {2.6, TerminalSize{60, 20}},
    {2.9, TerminalSize{80, 25}}, {3.3, TerminalSize{132, 43}}, {3.6, TerminalSize{160, 50}},
    {3.8, TerminalSize{80, 50}}, {4.1, TerminalSize{200, 60}}, {4.4, TerminalSize{81, 30}},
    {4.7, TerminalSize{80, 23}},
};

// Sizes across every view, spread over a whole demo run of about 61 virtual seconds, so that each
// scene and the end screen meet a resize: the guy from 0.5 s, the box dance from 10.5 s, the skull
// from 20.5 s, the credits rain from 31 s, the text from 41 s, the end screen from 51 s.
const std::vector<std::pair<double, TerminalSize>> DemoResizes = {
    {3.0, TerminalSize{80, 24}},   {6.0, TerminalSize{200, 60}},  {8.0, TerminalSize{100, 60}},
    {9.0, TerminalSize{60, 20}},   {11.0, TerminalSize{80, 25}},  {14.0, TerminalSize{132, 43}},
    {17.0, TerminalSize{160, 50}}, {20.0, TerminalSize{80, 50}},  {23.0, TerminalSize{200, 60}},
    {26.0, TerminalSize{81, 30}},  {30.0, TerminalSize{80, 23}},  {33.0, TerminalSize{80, 24}},
    {38.0, TerminalSize{170, 55}}, {44.0, TerminalSize{80, 50}},  {50.0, TerminalSize{160, 51}},
    {56.0, TerminalSize{80, 23}},  {59.0, TerminalSize{100, 40}},
};

}  // namespace

TEST(EmulatorOracle, FullViewTrueColor) {
  RunCase({"full view, 24-bit", ColorMode::TrueColor, {80, 50}, {}, false});
}

TEST(EmulatorOracle, FullViewAnsi16) {
  RunCase({"full view, 16 colours", ColorMode::Ansi16, {80, 50}, {}, false});
}

TEST(EmulatorOracle, FullViewIndexed256) {
  RunCase({"full view, 256 colours", ColorMode::Indexed256, {80, 50}, {}, false});
}

TEST(EmulatorOracle, HalfBlockView25RowsTrueColor) {
  RunCase({"half blocks 80 x 25, 24-bit", ColorMode::TrueColor, {80, 25}, {}, false});
}

TEST(EmulatorOracle, HalfBlockView24RowsAnsi16) {
  RunCase({"half blocks 80 x 24, 16 colours", ColorMode::Ansi16, {80, 24}, {}, false});
}

TEST(EmulatorOracle, HalfBlockView25RowsAnsi16) {
  RunCase({"half blocks 80 x 25, 16 colours", ColorMode::Ansi16, {80, 25}, {}, false});
}

TEST(EmulatorOracle, HalfBlockView24RowsIndexed256) {
  RunCase({"half blocks 80 x 24, 256 colours", ColorMode::Indexed256, {80, 24}, {}, false});
}

TEST(EmulatorOracle, WideView) {
  RunCase({"wide view, 24-bit", ColorMode::TrueColor, {160, 50}, {}, false});
  RunCase({"wide view, 16 colours", ColorMode::Ansi16, {161, 51}, {}, false});
  RunCase({"wide view, 256 colours", ColorMode::Indexed256, {200, 60}, {}, false});
}

// The Linux console: bright backgrounds show as the dim ones, so every bright colour must be an
// ink, in every view and across resizes from one to another.
TEST(EmulatorOracle, EightDimBackgrounds) {
  constexpr ColorMode Console = ColorMode::Ansi16DimBackgrounds;
  RunCase({"full view, dim backgrounds", Console, {80, 50}, {}, false});
  RunCase({"half blocks 80 x 25, dim backgrounds", Console, {80, 25}, {}, false});
  RunCase({"wide view, dim backgrounds", Console, {160, 50}, {}, false});
  RunCase({"resizes, dim backgrounds", Console, {128, 48}, Resizes, false});
}

TEST(EmulatorOracle, WholeDemoOnEightDimBackgrounds) {
  constexpr ColorMode Console = ColorMode::Ansi16DimBackgrounds;
  RunCase({"demo, full view, dim backgrounds", Console, {80, 50}, {}, true});
  RunCase({"demo, half blocks 80 x 25, dim backgrounds", Console, {80, 25}, {}, true});
  RunCase({"demo, half blocks 128 x 48, dim backgrounds", Console, {128, 48}, {}, true});
  RunCase({"demo, wide view, dim backgrounds", Console, {160, 50}, {}, true});
}

TEST(EmulatorOracle, HalfBlockView23Rows) {
  RunCase({"half blocks 80 x 23, 24-bit", ColorMode::TrueColor, {80, 23}, {}, false});
}

TEST(EmulatorOracle, ResizesDuringTheRun) {
  RunCase({"resizes, 16 colours", ColorMode::Ansi16, {80, 50}, Resizes, false});
  RunCase({"resizes, 24-bit", ColorMode::TrueColor, {80, 25}, Resizes, false});
}

TEST(EmulatorOracle, WholeDemoFullView) {
  RunCase({"demo, full view, 24-bit", ColorMode::TrueColor, {80, 50}, {}, true});
  RunCase({"demo, full view, 16 colours", ColorMode::Ansi16, {80, 50}, {}, true});
  RunCase({"demo, full view, 256 colours", ColorMode::Indexed256, {80, 50}, {}, true});
}

TEST(EmulatorOracle, WholeDemoHalfBlockView) {
  RunCase({"demo, half blocks 80 x 24, 24-bit", ColorMode::TrueColor, {80, 24}, {}, true});
  RunCase({"demo, half blocks 80 x 25, 16 colours", ColorMode::Ansi16, {80, 25}, {}, true});
}

TEST(EmulatorOracle, WholeDemoWideView) {
  RunCase({"demo, wide view, 24-bit", ColorMode::TrueColor, {160, 50}, {}, true});
  RunCase({"demo, wide view, 16 colours", ColorMode::Ansi16, {200, 60}, {}, true});
  RunCase({"demo, half blocks 80 x 23, 256 colours", ColorMode::Indexed256, {80, 23}, {}, true});
}

// A chosen view on a terminal large enough for a larger one.
TEST(EmulatorOracle, WholeDemoInAChosenView) {
  RunCase({"demo, --view half on 200 x 60",
           ColorMode::Ansi16,
           {200, 60},
           {},
           true,
           ViewChoice::HalfBlock});
  RunCase({"demo, --view full on 160 x 50",
           ColorMode::TrueColor,
           {160, 50},
           {},
           true,
           ViewChoice::Full});
  RunCase({"demo, --view wide, resizes",
           ColorMode::TrueColor,
           {80, 50},
           DemoResizes,
           true,
           ViewChoice::Wide});
}

TEST(EmulatorOracle, WholeDemoWithResizes) {
  RunCase({"demo, resizes, 16 colours", ColorMode::Ansi16, {80, 50}, DemoResizes, true});
  RunCase({"demo, resizes, 24-bit", ColorMode::TrueColor, {80, 25}, DemoResizes, true});
}

// Refreshes cut to a slow terminal's budget: every refresh that shows the whole screen is
// compared, and the screens cut in between must lead there.
TEST(EmulatorOracle, WholeDemoWithinABudget) {
  RunCase({"demo, 1000-byte budget, 16 colours",
           ColorMode::Ansi16,
           {80, 50},
           {},
           true,
           ViewChoice::Auto,
           1000});
  RunCase({"demo, 2000-byte budget, resizes, 24-bit",
           ColorMode::TrueColor,
           {80, 25},
           DemoResizes,
           true,
           ViewChoice::Auto,
           2000});
}
