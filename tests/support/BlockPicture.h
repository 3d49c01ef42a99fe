// A picture file as the block screen shows it, in the VGA's pixels: a fixture for the image
// encoders that should meet the pictures the demo really shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The 640 x 400 palette indices of picture `name` (from the built pictures) on the block screen,
// every cell a full block in its attribute's foreground colour. Empty where the file cannot be
// read.
std::vector<uint8_t> BlockPicturePixels(const std::string& name);
