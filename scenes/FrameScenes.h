// The flip-book scenes: the little man, the skull and the closing lettering, each a short list of
// picture files shown over and over for a little more than ten seconds.
#pragma once

#include <string_view>
#include <vector>

// "gubbe1.raw" to "gubbe3.raw", half a second each.
void GuyScene();
// "skulle1.raw" to "skulle4.raw", 0.3 seconds each.
void SkullScene();
// A fresh block screen, then "text1.raw" to "text3.raw", half a second each.
void TextScene();

// The names of every picture file the scenes read, in the order the demo first reads them.
std::vector<std::string_view> PictureFileNames();
