// A kitty terminal's one picture, taking the pixel view's bytes as kitty does: the graphics
// commands (APC G) joined from their chunks, their payloads base64-decoded and read as PNG
// (libpng) or as deflated RGB (zlib), the picture transmitted whole (a=T), its rectangles edited
// in place (a=f), everything deleted (a=d). Everything else a refresh writes paints no pixel. The
// picture is kept in its own pixels, as it was sent (the terminal scales it onto its cells). Only
// the test programs that link libpng and zlib include it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/Vga.h"
#include "tests/support/Base64.h"
#include "tests/support/Inflate.h"
#include "tests/support/PngFile.h"

class KittyScreen {
 public:
  static constexpr int16_t NoPicture = -1;
  static constexpr int16_t NotVga = -2;

  // Takes the bytes, in pieces as they come: a command cut at the end waits for the rest.
  void Write(std::string_view bytes) {
    pending_ += bytes;
    size_t at = 0;
    for (;;) {
      const size_t start = pending_.find("\x1b_G", at);
      if (start == std::string::npos) {
        // An ESC at the very end may begin a command.
        at = pending_.size() > 0 && pending_.back() == '\x1b' ? pending_.size() - 1
                                                              : pending_.size();
        break;
      }
      const size_t end = pending_.find("\x1b\\", start);
      if (end == std::string::npos) {
        at = start;
        break;
      }
      Command(std::string_view(pending_).substr(start + 3, end - start - 3));
      at = end + 2;
    }
    pending_.erase(0, at);
  }

  // The VGA colour of the picture's pixel at x, y, NoPicture where none stands, NotVga for a
  // colour that is no VGA colour.
  int16_t ColorAt(int x, int y) const {
    if (!placed_ || x < 0 || y < 0 || x >= width_ || y >= height_) return NoPicture;
    return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
  }
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Placed() const { return placed_; }
  // Why a command could not be read, for the test's message; empty while all could.
  const std::string& Error() const { return error_; }

 private:
  using Keys = std::map<std::string, std::string>;

  static Keys ParseKeys(std::string_view control) {
    Keys keys;
    while (!control.empty()) {
      const std::string_view pair = control.substr(0, control.find(','));
      control.remove_prefix(std::min(control.size(), pair.size() + 1));
      const size_t equals = pair.find('=');
      if (equals == std::string_view::npos) continue;
      keys[std::string(pair.substr(0, equals))] = std::string(pair.substr(equals + 1));
    }
    return keys;
  }

  static int Number(const Keys& keys, const char* name) {
    const auto found = keys.find(name);
    return found == keys.end() ? 0 : std::stoi(found->second);
  }

  // One chunk: its keys go with the first chunk of a transmission, m=1 says more follows.
  void Command(std::string_view body) {
    const size_t semicolon = body.find(';');
    Keys keys = ParseKeys(body.substr(0, semicolon));
    const std::string_view payload =
        semicolon == std::string_view::npos ? std::string_view() : body.substr(semicolon + 1);
    const bool more = keys["m"] == "1";
    if (!open_) firstKeys_ = keys;
    open_ = more;
    payload_ += payload;
    if (more) return;
    Apply(firstKeys_, payload_);
    payload_.clear();
  }

  void Apply(const Keys& keys, const std::string& payload) {
    const std::string action = keys.count("a") ? keys.at("a") : "t";
    if (action == "d") {
      placed_ = false;
      return;
    }
    if (action == "q") return;
    const std::optional<std::vector<uint8_t>> data = DecodeBase64(payload);
    if (!data) {
      Fail("a payload that is no base64");
      return;
    }
    int width = Number(keys, "s");
    int height = Number(keys, "v");
    std::vector<uint8_t> rgb;
    if (keys.count("f") && keys.at("f") == "100") {
      const std::optional<PngFile> png = ReadPng(*data);
      if (!png) {
        Fail("a PNG that libpng cannot read");
        return;
      }
      width = static_cast<int>(png->width);
      height = static_cast<int>(png->height);
      rgb = png->rgb;
    } else {
      const std::optional<std::vector<uint8_t>> inflated =
          Inflate(*data, static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
      if (!inflated) {
        Fail("RGB data that does not inflate to its size");
        return;
      }
      rgb = *inflated;
    }
    if (action == "T") {
      width_ = width;
      height_ = height;
      pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), NotVga);
      placed_ = true;
      Paint(0, 0, width, height, rgb);
    } else if (action == "f") {
      if (!placed_) {
        Fail("an edit of no picture");
        return;
      }
      Paint(Number(keys, "x"), Number(keys, "y"), width, height, rgb);
    }
  }

  void Paint(int left, int top, int width, int height, const std::vector<uint8_t>& rgb) {
    if (left + width > width_ || top + height > height_) {
      Fail("an edit past the picture");
      return;
    }
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const size_t from =
            3 * (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x));
        int16_t color = NotVga;
        for (size_t vga = 0; vga < VgaPalette.size(); ++vga) {
          const Rgb& entry = VgaPalette[vga];
          if (entry.red == rgb[from] && entry.green == rgb[from + 1] &&
              entry.blue == rgb[from + 2]) {
            color = static_cast<int16_t>(vga);
          }
        }
        pixels_[static_cast<size_t>(top + y) * static_cast<size_t>(width_) +
                static_cast<size_t>(left + x)] = color;
      }
    }
  }

  void Fail(const std::string& why) {
    if (error_.empty()) error_ = why;
  }

  std::string pending_;
  bool open_ = false;
  Keys firstKeys_;
  std::string payload_;
  bool placed_ = false;
  int width_ = 0;
  int height_ = 0;
  std::vector<int16_t> pixels_;
  std::string error_;
};
