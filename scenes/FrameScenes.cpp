// The three flip-book scenes share one routine and differ only in their frame files, their pause
// and whether they prepare the block screen first. The clock is tested only after a whole cycle,
// so a scene always ends on its last frame.
#include "scenes/FrameScenes.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "console/CellBuffer.h"
#include "console/Console.h"
#include "scenes/RawImage.h"
#include "timing/Timing.h"

namespace {

constexpr int16_t MaxFrames = 4;

struct FrameAnimation {
  std::array<std::string_view, MaxFrames> frameFiles{};
  int16_t frameCount = 0;
  float pauseSeconds = 0;
  bool preparesBlockScreen = false;
};

constexpr FrameAnimation Guy{{"gubbe1.raw", "gubbe2.raw", "gubbe3.raw"}, 3, 0.5f, false};
constexpr FrameAnimation Skull{
    {"skulle1.raw", "skulle2.raw", "skulle3.raw", "skulle4.raw"}, 4, 0.3f, false};
// The credits rain leaves printed characters on the screen, so the lettering starts afresh.
constexpr FrameAnimation Lettering{{"text1.raw", "text2.raw", "text3.raw"}, 3, 0.5f, true};

void PlayFrameAnimation(const FrameAnimation& animation) {
  if (animation.preparesBlockScreen) {
    PrepareBlockScreen();
  }
  const float startSeconds = ClockSeconds();
  do {
    for (int16_t frame = 0; frame < animation.frameCount; ++frame) {
      LoadRawImage(animation.frameFiles[static_cast<size_t>(frame)]);
      PresentBuffer();
      Pause(animation.pauseSeconds);
    }
  } while (!SceneTimeIsUp(startSeconds));
}

}  // namespace

void GuyScene() { PlayFrameAnimation(Guy); }

void SkullScene() { PlayFrameAnimation(Skull); }

void TextScene() { PlayFrameAnimation(Lettering); }

std::vector<std::string_view> PictureFileNames() {
  std::vector<std::string_view> names;
  for (const FrameAnimation* animation : {&Guy, &Skull, &Lettering}) {
    names.insert(names.end(), animation->frameFiles.begin(),
                 animation->frameFiles.begin() + animation->frameCount);
  }
  return names;
}
