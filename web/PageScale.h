// How large the page shows the VGA's 640 x 400 pixels in the room it has, in the screen's own
// (device) pixels. The VGA's pixels filled a 4:3 screen, each 1.2 times as high as wide. Pure.
//
// Every VGA pixel is a whole number of screen pixels wide wherever that keeps at least three
// quarters of the width the room allows (800 x 600, 1920 x 1080 and 3840 x 2160 windows all do):
// the one-pixel strokes of the glyphs are then all equally thick. The 4:3 shape is kept by the
// height: 1.2 times a whole number is whole only every fifth factor (5 wide, 6 high, at 3200 x
// 2400), and the integer pairs between (1:1, 2:2, 4:5) leave the picture 20 % or 4 % too wide,
// more than the 2 % the pixel view allows. So the rows are drawn a whole number of times and that
// is smoothed (bilinear) onto the height, a sharp-bilinear pass: the smoothing scales by less than
// twice, so each edge between two rows blends over one screen row, or two where two samples fall
// between the same two rows, and the rows between stay sharp. Where the whole-pixel width would
// leave the picture small (a phone, whose window is 1.2 to 1.9 VGA widths across), the picture
// fills the room and both ways go through the sharp pass.
#pragma once

#include <cstdint>

struct PageScale {
  int16_t width = 0;  // the picture on the screen
  int16_t height = 0;
  int16_t drawWidth = 0;   // the canvas's own pixels: the VGA's, each repeated a whole number of
  int16_t drawHeight = 0;  // times each way, which the browser smooths onto width x height

  bool operator==(const PageScale&) const = default;
};

// The picture for a room of `roomWidth` x `roomHeight` screen pixels.
PageScale ChoosePageScale(int roomWidth, int roomHeight);
