/*
 * Turns a font size in points into whole pixels.
 */
#include <cmath>

#include "platform/util/font.h"

int PixelHeightForPoints(float points) {
  // The negated comparison also catches NaN.
  if (!(points > 0.0f) || points > 4096.0f) return 0;
  return static_cast<int>(std::lround(points * 96.0 / 72.0));
}
