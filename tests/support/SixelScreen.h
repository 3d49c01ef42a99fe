// A terminal's screen as pixels, taking the pixel view's bytes as a sixel terminal does: cursor
// positions and sixel images drawn at the cursor's cell (decoded by the oracle, libsixel, their
// unpainted pixels leaving the screen as it was), and the erase of the whole screen. Everything
// else a refresh writes (modes, colours, synchronised updates, requests) paints no pixel. Part of
// the library quiet-rain-sixel-oracle.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "images/ImageSupport.h"
#include "terminal/View.h"

class SixelScreen {
 public:
  SixelScreen(TerminalSize size, CellPixels cell);

  // Takes the bytes, in pieces as they come: a sequence cut at the end waits for the rest.
  void Write(std::string_view bytes);

  // The VGA colour of the pixel at x, y of the whole screen, or UnsetPixel where none was drawn
  // since the last erase; NotAVgaColor for a colour no VGA colour is within 1/255 of.
  int16_t ColorAt(int x, int y) const;
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Why an image could not be read, for the test's message; empty while all could.
  const std::string& Error() const { return error_; }
  int ImagesDrawn() const { return images_; }
  // The terminal took a new size: it is drawn anew, so nothing of the old pixels is kept.
  void Resize(TerminalSize size);

 private:
  void Control(std::string_view sequence);
  void Draw(std::string_view image);

  CellPixels cell_;
  int width_ = 0;
  int height_ = 0;
  std::vector<int16_t> pixels_;
  int row_ = 1;
  int column_ = 1;
  std::string pending_;
  std::string error_;
  int images_ = 0;
};
