// The pixel view's rate.
#include "images/PixelPace.h"

#include <algorithm>

namespace {

double Burst(double rateBytesPerSecond) { return rateBytesPerSecond * PixelViewBurstSeconds; }

// The credit at `nowSeconds`: refilled at the rate since the last refresh, up to the burst.
double CreditAt(const PixelPace& pace, double rateBytesPerSecond, double nowSeconds) {
  if (!pace.started) {
    return Burst(rateBytesPerSecond);
  }
  // A clock that steps back counts as no time passed, so it never takes credit away.
  const double refilled =
      pace.creditBytes + rateBytesPerSecond * std::max(0.0, nowSeconds - pace.atSeconds);
  return std::min(refilled, Burst(rateBytesPerSecond));
}

}  // namespace

double PixelViewRate(int64_t pixels) {
  return pixels > 0 ? PixelViewBytesPerPixelSecond * static_cast<double>(pixels) : 0.0;
}

bool PixelPaceAllows(const PixelPace& pace, double rateBytesPerSecond, double nowSeconds) {
  // Without a limit the burst is 0 too, so the credit test alone would refuse every refresh.
  return rateBytesPerSecond <= 0 || CreditAt(pace, rateBytesPerSecond, nowSeconds) > 0;
}

PixelPace AfterPixelRefresh(const PixelPace& pace, double rateBytesPerSecond, double nowSeconds,
                            size_t bytes) {
  // Forgetting the pace lets a later positive rate begin with a whole burst.
  if (rateBytesPerSecond <= 0) {
    return PixelPace{};
  }
  PixelPace next;
  // The credit may fall below zero, which is what delays the next refresh: at 153,600 bytes a
  // second, 100,000 bytes sent from the full burst of 38,400 leave -61,600, paid back after about
  // 0.4 seconds.
  next.creditBytes = CreditAt(pace, rateBytesPerSecond, nowSeconds) - static_cast<double>(bytes);
  next.atSeconds = nowSeconds;
  next.started = true;
  return next;
}
