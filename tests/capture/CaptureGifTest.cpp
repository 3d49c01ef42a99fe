// The animated GIF, read back with giflib's decoder: its frames, laid over one another as a
// browser does, show what the screenshots show at the same moments; their delays add up to the
// run; each frame holds only what changed; it loops; and a file that cannot be written is an error
// that leaves nothing behind.
#if QUIET_RAIN_HAVE_GIF

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "capture/CaptureAnimation.h"
#include "capture/CaptureGif.h"
#include "capture/CaptureRun.h"
#include "sequencer/Demo.h"
#include "simulation/SimulatedBackEnd.h"
#include "tests/support/ScreenText.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

struct GifFrame {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int delayCentiseconds = 0;
  int transparent = NO_TRANSPARENT_COLOR;
  int disposal = DISPOSAL_UNSPECIFIED;
  std::vector<uint8_t> pixels;
};

struct GifHeader {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> colours;  // 0xRRGGBB of each index of the global table
  bool loopsForever = false;
  std::string error;
};

// Reads a GIF frame by frame, handing each to `onFrame`, so that a long animation needs no more
// memory than one frame.
GifHeader DecodeGif(const std::string& path, const std::function<void(const GifFrame&)>& onFrame) {
  GifHeader header;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) {
    header.error = GifErrorString(error);
    return header;
  }
  header.width = gif->SWidth;
  header.height = gif->SHeight;
  for (int i = 0; gif->SColorMap != nullptr && i < gif->SColorMap->ColorCount; ++i) {
    const GifColorType& c = gif->SColorMap->Colors[i];
    header.colours.push_back((uint32_t{c.Red} << 16) | (uint32_t{c.Green} << 8) | c.Blue);
  }
  GifFrame frame;
  GifRecordType record = UNDEFINED_RECORD_TYPE;
  while (header.error.empty() && DGifGetRecordType(gif, &record) != GIF_ERROR &&
         record != TERMINATE_RECORD_TYPE) {
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      DGifGetExtension(gif, &code, &block);
      GraphicsControlBlock control{};
      if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr &&
          DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
        frame.delayCentiseconds = control.DelayTime;
        frame.transparent = control.TransparentColor;
        frame.disposal = control.DisposalMode;
      }
      const bool loop = code == APPLICATION_EXT_FUNC_CODE && block != nullptr && block[0] == 11 &&
                        std::string(reinterpret_cast<char*>(block + 1), 11) == "NETSCAPE2.0";
      while (block != nullptr && DGifGetExtensionNext(gif, &block) != GIF_ERROR &&
             block != nullptr) {
        if (loop && block[0] == 3 && block[1] == 1 && block[2] == 0 && block[3] == 0) {
          header.loopsForever = true;
        }
      }
    } else if (record == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) == GIF_ERROR || gif->Image.Interlace) {
        header.error = "a bad image";
        break;
      }
      frame.left = gif->Image.Left;
      frame.top = gif->Image.Top;
      frame.width = gif->Image.Width;
      frame.height = gif->Image.Height;
      frame.pixels.assign(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height), 0);
      for (int y = 0; y < frame.height; ++y) {
        if (DGifGetLine(gif, frame.pixels.data() + static_cast<ptrdiff_t>(y) * frame.width,
                        frame.width) == GIF_ERROR) {
          header.error = "a broken line";
        }
      }
      onFrame(frame);
      frame = GifFrame{};
    }
  }
  if (header.error.empty() && record != TERMINATE_RECORD_TYPE) {
    header.error = GifErrorString(gif->Error);
  }
  DGifCloseFile(gif, &error);
  return header;
}

// The picture that the frames so far leave, as palette indices, and what the last one changed.
struct Canvas {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  int changedLeft = 0;
  int changedTop = 0;
  int changedRight = -1;  // below changedLeft when the frame changed nothing
  int changedBottom = -1;

  void Lay(const GifFrame& frame) {
    changedLeft = width;
    changedTop = height;
    changedRight = changedBottom = -1;
    for (int y = 0; y < frame.height; ++y) {
      for (int x = 0; x < frame.width; ++x) {
        const uint8_t index = frame.pixels[static_cast<size_t>(y * frame.width + x)];
        uint8_t& pixel = pixels[static_cast<size_t>((frame.top + y) * width + frame.left + x)];
        if (index == frame.transparent || index == pixel) {
          continue;
        }
        pixel = index;
        changedLeft = std::min(changedLeft, frame.left + x);
        changedRight = std::max(changedRight, frame.left + x);
        changedTop = std::min(changedTop, frame.top + y);
        changedBottom = std::max(changedBottom, frame.top + y);
      }
    }
  }
};

// A PNG file decoded into 0xRRGGBB pixels.
std::vector<uint32_t> DecodePng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    return {};
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  std::vector<uint32_t> pixels;
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0) {
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
      pixels.push_back((uint32_t{rgb[i]} << 16) | (uint32_t{rgb[i + 1]} << 8) | rgb[i + 2]);
    }
  }
  png_image_free(&image);
  return pixels;
}

// When each screen of the whole run was first shown, and last the moment the run ended.
std::vector<double> ChangeSeconds() {
  static ScreenChanges* changes = nullptr;
  ScreenChanges observed = StartScreenChanges();
  changes = &observed;
  SimulationScript script = CaptureScript(*ParseCaptureArguments({}).options);
  script.onRefresh = [](double atSeconds, const TextScreen& screen) {
    *changes = ObserveChange(std::move(*changes), atSeconds, screen);
  };
  RunSimulated(script, RunDemo);
  changes = nullptr;
  observed.atSeconds.push_back(SimulatedSeconds());
  return observed.atSeconds;
}

// The middle of the time that the screen shown at `seconds` stays, far from either change.
double MiddleOfScreenAt(const std::vector<double>& changeSeconds, double seconds) {
  const auto next = std::upper_bound(changeSeconds.begin(), changeSeconds.end(), seconds);
  return (*(next - 1) + *next) / 2;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* directory = opendir(folder.c_str());
  while (const dirent* entry = directory != nullptr ? readdir(directory) : nullptr) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") {
      names.push_back(name);
    }
  }
  if (directory != nullptr) {
    closedir(directory);
  }
  std::sort(names.begin(), names.end());
  return names;
}

class CaptureGif : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(chdir(PicturesDirectory().c_str()), 0); }

  // Writes an animation of the run with screenshots at `moments` (seconds of the run) and checks
  // that at each moment the animation shows the screenshot, every pixel `scale` times. Returns
  // the outcome and the frames' delays.
  std::pair<CaptureOutcome, std::vector<int>> Animate(std::vector<std::string> arguments,
                                                      const std::vector<double>& moments,
                                                      double fromSeconds, int scale) const {
    const std::string gif = directory_ + "/run.gif";
    arguments.insert(arguments.begin(), {"--animation", gif});
    for (size_t i = 0; i < moments.size(); ++i) {
      arguments.push_back("--screenshot");
      arguments.push_back(std::to_string(moments[i]) + ":" + Shot(i));
    }
    const CaptureArguments parsed = ParseCaptureArguments(arguments);
    EXPECT_TRUE(parsed.options.has_value()) << parsed.error;
    const CaptureOutcome outcome = RunCapture(*parsed.options);
    EXPECT_EQ(outcome.error, "");

    std::vector<int> delays;
    Canvas canvas;
    canvas.width = ScreenshotWidth * scale;
    canvas.height = ScreenshotHeight * scale;
    canvas.pixels.assign(static_cast<size_t>(canvas.width * canvas.height), 0);
    std::vector<Canvas> atMoments;
    int64_t startCentiseconds = 0;
    const GifHeader header = DecodeGif(gif, [&](const GifFrame& frame) {
      const std::string which = "frame " + std::to_string(delays.size());
      if (delays.empty()) {
        EXPECT_EQ(frame.transparent, NO_TRANSPARENT_COLOR) << "the first frame is whole";
        EXPECT_EQ(frame.width * frame.height, canvas.width * canvas.height);
      } else {
        EXPECT_NE(frame.transparent, NO_TRANSPARENT_COLOR) << which;
      }
      EXPECT_EQ(frame.disposal, DISPOSE_DO_NOT) << which;
      canvas.Lay(frame);
      // Every later frame holds exactly the rectangle that it changes, and changes something.
      if (!delays.empty()) {
        EXPECT_EQ(canvas.changedLeft, frame.left) << which;
        EXPECT_EQ(canvas.changedTop, frame.top) << which;
        EXPECT_EQ(canvas.changedRight, frame.left + frame.width - 1) << which;
        EXPECT_EQ(canvas.changedBottom, frame.top + frame.height - 1) << which;
      }
      delays.push_back(frame.delayCentiseconds);
      const int64_t endCentiseconds = startCentiseconds + frame.delayCentiseconds;
      while (atMoments.size() < moments.size() && (moments[atMoments.size()] - fromSeconds) * 100 <
                                                      static_cast<double>(endCentiseconds)) {
        atMoments.push_back(canvas);
      }
      startCentiseconds = endCentiseconds;
    });
    EXPECT_EQ(header.error, "");
    EXPECT_EQ(header.width, ScreenshotWidth * scale);
    EXPECT_EQ(header.height, ScreenshotHeight * scale);
    EXPECT_TRUE(header.loopsForever);
    EXPECT_EQ(static_cast<int>(delays.size()), outcome.animationFrames);
    EXPECT_EQ(atMoments.size(), moments.size()) << "the animation lasts past every moment";
    for (size_t i = 0; i < atMoments.size(); ++i) {
      ExpectShows(atMoments[i], header.colours, Shot(i), scale, moments[i]);
    }
    return {outcome, delays};
  }

  std::string Shot(size_t i) const { return directory_ + "/shot" + std::to_string(i) + ".png"; }

  const TemporaryDirectory temporary_{"capture-gif"};
  const std::string directory_ = temporary_.Path();

 private:
  // Every pixel of the screenshot is a scale x scale square of the canvas, in its colour.
  static void ExpectShows(const Canvas& canvas, const std::vector<uint32_t>& colours,
                          const std::string& shot, int scale, double seconds) {
    const std::vector<uint32_t> expected = DecodePng(shot);
    ASSERT_EQ(expected.size(), size_t{ScreenshotWidth} * ScreenshotHeight) << shot;
    int wrong = 0;
    for (int y = 0; y < canvas.height; ++y) {
      for (int x = 0; x < canvas.width; ++x) {
        const uint32_t shown = colours.at(canvas.pixels[static_cast<size_t>(y * canvas.width + x)]);
        wrong += shown != expected[static_cast<size_t>((y / scale) * ScreenshotWidth + x / scale)];
      }
    }
    EXPECT_EQ(wrong, 0) << "pixels unlike the screenshot at " << seconds << " s";
  }
};

TEST_F(CaptureGif, TheWholeRunShowsTheScreenshotsAndLastsAsLongAsTheRun) {
  const std::vector<double> changes = ChangeSeconds();
  // The menu, the guy, the box dance twice, the skull, the credits rain, the text, the end.
  std::vector<double> moments;
  for (double seconds : {0.5, 6.0, 15.0, 17.3, 28.0, 40.0, 49.0, 59.0}) {
    moments.push_back(MiddleOfScreenAt(changes, seconds));
  }
  const auto [outcome, delays] = Animate({}, moments, 0, 1);
  const int total = std::accumulate(delays.begin(), delays.end(), 0);
  EXPECT_LE(std::abs(total / 100.0 - outcome.virtualSeconds), 0.01)
      << total << " hundredths for a run of " << outcome.virtualSeconds << " s";
  EXPECT_DOUBLE_EQ(outcome.animationSeconds, total / 100.0);
  // Every screen that is still shown in a later hundredth is a frame of its own (the opening
  // screen gives way to the menu within the first).
  size_t lasting = 0;
  for (size_t i = 0; i + 1 < changes.size(); ++i) {
    lasting += std::llround(changes[i + 1] * 100) > std::llround(changes[i] * 100);
  }
  EXPECT_EQ(delays.size(), lasting);
  EXPECT_GT(lasting, 1000u);
}

TEST_F(CaptureGif, ASpanUnderACapIsPixelDoubledAndKeepsItsLength) {
  const std::vector<double> changes = ChangeSeconds();
  // The guy's still frames, each shown for half a second: far longer than the cap's gap.
  const std::vector<double> moments{MiddleOfScreenAt(changes, 7.0), MiddleOfScreenAt(changes, 9.0)};
  const auto [outcome, delays] =
      Animate({"--from", "5", "--to", "20.004", "--fps", "18", "--scale", "2"}, moments, 5, 2);
  EXPECT_EQ(std::accumulate(delays.begin(), delays.end(), 0), 1500);
  // 1/18 s is 5.6 hundredths: no frame but the last is shown for less than 6.
  for (size_t i = 0; i + 1 < delays.size(); ++i) {
    EXPECT_GE(delays[i], 6) << "frame " << i;
  }
  // The box dance, from about 11 s, refreshes 70 times a second; about every fourth is left.
  const auto inSpan = std::count_if(changes.begin(), changes.end(),
                                    [](double seconds) { return seconds > 5 && seconds < 20.004; });
  EXPECT_LT(static_cast<double>(delays.size()), 0.4 * static_cast<double>(inSpan));
  EXPECT_GT(delays.size(), 100u);
}

TEST_F(CaptureGif, AlikePicturesAreOneFrameAndLongDelaysGoOnInClearPixels) {
  const std::string path = directory_ + "/still.gif";
  Screenshot black;
  Screenshot dot = black;
  dot.pixels[static_cast<size_t>(200 * ScreenshotWidth + 300)] = 12;
  {
    GifAnimation animation(path, 1);
    ASSERT_EQ(animation.Open(), "");
    ASSERT_EQ(animation.Add(black, 10), "");
    ASSERT_EQ(animation.Add(black, 5), "");
    ASSERT_EQ(animation.Add(dot, 70000), "");
    // Back to the picture before the last: alike only to one already written, a frame again.
    ASSERT_EQ(animation.Add(black, 20), "");
    ASSERT_EQ(animation.Finish(), "");
    EXPECT_EQ(animation.FramesWritten(), 4);
  }
  std::vector<GifFrame> frames;
  const GifHeader header = DecodeGif(path, [&](const GifFrame& frame) { frames.push_back(frame); });
  ASSERT_EQ(header.error, "");
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[0].delayCentiseconds, 15);
  EXPECT_EQ(frames[1].delayCentiseconds, 65535);
  EXPECT_EQ(frames[2].delayCentiseconds, 70000 - 65535);
  EXPECT_EQ(std::vector<int>({frames[1].left, frames[1].top, frames[1].width, frames[1].height}),
            std::vector<int>({300, 200, 1, 1}));
  EXPECT_EQ(header.colours.at(frames[1].pixels[0]), 0xFF5555u);
  EXPECT_EQ(frames[2].pixels, std::vector<uint8_t>{static_cast<uint8_t>(frames[2].transparent)});
  EXPECT_EQ(frames[3].delayCentiseconds, 20);
  EXPECT_EQ(std::vector<int>({frames[3].left, frames[3].top, frames[3].width, frames[3].height}),
            std::vector<int>({300, 200, 1, 1}));
  EXPECT_EQ(header.colours.at(frames[3].pixels[0]), 0x000000u);
  EXPECT_EQ(FolderEntries(directory_), std::vector<std::string>{"still.gif"});
}

TEST_F(CaptureGif, AFileThatCannotBeWrittenIsAnErrorAndLeavesNothing) {
  ASSERT_EQ(mkdir((directory_ + "/taken.gif").c_str(), 0755), 0);
  ASSERT_EQ(std::system(("touch '" + directory_ + "/plain'").c_str()), 0);
  const std::vector<std::string> before = FolderEntries(directory_);
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  const std::string missing = directory_ + "/missing/run.gif";
  const std::string underFile = directory_ + "/plain/run.gif";
  const std::string taken = directory_ + "/taken.gif";
  std::vector<Case> cases{
      {{"--animation", missing}, "cannot write " + missing + ": No such file or directory"},
      {{"--animation", underFile}, "cannot write " + underFile + ": Not a directory"},
      // Found only when the animation is done: the file is written, then cannot take its name.
      {{"--animation", taken, "--to", "3"}, "cannot write " + taken + ": Is a directory"},
      {{"--animation", directory_ + "/late.gif", "--from", "500"},
       "nothing to animate: the run ended at "},
  };
  // Only a user that is not root is kept out of a folder by its permissions.
  if (geteuid() != 0) {
    const std::string closed = directory_ + "/closed";
    ASSERT_EQ(mkdir(closed.c_str(), 0555), 0);
    cases.push_back({{"--animation", closed + "/run.gif"},
                     "cannot write " + closed + "/run.gif: Permission denied"});
  }
  for (const Case& c : cases) {
    const CaptureOutcome outcome = RunCapture(*ParseCaptureArguments(c.arguments).options);
    EXPECT_EQ(outcome.error.rfind(c.error, 0), 0u) << outcome.error;
    EXPECT_EQ(outcome.error.find('\n'), std::string::npos) << outcome.error;
    std::vector<std::string> now = FolderEntries(directory_);
    now.erase(std::remove(now.begin(), now.end(), "closed"), now.end());
    EXPECT_EQ(now, before) << c.error;
    EXPECT_TRUE(FolderEntries(directory_ + "/taken.gif").empty()) << c.error;
  }
}

}  // namespace

#endif
