// The sixel encoder: the introducer and raster attributes, one colour register for each VGA colour
// the rows use, then the rows six at a time, each band as one line of sixels per colour in it.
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

// "#n;2;R;G;B" for every colour in `used`, in the order of their numbers: each is defined once,
// before the first band selects it.
std::string RegisterDefinitions(uint16_t used) {
  std::string definitions;
  for (int color = 0; color < ColorCount; ++color) {
    if ((used >> color & 1) == 0) continue;
    const Rgb& rgb = VgaPalette[static_cast<size_t>(color)];
    definitions.push_back('#');
    AppendNumber(definitions, color);
    definitions.append(";2;");
    AppendNumber(definitions, PercentOf(rgb.red));
    definitions.push_back(';');
    AppendNumber(definitions, PercentOf(rgb.green));
    definitions.push_back(';');
    AppendNumber(definitions, PercentOf(rgb.blue));
  }
  return definitions;
}

// Sorts one column of a band into the colours' bit columns, pixel by pixel: for the last few
// columns, which do not fill eight.
uint16_t SortColumn(const uint8_t* pixel, int width, int rows, uint8_t* columns) {
  uint16_t found = 0;
  for (int row = 0; row < rows; ++row) {
    const int color = pixel[static_cast<ptrdiff_t>(row) * width] & (ColorCount - 1);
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

// Sorts the pixels of one band (`rows` rows from `top`, at most six) into a column of bits per
// colour: bit r of columns[color * width + x] is set when row r of the band has that colour at
// column x. The columns must be all zero before. Returns the set of colours found, one bit each.
// Eight columns at a time, rows that repeat the row above are only compared: in a picture most
// bands are one or two such runs of rows.
uint16_t SortBand(const uint8_t* top, int width, int rows, uint8_t* columns) {
  uint16_t found = 0;
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    const uint8_t* first = top + x;
    const uint8_t* same = first;  // the first row of the run of equal rows
    auto sameBits = uint8_t{1};
    for (int row = 1; row < rows; ++row) {
      const uint8_t* pixels = first + static_cast<ptrdiff_t>(row) * width;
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
  for (; x < width; ++x) found |= SortColumn(top + x, width, rows, columns + x);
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

// The bytes of one band: "#n" and its line for each colour found, "$" (back to the band's left
// edge) between them. `columns` is cleared on the way for the next band.
char* PutBand(char* cursor, uint16_t found, uint8_t* columns, int width) {
  bool firstColor = true;
  for (int color = 0; color < ColorCount; ++color) {
    if ((found >> color & 1) == 0) continue;
    if (!firstColor) *cursor++ = '$';
    firstColor = false;
    *cursor++ = '#';
    cursor = PutNumber(cursor, color);
    uint8_t* bits = columns + static_cast<ptrdiff_t>(color) * width;
    cursor = PutColorLine(cursor, bits, width);
    std::fill_n(bits, width, uint8_t{0});
  }
  return cursor;
}

// The bands of rows [first, end), with "-" (down to the next band) between them. Returns the
// colours used.
uint16_t AppendBands(std::string& out, const IndexedImage& image, int first, int end) {
  const int width = image.width;
  // Eight spare bytes at the end, for RunEnd's reading of eight columns at a time.
  std::vector<uint8_t> columns(static_cast<size_t>(ColorCount) * static_cast<size_t>(width) + 8);
  // A band is built here and appended whole: for each of the sixteen colours "$#15" and at most a
  // byte a column, the "-" before it, and room for the longest number after the last byte.
  std::vector<char> band(static_cast<size_t>(ColorCount) * (static_cast<size_t>(width) + 4) + 1 +
                         MaxDigits);
  uint16_t used = 0;
  for (int top = first; top < end; top += BandHeight) {
    const uint8_t* pixels = image.indices.data() + static_cast<ptrdiff_t>(top) * width;
    const uint16_t found = SortBand(pixels, width, std::min(BandHeight, end - top), columns.data());
    used |= found;
    char* cursor = band.data();
    if (top != first) *cursor++ = '-';
    cursor = PutBand(cursor, found, columns.data(), width);
    out.append(band.data(), cursor);
  }
  return used;
}

}  // namespace

void AppendSixel(std::string& out, const IndexedImage& image, int16_t firstRow, int16_t rowCount) {
  const int width = image.width;
  if (width <= 0) return;
  const int rowsHeld =
      static_cast<int>(std::min<size_t>(static_cast<size_t>(std::max<int>(image.height, 0)),
                                        image.indices.size() / static_cast<size_t>(width)));
  const int first = std::max<int>(firstRow, 0);
  const int end = std::min(int{firstRow} + int{rowCount}, rowsHeld);
  if (end <= first) return;

  out.append(Introducer);
  AppendNumber(out, width);
  out.push_back(';');
  AppendNumber(out, end - first);
  // The registers go between the raster attributes and the bands, but which colours occur is
  // known only once the bands are sorted: they are put in afterwards, rather than reading every
  // pixel twice.
  const size_t registersAt = out.size();
  const uint16_t used = AppendBands(out, image, first, end);
  out.insert(registersAt, RegisterDefinitions(used));
  out.append(Terminator);
}
