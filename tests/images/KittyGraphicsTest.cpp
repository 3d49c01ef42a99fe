// The kitty graphics sequences read back as a terminal reads them: split into commands, their
// keys parsed, the chunks' base64 joined and decoded, and the data inflated by zlib (RGB) or read
// by libpng (PNG), which must give the picture's pixels in the VGA's colours, whatever the format.
#include "images/KittyGraphics.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "pc/Vga.h"
#include "raster/VgaRaster.h"
#include "tests/support/BlockPicture.h"
#include "tests/support/Inflate.h"
#include "tests/support/KittyScreen.h"
#include "tests/support/PngFile.h"

namespace {

using Keys = std::map<std::string, std::string>;

struct Command {
  Keys keys;
  std::string payload;
};

Keys ParseKeys(std::string_view control) {
  Keys keys;
  while (!control.empty()) {
    const std::string_view pair = control.substr(0, control.find(','));
    control.remove_prefix(std::min(control.size(), pair.size() + 1));
    const size_t equals = pair.find('=');
    EXPECT_NE(equals, std::string_view::npos) << pair;
    EXPECT_EQ(keys.count(std::string(pair.substr(0, equals))), 0u) << "twice: " << pair;
    keys[std::string(pair.substr(0, equals))] = std::string(pair.substr(equals + 1));
  }
  return keys;
}

// The graphics commands that `bytes` consists of; anything else in them is a failure.
std::vector<Command> ParseCommands(std::string_view bytes) {
  std::vector<Command> commands;
  while (!bytes.empty()) {
    const size_t end = bytes.find("\x1b\\");
    if (bytes.substr(0, 3) != "\x1b_G" || end == std::string_view::npos) {
      ADD_FAILURE() << "not a graphics command: " << bytes.substr(0, 40);
      break;
    }
    const std::string_view body = bytes.substr(3, end - 3);
    const size_t semicolon = body.find(';');
    commands.push_back(Command{ParseKeys(body.substr(0, semicolon)),
                               semicolon == std::string_view::npos
                                   ? std::string()
                                   : std::string(body.substr(semicolon + 1))});
    bytes.remove_prefix(end + 2);
  }
  return commands;
}

// The rows [firstRow, firstRow + rowCount) of the picture in RGB, through the rasterizer's own
// palette conversion.
std::vector<uint8_t> RgbRows(const IndexedImage& image, int16_t firstRow, int16_t rowCount) {
  const auto indices = image.indices.subspan(static_cast<size_t>(firstRow) * image.width,
                                             static_cast<size_t>(rowCount) * image.width);
  std::vector<uint8_t> rgba(indices.size() * 4);
  PaletteToRgba(indices, rgba);
  std::vector<uint8_t> rgb;
  for (size_t pixel = 0; pixel < indices.size(); ++pixel) {
    rgb.insert(rgb.end(), rgba.begin() + static_cast<long>(4 * pixel),
               rgba.begin() + static_cast<long>(4 * pixel + 3));
  }
  return rgb;
}

// One command in chunks, as a terminal joins them: the keys of its first chunk and of the later
// ones (without m), and the base64 of all of them.
struct Transmission {
  Keys keys;
  std::vector<Keys> laterKeys;
  std::string payload;
};

// The transmissions that `bytes` holds, each ended by a chunk with m=0; every chunk carries data,
// at most KittyChunkBytes of it.
std::vector<Transmission> ReadTransmissions(std::string_view bytes) {
  std::vector<Transmission> transmissions;
  bool open = false;
  for (Command& command : ParseCommands(bytes)) {
    const std::string more = command.keys["m"];
    command.keys.erase("m");
    if (open) {
      transmissions.back().laterKeys.push_back(command.keys);
    } else {
      transmissions.push_back(Transmission{command.keys, {}, ""});
    }
    EXPECT_TRUE(more == "0" || more == "1") << "m=" << more;
    EXPECT_FALSE(command.payload.empty());
    EXPECT_LE(command.payload.size(), KittyChunkBytes);
    transmissions.back().payload += command.payload;
    open = more == "1";
  }
  EXPECT_FALSE(open) << "the last chunk says that more follows";
  return transmissions;
}

// The pixels that a transmission carries, as RGB.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};

// The pixels of a transmission as a terminal takes them: with f=24, RGB compressed by zlib (o=z)
// of the size that s and v give; with f=100, a PNG, which gives its own size, so s and v must not
// be there to contradict it, nor o, since a PNG is compressed already.
std::optional<Pixels> PixelsOf(const Transmission& transmission) {
  const auto data = DecodeBase64(transmission.payload);
  EXPECT_TRUE(data) << "not base64";
  if (!data) return std::nullopt;
  const Keys& keys = transmission.keys;
  const std::string format = keys.count("f") ? keys.at("f") : "";
  if (format == "24") {
    EXPECT_EQ(keys.count("o") ? keys.at("o") : "", "z");
    Pixels pixels{std::stoi(keys.at("s")), std::stoi(keys.at("v")), {}};
    auto rgb = Inflate(*data, static_cast<size_t>(pixels.width) * pixels.height * 3);
    EXPECT_TRUE(rgb) << "zlib cannot inflate the RGB";
    if (!rgb) return std::nullopt;
    pixels.rgb = std::move(*rgb);
    return pixels;
  }
  if (format == "100") {
    EXPECT_EQ(keys.count("o") + keys.count("s") + keys.count("v"), 0u);
    auto file = ReadPng(*data);
    EXPECT_TRUE(file) << "libpng cannot read the PNG";
    if (!file) return std::nullopt;
    EXPECT_EQ(file->colourType, 3);
    return Pixels{static_cast<int>(file->width), static_cast<int>(file->height),
                  std::move(file->rgb)};
  }
  ADD_FAILURE() << "f=" << format;
  return std::nullopt;
}

// A transmission's keys less those that say how its data is sent, which PixelsOf checks.
Keys CommandKeys(Keys keys) {
  for (const char* key : {"f", "o", "s", "v"}) keys.erase(key);
  return keys;
}

std::vector<uint8_t> NoisePixels(size_t count) {
  std::mt19937 generator(11);
  std::vector<uint8_t> pixels(count);
  for (uint8_t& pixel : pixels) pixel = static_cast<uint8_t>(generator() % 16);
  return pixels;
}

struct Picture {
  std::string name;
  std::vector<uint8_t> pixels;
  int16_t width, height;
  std::string format;
  size_t leastChunks;
};

// The keys go with the first chunk only, as the protocol asks of a transmission.
TEST(KittyGraphics, TransmitsTheWholePictureInChunksOfBase64) {
  const std::vector<Picture> pictures = {
      {"the guy", BlockPicturePixels("gubbe1.raw"), VgaWidth, VgaHeight, "100", 1},
      {"noise", NoisePixels(200 * 150), 200, 150, "100", 5},
      {"one pixel", {12}, 1, 1, "24", 1},
  };
  for (const Picture& picture : pictures) {
    ASSERT_EQ(picture.pixels.size(), static_cast<size_t>(picture.width) * picture.height)
        << picture.name;
    const IndexedImage image{picture.width, picture.height, picture.pixels};
    std::string out = "before";
    AppendKittyImage(out, 4000000000u, image, 80, 50);
    ASSERT_EQ(out.substr(0, 6), "before") << picture.name;
    const std::vector<Transmission> transmissions =
        ReadTransmissions(std::string_view(out).substr(6));
    ASSERT_EQ(transmissions.size(), 1u) << picture.name;
    const Transmission& sent = transmissions[0];
    const Keys keys = {{"a", "T"},  {"i", "4000000000"}, {"c", "80"},
                       {"r", "50"}, {"C", "1"},          {"q", "2"}};
    EXPECT_EQ(CommandKeys(sent.keys), keys) << picture.name;
    EXPECT_EQ(sent.keys.at("f"), picture.format) << picture.name;
    EXPECT_EQ(sent.laterKeys, std::vector<Keys>(sent.laterKeys.size(), Keys{})) << picture.name;
    EXPECT_GE(sent.laterKeys.size() + 1, picture.leastChunks) << picture.name;
    const auto pixels = PixelsOf(sent);
    ASSERT_TRUE(pixels) << picture.name;
    EXPECT_EQ(pixels->width, picture.width) << picture.name;
    EXPECT_EQ(pixels->height, picture.height) << picture.name;
    EXPECT_TRUE(pixels->rgb == RgbRows(image, 0, picture.height)) << picture.name;
  }
}

// The edits of a run of rows: bands in order that together cover the rows asked for within the
// picture, each with all its keys in every chunk, each giving its rows, in as many chunks as the
// case allows.
void ExpectRowEdits(const std::string& name, std::string_view bytes, const IndexedImage& image,
                    int16_t firstRow, int16_t endRow, size_t leastChunks, size_t mostChunks) {
  int16_t next = firstRow;
  size_t chunks = 0;
  for (const Transmission& edit : ReadTransmissions(bytes)) {
    const Keys keys = {{"a", "f"}, {"r", "1"}, {"i", "9"}, {"x", "0"}, {"y", std::to_string(next)},
                       {"X", "1"}, {"q", "2"}};
    EXPECT_EQ(CommandKeys(edit.keys), keys) << name;
    EXPECT_EQ(edit.laterKeys, std::vector<Keys>(edit.laterKeys.size(), edit.keys)) << name;
    const auto pixels = PixelsOf(edit);
    ASSERT_TRUE(pixels) << name << " y " << next;
    const auto rows = static_cast<int16_t>(pixels->height);
    // Only a single row that does not fit into one sequence takes several.
    EXPECT_TRUE(rows == 1 || edit.laterKeys.empty()) << name << " y " << next;
    ASSERT_GT(rows, 0) << name;
    ASSERT_LE(next + rows, endRow) << name;
    EXPECT_EQ(pixels->width, image.width) << name;
    EXPECT_TRUE(pixels->rgb == RgbRows(image, next, rows)) << name << " y " << next;
    next = static_cast<int16_t>(next + rows);
    chunks += edit.laterKeys.size() + 1;
  }
  EXPECT_EQ(next, endRow) << name;
  EXPECT_GE(chunks, leastChunks) << name;
  EXPECT_LE(chunks, mostChunks) << name;
}

// Rows asked for beyond the picture's edges are left out; no row left means no command. Noise
// hardly compresses: a row of 640 pixels of it takes 321 bytes before compression, so the bands
// are cut at 8 rows, the most whose worst case fits into a sequence, and 40 rows take 5. A row
// of the wide picture does not fit into one sequence and needs two chunks.
TEST(KittyGraphics, EditsTheRowsAskedForInTheRootFrame) {
  struct Case {
    int16_t firstRow, rowCount;
    int16_t sentFirst, sentCount;  // a count of 0: nothing sent
    size_t leastChunks, mostChunks;
  };
  const std::vector<Case> cases = {
      {8, 8, 8, 8, 1, 1},    {0, 40, 0, 40, 5, 5},  {39, 1, 39, 1, 1, 1}, {-4, 8, 0, 4, 1, 1},
      {36, 10, 36, 4, 1, 1}, {-3, 50, 0, 40, 5, 5}, {0, 9, 0, 9, 2, 2},   {40, 1, 0, 0, 0, 0},
      {5, 0, 0, 0, 0, 0},    {-10, 5, 0, 0, 0, 0},  {10, -2, 0, 0, 0, 0}};
  const std::vector<uint8_t> pixels = NoisePixels(640 * 40);
  const IndexedImage image{640, 40, pixels};
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.firstRow) + " + " + std::to_string(c.rowCount);
    std::string out;
    AppendKittyRows(out, 9, image, c.firstRow, c.rowCount);
    if (c.sentCount == 0) {
      EXPECT_EQ(out, "") << name;
      continue;
    }
    ExpectRowEdits(name, out, image, c.sentFirst, static_cast<int16_t>(c.sentFirst + c.sentCount),
                   c.leastChunks, c.mostChunks);
  }
  const std::vector<uint8_t> widePixels = NoisePixels(8000 * 3);
  const IndexedImage wide{8000, 3, widePixels};
  std::string out;
  AppendKittyRows(out, 9, wide, 0, 3);
  ExpectRowEdits("3 rows of 8000 pixels", out, wide, 0, 3, 6, 6);
}

// A rectangle's edit carries its own column and width, and only its pixels; clipped to the
// picture. A part of fewer than 384 pixels goes as RGB, which pays no PNG chunks, a larger one as
// PNG.
TEST(KittyGraphics, EditsARectangleOfThePicture) {
  const std::vector<uint8_t> pixels = NoisePixels(64 * 40);
  const IndexedImage image{64, 40, pixels};
  struct Case {
    int16_t x, y, width, height;
    int16_t sentX, sentWidth;
    std::string format;
  };
  for (const Case& c : {Case{10, 5, 20, 30, 10, 20, "100"}, Case{50, 0, 30, 2, 50, 14, "24"},
                        Case{-5, 39, 8, 4, 0, 3, "24"}, Case{0, 0, 47, 8, 0, 47, "24"},
                        Case{0, 0, 48, 8, 0, 48, "100"}}) {
    const std::string name = std::to_string(c.x) + "," + std::to_string(c.y) + " " +
                             std::to_string(c.width) + " x " + std::to_string(c.height);
    std::string out;
    AppendKittyRectangle(out, 9, image, c.x, c.y, c.width, c.height);
    const auto firstRow = static_cast<int16_t>(std::max<int>(c.y, 0));
    const auto endRow = static_cast<int16_t>(std::min<int>(c.y + c.height, 40));
    int16_t next = firstRow;
    for (const Transmission& edit : ReadTransmissions(out)) {
      EXPECT_EQ(edit.keys.at("f"), c.format) << name;
      EXPECT_EQ(edit.keys.at("x"), std::to_string(c.sentX)) << name;
      EXPECT_EQ(edit.keys.at("y"), std::to_string(next)) << name;
      const auto sent = PixelsOf(edit);
      ASSERT_TRUE(sent) << name;
      EXPECT_EQ(sent->width, c.sentWidth) << name;
      std::vector<uint8_t> expected;
      for (int row = next; row < next + sent->height; ++row) {
        for (int column = c.sentX; column < c.sentX + c.sentWidth; ++column) {
          const Rgb& color = VgaPalette[pixels[static_cast<size_t>(row * 64 + column)] & 15];
          expected.insert(expected.end(), {color.red, color.green, color.blue});
        }
      }
      EXPECT_TRUE(sent->rgb == expected) << name << " y " << next;
      next = static_cast<int16_t>(next + sent->height);
    }
    EXPECT_EQ(next, endRow) << name;
  }
}

TEST(KittyGraphics, SendsNothingForAPictureWithoutItsPixels) {
  const std::vector<uint8_t> pixels(99, 1);
  for (const IndexedImage& image :
       {IndexedImage{0, 10, pixels}, IndexedImage{10, 0, pixels}, IndexedImage{10, 10, pixels}}) {
    std::string out;
    AppendKittyImage(out, 1, image, 80, 50);
    AppendKittyRows(out, 1, image, 0, 10);
    EXPECT_EQ(out, "") << image.width << " x " << image.height;
  }
}

}  // namespace
