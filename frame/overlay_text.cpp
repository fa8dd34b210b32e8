/*
 * Formats overlay lines with bounded snprintf calls, so a text too long for its buffer is cut and
 * still terminated.
 */
#include "frame/overlay_text.h"

#include <cstdio>

void FormatFramesPerSecond(char* out, size_t size, int16_t framesPerSecond) {
  std::snprintf(out, size, "%dfps", static_cast<int>(framesPerSecond));
}

void FormatTweenValue(char* out, size_t size, float tweenValue) {
  std::snprintf(out, size, "Tween Value: %.2f", static_cast<double>(tweenValue));
}

void FormatVertexCount(char* out, size_t size, uint32_t vertices) {
  std::snprintf(out, size, "Vertices In Model: %u", static_cast<unsigned>(vertices));
}

void FormatPlayback(char* out, size_t size, bool paused, double speed) {
  // A pause hides the speed; a zero size leaves the buffer untouched in every branch.
  if (paused)
    std::snprintf(out, size, "Paused");
  else if (speed != 1.0)
    std::snprintf(out, size, "Speed: %gx", speed);
  else if (size > 0)
    out[0] = '\0';
}
