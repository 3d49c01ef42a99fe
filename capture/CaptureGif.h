// An animated GIF written with giflib, frame by frame: the 16 VGA colours and one transparent
// index, each frame only the rectangle that changed, looping forever. It is written into a
// temporary file beside the wanted one and renamed at the end, so that a failed or unfinished
// animation leaves no file behind.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "capture/CaptureAnimation.h"
#include "capture/CaptureScreenshot.h"

struct GifFileType;

class GifAnimation {
 public:
  // Every picture is drawn `scale` times as wide and as high.
  GifAnimation(std::string path, int scale);
  ~GifAnimation();  // an animation that was not finished is removed
  GifAnimation(const GifAnimation&) = delete;
  GifAnimation& operator=(const GifAnimation&) = delete;

  // Creates the temporary file and writes the header for pictures of the screenshots' size. Each
  // of these returns the error text, or empty on success; after an error the file is gone.
  std::string Open();
  // Adds a picture shown for `delayCentiseconds`; one like the picture before only lengthens it.
  std::string Add(const Screenshot& picture, int64_t delayCentiseconds);
  // Writes the last picture and gives the file its name.
  std::string Finish();

  int FramesWritten() const { return framesWritten_; }

 private:
  std::string WritePending();
  std::string WriteImage(const PixelRectangle& rectangle, const std::vector<uint8_t>& pixels,
                         int delayCentiseconds, bool transparency);
  std::string Fail(const std::string& reason);
  std::string GifFailure();
  void Abandon();

  std::string path_;
  std::string temporaryPath_;
  int scale_;
  GifFileType* gif_ = nullptr;
  std::optional<Screenshot> shown_;    // what the frames written so far leave on the canvas
  std::optional<Screenshot> pending_;  // the picture whose delay may still grow
  int64_t pendingDelayCentiseconds_ = 0;
  int framesWritten_ = 0;
};
