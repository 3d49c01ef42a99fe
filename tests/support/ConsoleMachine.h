// Debian's kernel booted under QEMU with the demo on its Linux console, for tests that look at the
// console as a viewer sees it: QEMU's own emulation of the PC (TCG, no KVM), its standard VGA and
// no window; an initramfs that plays the demo once on the first virtual console with TERM=linux
// (tests/support/console-initramfs.sh); the kernel unpacked from Debian's package into the build
// tree (tests/support/debian-kernel.sh), never installed. A test types through QEMU's monitor and
// takes the screen as the VGA shows it. The machine is killed when the object goes, and with the
// test's process if that dies first.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pc/Vga.h"

// A screen as QEMU's screendump writes it: 720 x 400 in the VGA's text modes, the framebuffer's
// size otherwise.
struct ScreenImage {
  int16_t width = 0;
  int16_t height = 0;
  std::vector<uint8_t> rgb;  // three bytes a pixel, row by row

  Rgb At(int x, int y) const;
};

class ConsoleMachine {
 public:
  // Boots the machine with the kernel's `vga=` argument (empty: the BIOS's 80 x 25 text mode).
  explicit ConsoleMachine(const std::string& kernelVga);
  ~ConsoleMachine();
  ConsoleMachine(const ConsoleMachine&) = delete;
  ConsoleMachine& operator=(const ConsoleMachine&) = delete;

  // Empty while the machine runs; else why it could not be started, for GTEST_SKIP where it is
  // this machine that lacks something (QEMU, busybox, cpio, the kernel's package), for a failure
  // otherwise.
  const std::string& Unavailable() const { return unavailable_; }
  bool CannotRunHere() const { return cannotRunHere_; }

  // Waits until what the guest wrote to its first serial port holds `text`: "quiet-rain: start"
  // when the demo starts, "quiet-rain: status N" when it ended. False after `timeoutSeconds`.
  bool WaitForSerial(const std::string& text, double timeoutSeconds) const;
  std::string SerialLog() const;

  // A command to QEMU's monitor ("sendkey 2"), and its answer; empty where the monitor is gone.
  std::optional<std::string> Monitor(const std::string& command);
  // The screen as the VGA shows it now; empty where QEMU could not write it.
  std::optional<ScreenImage> Screen();

  // Waits for QEMU to end by itself (the guest powers off after the demo); false after
  // `timeoutSeconds`.
  bool WaitForExit(double timeoutSeconds);

 private:
  void Start(const std::string& kernelVga);
  void Fail(const std::string& why, bool cannotRunHere = false);

  std::string unavailable_;
  bool cannotRunHere_ = false;
  std::string directory_;
  pid_t qemu_ = -1;
  int monitor_ = -1;
  int dumps_ = 0;
};

// Whether `shown` is VGA colour `vga` as QEMU's screen shows it: its DAC has six bits a channel
// (0xAA reads as 168), the framebuffer's 16-bit pixels five or six (0xAA as 173), so within 4/255.
bool ShowsVgaColor(const Rgb& shown, uint8_t vga);
