// The recording: JSON strings escaped so that any terminal output survives, the recording holding
// exactly the bytes the console wrote with their virtual times, and the recording replayed through
// libvterm looking like the emulated screen, pixel for pixel in the VGA font, in every scene.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "capture/CaptureCast.h"
#include "capture/CaptureRun.h"
#include "pc/Cp437.h"
#include "sequencer/Demo.h"
#include "simulation/SimulatedBackEnd.h"
#include "tests/support/ScreenText.h"
#include "tests/support/TemporaryDirectory.h"
#include "tools/CaptureFont.h"
#include "tools/VtermScreen.h"

namespace {

// A JSON string literal decoded back into UTF-8 bytes; empty when it is not valid JSON, or when
// the text is not valid UTF-8.
struct JsonDecoded {
  // Stays false on every early return. The text may then hold the part decoded so far, so check
  // this before using the other fields.
  bool valid = false;
  std::string text;
  size_t end = 0;  // the index just past the closing quote
};

// The first byte carries the length mark and the highest bits, and each further byte carries six
// bits. U+2580, for example, becomes E2 96 80.
void PutUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The length of the UTF-8 sequence at `at`, or 0 when it is not one.
size_t Utf8Length(std::string_view text, size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  // The top bits of the first byte give the length: 110 means 2, 1110 means 3 and 11110 means 4.
  // E2 >> 4 is 14, so three bytes. A continuation byte in first place matches none of these and
  // gives 0.
  const size_t length = lead < 0x80         ? 1
                        : (lead >> 5) == 6  ? 2
                        : (lead >> 4) == 14 ? 3
                        : (lead >> 3) == 30 ? 4
                                            : 0;
  // C0 and C1 could only start an overlong form of an ASCII character. The size check also keeps
  // the loop below inside the text.
  if (length == 0 || at + length > text.size() || (length == 2 && lead < 0xC2)) {
    return 0;
  }
  for (size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) {
      return 0;
    }
  }
  return length;
}

JsonDecoded DecodeJsonString(std::string_view json, size_t at) {
  JsonDecoded decoded;
  if (at >= json.size() || json[at] != '"') {
    return decoded;
  }
  size_t i = at + 1;
  while (i < json.size() && json[i] != '"') {
    const auto byte = static_cast<unsigned char>(json[i]);
    if (byte < 0x20) {
      return decoded;  // control bytes must be escaped
    }
    if (json[i] != '\\') {
      const size_t length = Utf8Length(json, i);
      if (length == 0) {
        return decoded;
      }
      decoded.text.append(json.substr(i, length));
      i += length;
      continue;
    }
    if (i + 1 >= json.size()) {
      return decoded;
    }
    const char escape = json[i + 1];
    // The two strings run in parallel: the position of the escape letter in the first is the
    // position of its meaning in the second. The letter n is at index 5 in both, and gives a line
    // feed.
    const std::string simple = "\"\\/bfnrt";
    const std::string meaning = "\"\\/\b\f\n\r\t";
    if (simple.find(escape) != std::string::npos) {
      decoded.text += meaning[simple.find(escape)];
      i += 2;
      continue;
    }
    if (escape != 'u' || i + 6 > json.size()) {
      return decoded;
    }
    // Copying out exactly four characters keeps strtoul from reading on into text that follows and
    // happens to look like hex digits.
    char32_t code = static_cast<char32_t>(
        std::strtoul(std::string(json.substr(i + 2, 4)).c_str(), nullptr, 16));
    i += 6;
    // Characters above U+FFFF are written as two escapes, each giving ten bits. D83D and DE00 make
    // 10000 + (3D << 10) + 200 = 1F600, all in hex.
    if (code >= 0xD800 && code < 0xDC00 && i + 6 <= json.size() && json.substr(i, 2) == "\\u") {
      const auto low = static_cast<char32_t>(
          std::strtoul(std::string(json.substr(i + 2, 4)).c_str(), nullptr, 16));
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
      i += 6;
    }
    PutUtf8(decoded.text, code);
  }
  // The loop also stops at the end of the input, which means that the closing quote never came.
  if (i >= json.size()) {
    return decoded;
  }
  decoded.valid = true;
  decoded.end = i + 1;
  return decoded;
}

// Used both for events read from the file and for writes seen directly, so that the two lists can
// be compared entry by entry.
struct CastEventLine {
  double atSeconds = 0;
  std::string text;
};

struct Cast {
  std::string header;
  std::vector<CastEventLine> events;
  // Lines that could not be read as output events. They are left out of events, so a test must
  // check that this is empty before it trusts the list.
  std::vector<std::string> problems;
};

// The first line is the header and every later line is one event. Reading goes on after a bad
// line, so that one run reports them all.
Cast ReadCast(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  Cast cast;
  std::getline(file, cast.header);
  std::string line;
  while (std::getline(file, line)) {
    const std::string prefix = "[";
    char* afterTime = nullptr;
    // strtod starts just after the bracket and leaves afterTime at the first character past the
    // number. A line too short to hold a number leaves it null.
    const double atSeconds = line.size() > 1 ? std::strtod(line.c_str() + 1, &afterTime) : 0;
    // The separator between time and text is 7 characters long. In [1.250000, "o", "hi"] the
    // number ends at index 9, so the text's opening quote is at 16.
    const size_t textStart =
        afterTime == nullptr ? 0 : static_cast<size_t>(afterTime - line.c_str()) + 7;
    // The null check has to come before the comparison, which computes an offset from afterTime.
    if (line.rfind(prefix, 0) != 0 || afterTime == nullptr ||
        line.compare(static_cast<size_t>(afterTime - line.c_str()), 7, ", \"o\", ") != 0) {
      cast.problems.push_back("not an output event: " + line.substr(0, 40));
      continue;
    }
    const JsonDecoded text = DecodeJsonString(line, textStart);
    // Nothing but the closing bracket may follow the string, so trailing characters make the line
    // a problem too.
    if (!text.valid || line.substr(text.end) != "]") {
      cast.problems.push_back("not a valid JSON string of UTF-8 text: " + line.substr(0, 40));
      continue;
    }
    cast.events.push_back(CastEventLine{atSeconds, text.text});
  }
  return cast;
}

TEST(CaptureJson, TextSurvivesEscaping) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"", "\"\""},
      {"plain", "\"plain\""},
      {"\x1b[?2026h", "\"\\u001b[?2026h\""},
      {"a \"quoted\" \\ back", "\"a \\\"quoted\\\" \\\\ back\""},
      {"\r\n\t\b\x7f", "\"\\r\\n\\t\\u0008\\u007f\""},
      {std::string("nul\0byte", 8), "\"nul\\u0000byte\""},
      {"\u2580\u2588 \u263a", "\"\u2580\u2588 \u263a\""},
  };
  for (const auto& [text, json] : cases) {
    EXPECT_EQ(JsonString(text), json);
    // Decoding the result again checks that it is valid JSON with the same meaning, apart from the
    // exact spelling compared above.
    const JsonDecoded back = DecodeJsonString(JsonString(text), 0);
    EXPECT_TRUE(back.valid) << json;
    EXPECT_EQ(back.text, text) << json;
  }
  // Times carry six decimals, and each event ends its own line, which is what lets ReadCast split
  // the file by lines.
  EXPECT_EQ(CastEvent(1.25, "hi\n"), "[1.250000, \"o\", \"hi\\n\"]\n");
  // Finding the text at position 0 means that the header starts with it; what follows the height
  // is left open here.
  EXPECT_EQ(
      CastHeader(TerminalSize{100, 40}).rfind("{\"version\": 2, \"width\": 100, \"height\": 40", 0),
      0u);
}

// What one cell looks like as pixels: the colour of each of its 8 x 8 pixels in the 8-high font.
// A glyph that the font lacks (-1), or a pixel in a colour that is not one of the 16, gives a look
// of its own that matches nothing drawn from the emulated screen.
std::vector<int> CellLook(const PsfFont& font, int glyph, int ink, int paper) {
  if (glyph < 0) {
    // A single -1 can never equal the list of pixels from a drawn glyph.
    return {-1};
  }
  std::vector<int> pixels;
  for (int16_t row = 0; row < font.height; ++row) {
    const uint8_t bits = GlyphRow(font, static_cast<int16_t>(glyph), row);
    for (int x = 0; x < 8; ++x) {
      // The highest bit is the leftmost pixel. Only the colour actually drawn is looked at, so
      // cells that differ in code but not in appearance compare equal: a space on blue has the
      // same look as a full block in blue ink.
      const int colour = (bits & (0x80 >> x)) != 0 ? ink : paper;
      if (colour < 0) {
        return {-1};
      }
      pixels.push_back(colour);
    }
  }
  return pixels;
}

std::vector<int> EmulatedLook(const PsfFont& font, const ScreenCell& cell) {
  // The low four bits of the attribute are the ink and bits 4 to 6 the paper; the top bit is
  // masked off. 0x1E gives ink 14 on paper 1.
  return CellLook(font, GlyphForCp437(font, cell.character), cell.attribute & 15,
                  (cell.attribute >> 4) & 7);
}

std::vector<int> TerminalLook(const PsfFont& font, const VtermCell& cell) {
  const auto found = font.glyphOf.find(cell.glyph);
  const int glyph = found == font.glyphOf.end() ? -1 : found->second;
  // A reversed cell keeps its own two colours and swaps them only when drawn, so they are swapped
  // here before the pixels are compared.
  return cell.reverse ? CellLook(font, glyph, cell.paper.vga, cell.ink.vga)
                      : CellLook(font, glyph, cell.ink.vga, cell.paper.vga);
}

class CaptureRecording : public ::testing::Test {
 protected:
  // The working directory belongs to the whole process, so paths used by the tests for their
  // output are built from directory_ instead of being relative.
  void SetUp() override { ASSERT_EQ(chdir(PicturesDirectory().c_str()), 0); }

  // Must stay declared before directory_, which is initialised from it.
  const TemporaryDirectory temporary_{"capture-cast"};
  const std::string directory_ = temporary_.Path();
};

struct ReferenceRun {
  std::vector<double> refreshSeconds;
  std::vector<CastEventLine> output;  // every non-empty write, as the console made it
};

// The same run as the capture makes, watched directly: its output and refresh times.
ReferenceRun WatchRun(const CaptureOptions& options) {
  // The callbacks capture nothing and reach the result through this static pointer. It is set
  // before the run and cleared after it, so two watched runs must not overlap.
  static ReferenceRun* watching = nullptr;
  ReferenceRun reference;
  watching = &reference;
  SimulationScript script = CaptureScript(options);
  script.onOutput = [](double atSeconds, std::string_view bytes) {
    // Empty writes are skipped so that the entries here line up one to one with the events of the
    // recording.
    if (!bytes.empty()) {
      // The view does not own its bytes, so they are copied to outlast the callback.
      watching->output.push_back(CastEventLine{atSeconds, std::string(bytes)});
    }
  };
  script.onRefresh = [](double atSeconds, const TextScreen&) {
    watching->refreshSeconds.push_back(atSeconds);
  };
  RunSimulated(script, RunDemo);
  watching = nullptr;
  return reference;
}

// Each case runs the demo twice with the same options, once through the capture and once through
// WatchRun. Comparing the two relies on simulated runs being repeatable.
TEST_F(CaptureRecording, HoldsExactlyTheBytesWrittenAtTheirVirtualTimes) {
  struct Case {
    std::vector<std::string> arguments;
    TerminalSize size;
    double endsAfterSeconds;  // the last output, the terminal given back
  };
  const std::vector<Case> cases{
      {{}, {80, 50}, 60},
      {{"--size", "80x25", "--ansi16"}, {80, 25}, 60},
      // Esc during the box dance ends the demo there.
      {{"--size", "120x60", "--key", "1:2", "--key", "20:Esc"}, {120, 60}, 20},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"--cast", directory_ + "/run.cast"});
    const CaptureArguments parsed = ParseCaptureArguments(arguments);
    ASSERT_TRUE(parsed.options.has_value()) << parsed.error;
    const CaptureOutcome outcome = RunCapture(*parsed.options);
    ASSERT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.demoStatus, 0);
    const Cast cast = ReadCast(directory_ + "/run.cast");
    EXPECT_EQ(cast.problems, std::vector<std::string>{});
    // ReadCast's getline drops the line end, so the last character of the expected header is cut
    // off as well.
    EXPECT_EQ(cast.header, CastHeader(c.size).substr(0, CastHeader(c.size).size() - 1));

    const ReferenceRun reference = WatchRun(*parsed.options);
    // Stops the test on a different count, because the loop indexes both lists together.
    ASSERT_EQ(cast.events.size(), reference.output.size()) << "one event per write";
    for (size_t i = 0; i < cast.events.size(); ++i) {
      ASSERT_EQ(cast.events[i].text, reference.output[i].text) << "event " << i;
      // A time rounded to six decimals is off by at most half of the last one, 5e-7.
      ASSERT_NEAR(cast.events[i].atSeconds, reference.output[i].atSeconds, 5e-7) << "event " << i;
    }
    EXPECT_GT(cast.events.back().atSeconds, c.endsAfterSeconds);
    EXPECT_EQ(cast.events.back().text, reference.output.back().text);
  }
}

TEST_F(CaptureRecording, ReplayedLooksLikeTheEmulatedScreenInEveryScene) {
  const PsfLoad font = LoadScreenFont(8);
  ASSERT_TRUE(font.font.has_value()) << font.error;
  // One moment in the menu, the guy, the box dance, the skull, the credits rain, the text scene
  // and the end screen, and one after the end.
  const std::vector<double> moments{0.5, 6.2, 17.3, 28.1, 39.7, 49.2, 59.5, 100.0};
  CaptureOptions options = *ParseCaptureArguments({"--cast", directory_ + "/run.cast"}).options;
  const ReferenceRun reference = WatchRun(options);
  for (const double moment : moments) {
    for (const double refresh : reference.refreshSeconds) {
      // The recording rounds its times. A refresh very close to a moment could fall before it in
      // one source and after it in the other, and the two screens would then differ for no real
      // reason.
      ASSERT_GT(std::abs(refresh - moment), 1e-5)
          << "a moment too close to a refresh to be told apart";
    }
  }
  // The emulated screens come from a run of their own, separate from the recording, and are kept
  // until the replay reaches the same moments.
  ScreenMoments screens = StartScreenMoments(moments);
  {
    static ScreenMoments* taking = nullptr;
    taking = &screens;
    SimulationScript script = CaptureScript(options);
    script.onRefresh = [](double atSeconds, const TextScreen& screen) {
      *taking = ObserveRefresh(std::move(*taking), atSeconds, screen);
    };
    RunSimulated(script, RunDemo);
    // Has to follow the run: the last moment, 100.0, lies after the demo's end, where no refresh
    // comes to settle it.
    screens = FinishScreenMoments(std::move(screens));
    taking = nullptr;
  }
  ASSERT_EQ(RunCapture(options).error, "");
  const Cast cast = ReadCast(directory_ + "/run.cast");
  ASSERT_EQ(cast.problems, std::vector<std::string>{});

  // 50 rows by 80 columns, the size that a capture without a --size option records.
  VtermScreen terminal(50, 80);
  // Not reset between moments: the terminal keeps its state, and each moment feeds only the events
  // since the one before.
  size_t next = 0;
  int blockMoments = 0;
  for (size_t m = 0; m < moments.size(); ++m) {
    while (next < cast.events.size() && cast.events[next].atSeconds <= moments[m]) {
      terminal.Feed(cast.events[next++].text);
    }
    const TextScreen& screen = *screens.screens[m];
    blockMoments += screen.rows == BlockRows ? 1 : 0;
    int differences = 0;
    // Rows and columns count from 1. A 25-row text screen is compared over its own rows only.
    for (int16_t row = 1; row <= screen.rows; ++row) {
      for (int16_t column = 1; column <= ScreenColumns; ++column) {
        const ScreenCell& cell = CellAt(screen, row, column);
        const VtermCell shown = terminal.At(row, column);
        // The count goes up only when the looks differ, since && skips the second part otherwise.
        // All differences are counted, but just the first three at each moment are described.
        if (EmulatedLook(*font.font, cell) != TerminalLook(*font.font, shown) &&
            ++differences <= 3) {
          ADD_FAILURE() << "at " << moments[m] << " s, row " << row << " column " << column
                        << ": character " << int(cell.character) << " attribute "
                        << int(cell.attribute) << " shows as U+" << std::hex
                        << uint32_t(shown.glyph) << std::dec << " ink " << shown.ink.vga
                        << " paper " << shown.paper.vga;
        }
      }
    }
    EXPECT_EQ(differences, 0) << "at " << moments[m] << " s";
  }
  // Guards the comparison itself: if the mode were wrong, fewer rows would be compared and
  // differences could go unseen.
  EXPECT_EQ(blockMoments, 5) << "the five block-screen moments were in the 50-row mode";
}

}  // namespace
