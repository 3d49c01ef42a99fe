// Writing the animation through giflib's streaming encoder. Only one picture is held back at a
// time, the one whose delay is not yet known, so the memory it needs stays at a few pictures.
#include "capture/CaptureGif.h"

#include <gif_lib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pc/EscapedText.h"

#include "pc/Vga.h"

namespace {

// The colour table: the 16 VGA colours, then the index that marks a pixel the frame leaves as it
// was. A GIF's table holds a power of two of colours, so 32.
constexpr int ColorCount = 32;
constexpr uint8_t TransparentIndex = 16;
// A GIF's delay is a 16-bit count of hundredths.
constexpr int64_t LongestDelayCentiseconds = 65535;

// "NETSCAPE2.0" with a loop count of 0: the animation plays forever.
constexpr char LoopApplication[] = "NETSCAPE2.0";
constexpr std::array<GifByteType, 3> LoopForever{1, 0, 0};

std::string TemporaryPathBeside(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return folder + "." + name + ".XXXXXX";
}

// The permissions a newly created file gets from the process's umask.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

GifAnimation::GifAnimation(std::string path, int scale) : path_(std::move(path)), scale_(scale) {}

GifAnimation::~GifAnimation() { Abandon(); }

void GifAnimation::Abandon() {
  if (gif_ != nullptr) {
    int error = 0;
    EGifCloseFile(gif_, &error);
    gif_ = nullptr;
  }
  if (!temporaryPath_.empty()) {
    unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
  }
}

std::string GifAnimation::Fail(const std::string& reason) {
  Abandon();
  return "cannot write " + EscapedText(path_) + ": " + reason;
}

std::string GifAnimation::GifFailure() { return Fail(GifErrorString(gif_->Error)); }

std::string GifAnimation::Open() {
  std::string pattern = TemporaryPathBeside(path_);
  const int descriptor = mkstemp(pattern.data());
  if (descriptor < 0) {
    return Fail(std::strerror(errno));
  }
  temporaryPath_ = pattern;
  if (fchmod(descriptor, NewFileMode()) != 0) {
    const int error = errno;
    close(descriptor);
    return Fail(std::strerror(error));
  }
  int error = 0;
  gif_ = EGifOpenFileHandle(descriptor, &error);
  if (gif_ == nullptr) {
    close(descriptor);
    return Fail(GifErrorString(error));
  }
  std::array<GifColorType, ColorCount> colors{};
  for (size_t i = 0; i < VgaPalette.size(); ++i) {
    colors[i] = GifColorType{VgaPalette[i].red, VgaPalette[i].green, VgaPalette[i].blue};
  }
  ColorMapObject* map = GifMakeMapObject(ColorCount, colors.data());
  EGifSetGifVersion(gif_, true);
  const int described =
      EGifPutScreenDesc(gif_, ScreenshotWidth * scale_, ScreenshotHeight * scale_, 8, 0, map);
  GifFreeMapObject(map);
  if (described == GIF_ERROR ||
      EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, 11, LoopApplication) == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, LoopForever.size(), LoopForever.data()) == GIF_ERROR ||
      EGifPutExtensionTrailer(gif_) == GIF_ERROR) {
    return GifFailure();
  }
  return "";
}

std::string GifAnimation::Add(const Screenshot& picture, int64_t delayCentiseconds) {
  if (pending_ && pending_->pixels == picture.pixels) {
    pendingDelayCentiseconds_ += delayCentiseconds;
    return "";
  }
  const std::string error = WritePending();
  pending_ = picture;
  pendingDelayCentiseconds_ = delayCentiseconds;
  return error;
}

std::string GifAnimation::Finish() {
  if (gif_ == nullptr) {
    return "cannot write " + EscapedText(path_) + ": the animation is not open";
  }
  const std::string error = WritePending();
  if (!error.empty()) {
    return error;
  }
  int closeError = 0;
  const int closed = EGifCloseFile(gif_, &closeError);
  gif_ = nullptr;
  if (closed == GIF_ERROR) {
    return Fail(GifErrorString(closeError));
  }
  if (std::rename(temporaryPath_.c_str(), path_.c_str()) != 0) {
    return Fail(std::strerror(errno));
  }
  temporaryPath_.clear();
  return "";
}

// The first frame is the whole picture; every later one only what changed, over the canvas that
// the frames before left. A delay too long for one frame goes on in frames of one clear pixel.
std::string GifAnimation::WritePending() {
  if (!pending_) {
    return "";
  }
  if (gif_ == nullptr) {
    return "cannot write " + EscapedText(path_) + ": the animation is not open";
  }
  const bool first = !shown_;
  PixelRectangle rectangle{0, 0, pending_->width, pending_->height};
  std::vector<uint8_t> pixels;
  if (first) {
    pixels = pending_->pixels;
  } else {
    rectangle = ChangedRectangle(*shown_, *pending_);
    pixels = FramePixels(*shown_, *pending_, rectangle, TransparentIndex);
  }
  int64_t delay = pendingDelayCentiseconds_;
  std::string error = WriteImage(
      rectangle, pixels, static_cast<int>(std::min(delay, LongestDelayCentiseconds)), !first);
  for (delay -= LongestDelayCentiseconds; delay > 0 && error.empty();
       delay -= LongestDelayCentiseconds) {
    error = WriteImage(PixelRectangle{0, 0, 1, 1}, {TransparentIndex},
                       static_cast<int>(std::min(delay, LongestDelayCentiseconds)), true);
  }
  shown_ = std::move(pending_);
  pending_.reset();
  return error;
}

std::string GifAnimation::WriteImage(const PixelRectangle& rectangle,
                                     const std::vector<uint8_t>& pixels, int delayCentiseconds,
                                     bool transparency) {
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = delayCentiseconds;
  control.TransparentColor = transparency ? TransparentIndex : NO_TRANSPARENT_COLOR;
  std::array<GifByteType, 4> extension{};
  EGifGCBToExtension(&control, extension.data());
  if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, extension.size(), extension.data()) ==
          GIF_ERROR ||
      EGifPutImageDesc(gif_, rectangle.left * scale_, rectangle.top * scale_,
                       rectangle.width * scale_, rectangle.height * scale_, false,
                       nullptr) == GIF_ERROR) {
    return GifFailure();
  }
  std::vector<GifPixelType> line(static_cast<size_t>(rectangle.width * scale_));
  for (int y = 0; y < rectangle.height; ++y) {
    const auto row = pixels.begin() + static_cast<std::ptrdiff_t>(y) * rectangle.width;
    for (size_t x = 0; x < line.size(); ++x) {
      line[x] = row[static_cast<std::ptrdiff_t>(x) / scale_];
    }
    for (int copy = 0; copy < scale_; ++copy) {
      if (EGifPutLine(gif_, line.data(), static_cast<int>(line.size())) == GIF_ERROR) {
        return GifFailure();
      }
    }
  }
  ++framesWritten_;
  return "";
}
