#include "terminal/ColorSupport.h"

ColorMode DetectColorMode(std::string_view colorTerm) {
  if (colorTerm == "truecolor" || colorTerm == "24bit") {
    return ColorMode::TrueColor;
  }
  return ColorMode::Ansi16;
}
