// The sixel encoder: the introducer and raster attributes, then the rows six at a time, each band
// as one line of sixels per colour in it, each colour's register defined where it is first used,
// the colour of the longest line painted over the whole band first.
#include "images/Sixel.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

#include "pc/Vga.h"

namespace {

constexpr int BandHeight = 6;
constexpr int ColorCount = 16;
constexpr char EmptySixel = 63;  // '?': a column of six bits of which none is set
// "!3c" is no shorter than "ccc", so a repeat pays only from four columns on.
constexpr int ShortestRepeat = 4;

// P1 = 0 and P2 = 1: a zero bit leaves its pixel as the terminal showed it, so the rows below a
// partial last band are not blanked. The raster attributes that follow say square pixels.
constexpr std::string_view Introducer = "\x1bP0;1;0q\"1;1;";
constexpr std::string_view Terminator = "\x1b\\";

constexpr int MaxDigits = 11;  // an int in decimal, its sign too

void AppendNumber(std::string& out, int value) {
  std::array<char, MaxDigits> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  out.append(digits.data(), result.ptr);
}

// A colour channel as sixel colour registers take it: a whole percent of full intensity, the
// nearest one. Percent cannot say the VGA's levels exactly: 170/255 becomes 67 %, which a
// terminal turns back into 171, and 85/255 becomes 33 %, read back as 84.
int PercentOf(uint8_t level) { return static_cast<int>(std::nearbyint(level * 100.0 / 255.0)); }

// "#n;2;R;G;B" for colour n: the register's definition, which also selects it.
std::string RegisterDefinition(int color) {
  const Rgb& rgb = VgaPalette[static_cast<size_t>(color)];
  std::string definition = "#";
  AppendNumber(definition, color);
  definition.append(";2;");
  AppendNumber(definition, PercentOf(rgb.red));
  definition.push_back(';');
  AppendNumber(definition, PercentOf(rgb.green));
  definition.push_back(';');
  AppendNumber(definition, PercentOf(rgb.blue));
  return definition;
}

const std::array<std::string, ColorCount>& RegisterDefinitions() {
  static const std::array<std::string, ColorCount> definitions = [] {
    std::array<std::string, ColorCount> made;
    for (int color = 0; color < ColorCount; ++color) {
      made[static_cast<size_t>(color)] = RegisterDefinition(color);
    }
    return made;
  }();
  return definitions;
}

// The longest definition, "#15;2;100;100;100".
constexpr size_t LongestDefinition = 17;

// Sorts one column of a band into the colours' bit columns, pixel by pixel: for the last few
// columns, which do not fill eight.
uint16_t SortColumn(const uint8_t* pixel, int stride, int width, int rows, uint8_t* columns) {
  uint16_t found = 0;
  for (int row = 0; row < rows; ++row) {
    const int color = pixel[static_cast<ptrdiff_t>(row) * stride] & (ColorCount - 1);
    columns[static_cast<ptrdiff_t>(color) * width] |= static_cast<uint8_t>(1 << row);
    found = static_cast<uint16_t>(found | 1 << color);
  }
  return found;
}

constexpr uint64_t EveryByte = 0x0101010101010101;

uint64_t EightAt(const uint8_t* bytes) {
  uint64_t eight = 0;
  std::memcpy(&eight, bytes, sizeof eight);
  return eight;
}

// Sets `bits` (rows of the band) in the bit columns of eight pixels of one row, `pixels`, whose
// columns start at `columns`. Eight pixels of one colour, as most of a picture is, take a single
// store. Returns the colours found.
uint16_t AddEight(const uint8_t* pixels, uint8_t bits, uint8_t* columns, int width) {
  const uint64_t eight = EightAt(pixels);
  if (eight == (eight & 0xFF) * EveryByte) {
    const int color = pixels[0] & (ColorCount - 1);
    uint8_t* at = columns + static_cast<ptrdiff_t>(color) * width;
    const uint64_t set = EightAt(at) | bits * EveryByte;
    std::memcpy(at, &set, sizeof set);
    return static_cast<uint16_t>(1 << color);
  }
  uint16_t found = 0;
  for (int i = 0; i < 8; ++i) {
    const int color = pixels[i] & (ColorCount - 1);
    columns[static_cast<ptrdiff_t>(color) * width + i] |= bits;
    found = static_cast<uint16_t>(found | 1 << color);
  }
  return found;
}

// Sorts the pixels of one band (`rows` rows from `top`, at most six, each `width` pixels of a
// picture `stride` pixels wide) into a column of bits per colour: bit r of
// columns[color * width + x] is set when row r of the band has that colour at column x. The
// columns must be all zero before. Returns the set of colours found, one bit each.
// Eight columns at a time, rows that repeat the row above are only compared: in a picture most
// bands are one or two such runs of rows.
uint16_t SortBand(const uint8_t* top, int stride, int width, int rows, uint8_t* columns) {
  uint16_t found = 0;
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    const uint8_t* first = top + x;
    const uint8_t* same = first;  // the first row of the run of equal rows
    auto sameBits = uint8_t{1};
    for (int row = 1; row < rows; ++row) {
      const uint8_t* pixels = first + static_cast<ptrdiff_t>(row) * stride;
      if (EightAt(pixels) == EightAt(same)) {
        sameBits = static_cast<uint8_t>(sameBits | 1 << row);
        continue;
      }
      found |= AddEight(same, sameBits, columns + x, width);
      same = pixels;
      sameBits = static_cast<uint8_t>(1 << row);
    }
    found |= AddEight(same, sameBits, columns + x, width);
  }
  for (; x < width; ++x) found |= SortColumn(top + x, stride, width, rows, columns + x);
  return found;
}

char* PutNumber(char* cursor, int value) {
  return std::to_chars(cursor, cursor + MaxDigits, value).ptr;
}

// `length` columns of the same sixel: written out, or as a repeat from four columns on. Either
// way it takes no more bytes than columns.
char* PutRun(char* cursor, char sixel, int length) {
  if (length < ShortestRepeat) {
    return std::fill_n(cursor, length, sixel);
  }
  *cursor++ = '!';
  cursor = PutNumber(cursor, length);
  *cursor++ = sixel;
  return cursor;
}

// The end of the run of `value` that starts at `x`: the first column after it, or `width`. Eight
// columns are compared at a time, which `bits` allows by holding eight bytes more than `width`.
int RunEnd(const uint8_t* bits, int x, int width, uint8_t value) {
  const uint64_t repeated = value * EveryByte;
  for (int end = x + 1; end < width; end += 8) {
    const uint64_t differing = EightAt(bits + end) ^ repeated;
    if (differing != 0) {
      // The first column in memory is the lowest byte of the number on a little-endian machine,
      // the highest on a big-endian one.
      const int bitsBefore = std::endian::native == std::endian::little
                                 ? std::countr_zero(differing)
                                 : std::countl_zero(differing);
      return std::min(width, end + bitsBefore / 8);
    }
  }
  return width;
}

// One colour's line of a band, from the left edge to its last column with a bit: the columns after
// that would only say "leave these alone", which the end of the line says as well.
char* PutColorLine(char* cursor, const uint8_t* bits, int width) {
  int x = 0;
  while (x < width) {
    const uint8_t value = bits[x];
    const int end = RunEnd(bits, x, width, value);
    if (value == 0 && end == width) break;
    cursor = PutRun(cursor, static_cast<char>(EmptySixel + value), end - x);
    x = end;
  }
  return cursor;
}

// One colour's part of a band: its selection, with its definition before it where the colour is
// new to the image, and its line.
struct ColorPart {
  const char* select = nullptr;
  const char* line = nullptr;
  const char* end = nullptr;
};

char* PutPart(char* cursor, const ColorPart& part, bool wholeLine) {
  cursor = std::copy(part.select, part.line, cursor);
  return wholeLine ? std::copy(part.line, part.end, cursor) : cursor;
}

// The bytes of one band of `rows` rows: "#n" and its line for each colour found, "$" (back to the
// band's left edge) between them. A colour that no band before has used is defined just before it
// is first selected, so the image needs no table of registers in front, and `defined` takes it.
// The colour whose line is longest goes first and paints the whole band at once, which one repeat
// says; the other colours then paint over it where they are, so its own gaps need no bytes. The
// parts are made in `scratch` and put in their order at `cursor`. `columns` is cleared on the way
// for the next band.
char* PutBand(char* cursor, char* scratch, uint16_t found, uint16_t& defined, uint8_t* columns,
              int width, int rows) {
  std::array<ColorPart, ColorCount> parts{};
  size_t count = 0;
  size_t longest = 0;
  for (int color = 0; color < ColorCount; ++color) {
    if ((found >> color & 1) == 0) continue;
    ColorPart& part = parts[count];
    part.select = scratch;
    if ((defined >> color & 1) == 0) {
      const std::string& definition = RegisterDefinitions()[static_cast<size_t>(color)];
      scratch = std::copy(definition.begin(), definition.end(), scratch);
      defined = static_cast<uint16_t>(defined | 1 << color);
    }
    // Selected by number also right after its definition: xterm 379 defines a register without
    // selecting it, and would draw in the colour selected before (its default green at first).
    *scratch++ = '#';
    scratch = PutNumber(scratch, color);
    part.line = scratch;
    uint8_t* bits = columns + static_cast<ptrdiff_t>(color) * width;
    scratch = PutColorLine(scratch, bits, width);
    part.end = scratch;
    std::fill_n(bits, width, uint8_t{0});
    if (part.end - part.line > parts[longest].end - parts[longest].line) longest = count;
    ++count;
  }
  std::array<char, MaxDigits + 2> fill{};
  char* fillEnd = PutRun(fill.data(), static_cast<char>(EmptySixel + ((1 << rows) - 1)), width);
  const bool filled = count > 1 && fillEnd - fill.data() < parts[longest].end - parts[longest].line;
  if (filled) {
    cursor = PutPart(cursor, parts[longest], false);
    cursor = std::copy(fill.data(), fillEnd, cursor);
  }
  for (size_t i = 0; i < count; ++i) {
    if (filled && i == longest) continue;
    if (filled || i > 0) *cursor++ = '$';
    cursor = PutPart(cursor, parts[i], true);
  }
  return cursor;
}

// The bands of the rectangle, with "-" (down to the next band) between them, until the output has
// grown by `budgetBytes` and the rows written are a whole number of `rowStep`: past the budget, a
// band ends at the next such row. Returns the rows written.
int AppendBands(std::string& out, const IndexedImage& image, ImageRegion region, size_t budgetBytes,
                int rowStep) {
  const int width = region.width;
  const size_t start = out.size();
  // Eight spare bytes at the end, for RunEnd's reading of eight columns at a time.
  std::vector<uint8_t> columns(static_cast<size_t>(ColorCount) * static_cast<size_t>(width) + 8);
  // A band is built here and appended whole: for each of the sixteen colours "$", its longest
  // definition, "#15" and at most a byte a column, the "-" before it, and room for the longest
  // number after the last byte.
  std::vector<char> band(static_cast<size_t>(ColorCount) *
                             (static_cast<size_t>(width) + 4 + LongestDefinition) +
                         2 + 2 * MaxDigits);
  std::vector<char> scratch(band.size());
  uint16_t defined = 0;
  const int end = region.y + region.height;
  int top = region.y;
  while (top < end) {
    const bool spent = out.size() - start >= budgetBytes;
    const int stepLeft = rowStep - (top - region.y) % rowStep;
    if (spent && stepLeft == rowStep) break;
    const uint8_t* pixels =
        image.indices.data() + static_cast<ptrdiff_t>(top) * image.width + region.x;
    const int rows = std::min({BandHeight, end - top, spent ? stepLeft : BandHeight});
    const uint16_t found = SortBand(pixels, image.width, width, rows, columns.data());
    char* cursor = band.data();
    if (top != region.y) *cursor++ = '-';
    cursor = PutBand(cursor, scratch.data(), found, defined, columns.data(), width, rows);
    out.append(band.data(), cursor);
    top += rows;
  }
  return top - region.y;
}

}  // namespace

int16_t AppendSixel(std::string& out, const IndexedImage& image, ImageRegion region,
                    size_t budgetBytes, int16_t rowStep) {
  if (image.width <= 0) return 0;
  const int rowsHeld =
      static_cast<int>(std::min<size_t>(static_cast<size_t>(std::max<int>(image.height, 0)),
                                        image.indices.size() / static_cast<size_t>(image.width)));
  const int left = std::max<int>(region.x, 0);
  const int right = std::min<int>(region.x + region.width, image.width);
  const int first = std::max<int>(region.y, 0);
  const int end = std::min<int>(region.y + region.height, rowsHeld);
  if (end <= first || right <= left) return 0;
  const ImageRegion held{static_cast<int16_t>(left), static_cast<int16_t>(first),
                         static_cast<int16_t>(right - left), static_cast<int16_t>(end - first)};

  out.append(Introducer);
  AppendNumber(out, held.width);
  out.push_back(';');
  const size_t heightAt = out.size();
  AppendNumber(out, held.height);
  const size_t heightDigits = out.size() - heightAt;
  const int written = AppendBands(out, image, held, budgetBytes, std::max<int>(rowStep, 1));
  if (written < held.height) {
    // The image was cut: its height is said again in the same digits, with leading zeros, which
    // a sixel number may have, so nothing written after it moves.
    std::array<char, MaxDigits> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), written);
    const auto length = static_cast<size_t>(result.ptr - digits.data());
    std::fill_n(out.begin() + static_cast<ptrdiff_t>(heightAt), heightDigits - length, '0');
    std::copy(digits.data(), result.ptr,
              out.begin() + static_cast<ptrdiff_t>(heightAt + heightDigits - length));
  }
  out.append(Terminator);
  return static_cast<int16_t>(written);
}
