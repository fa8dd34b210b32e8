/*
 * Paints the robot's atlas by asking a colour function about sample points, and maps positions on
 * a part to texture coordinates. PaintRobotTexture runs PaintBand with HeadAt for the top half and
 * ChestAt for the bottom. Both colour functions return at the first shape that contains the point,
 * so the order of their tests is the layering, topmost first. The pictures are centred on x = 128,
 * which is the u = 0.5 that FrontU keeps fixed.
 */
#include "keyframe_mesh/model/robot_texture.h"

#include <cmath>

namespace {

// Piecewise linear: [0, from0] -> [0, to0], [from0, from1] -> [to0, to1], [from1, 1] -> [to1, 1].
float Focus(float t, float from0, float from1, float to0, float to1) {
  // The end pieces divide by from0 and 1 - from1, so the breakpoints must satisfy 0 < from0 <
  // from1 < 1.
  if (t <= from0) return t / from0 * to0;
  if (t >= from1) return to1 + (t - from1) / (1 - from1) * (1 - to1);
  return to0 + (t - from0) / (from1 - from0) * (to1 - to0);
}

// ---- Shapes, in texel units of one band (x 0..256, y 0..128) ----

bool InCircle(float x, float y, float cx, float cy, float r) {
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

bool InRect(float x, float y, float x0, float y0, float x1, float y1) {
  return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

bool InRoundedRect(float x, float y, float x0, float y0, float x1, float y1, float r) {
  if (!InRect(x, y, x0, y0, x1, y1)) return false;
  // The nearest point of the rectangle shrunk by r: along straight edges it is at most r away, so
  // only the corners get cut. Both sides must be at least 2r long.
  const float cx = std::fmin(std::fmax(x, x0 + r), x1 - r), cy = std::fmin(std::fmax(y, y0 + r), y1 - r);
  return InCircle(x, y, cx, cy, r);
}

constexpr Rgb kShell = {125, 180, 230};
constexpr Rgb kShellDark = {60, 100, 150};
constexpr Rgb kScreen = {25, 32, 60};
constexpr Rgb kGlow = {110, 235, 255};
constexpr Rgb kYellow = {255, 205, 50};

Rgb HeadAt(float x, float y) {
  for (float side : {-1.0f, 1.0f}) {
    const float ex = 128 + side * 30, ey = 56;
    // Smallest circle first, as the larger ones around it would otherwise hide it.
    if (InCircle(x, y, ex - 5, ey - 6, 4)) return {255, 255, 255};
    if (InCircle(x, y, ex + 1, ey + 1, 7)) return {15, 60, 90};
    if (InCircle(x, y, ex, ey, 15)) return kGlow;
    if (InCircle(x, y, 128 + side * 46, 84, 8)) return {245, 120, 160};
  }
  const float mouth = std::hypot(x - 128, y - 66);
  // The y test keeps only the lower arc of the ring; at x = 128 it is lit from y = 85 to 92.
  if (y > 74 && mouth >= 19 && mouth <= 26) return kGlow;
  if (InRoundedRect(x, y, 62, 22, 194, 106, 16)) return kScreen;
  if (InRoundedRect(x, y, 55, 16, 201, 112, 21)) return kShellDark;
  return kShell;
}

bool InGreeting(float x, float y) {
  const bool h = InRect(x, y, 86, 32, 95, 72) || InRect(x, y, 113, 32, 122, 72) || InRect(x, y, 86, 48, 122, 56);
  const bool i = InRect(x, y, 136, 32, 145, 72) || InRect(x, y, 130, 32, 151, 39) || InRect(x, y, 130, 65, 151, 72);
  const bool bang = InRect(x, y, 162, 32, 171, 59) || InRect(x, y, 162, 64, 171, 72);
  return h || i || bang;
}

Rgb ChestAt(float x, float y) {
  if (InGreeting(x, y)) return kYellow;
  if (InRoundedRect(x, y, 72, 24, 184, 80, 12)) return kScreen;
  if (InRoundedRect(x, y, 66, 19, 190, 85, 16)) return kShellDark;
  constexpr Rgb kButtons[3] = {{230, 60, 50}, {255, 205, 50}, {80, 210, 90}};
  for (int b = 0; b < 3; ++b) {
    const float bx = 104 + 24.0f * b;
    if (InCircle(x, y, bx, 97, 8)) return kButtons[b];
    if (InCircle(x, y, bx, 97, 10.5f)) return kShellDark;
  }
  if (y > 116) return kShellDark;  // the belt line
  return kShell;
}

// Each texel is the mean of 4 x 4 samples, so edges come out smooth.
void PaintBand(RgbImage* image, int top, int rows, Rgb (*at)(float, float)) {
  constexpr int kGrid = 4;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < image->width; ++x) {
      int sum[3] = {0, 0, 0};
      for (int j = 0; j < kGrid; ++j) {
        for (int i = 0; i < kGrid; ++i) {
          // Samples sit at 0.125, 0.375, 0.625 and 0.875 of a texel; y counts from the top of the
          // band, not of the atlas.
          const Rgb c = at(x + (i + 0.5f) / kGrid, y + (j + 0.5f) / kGrid);
          sum[0] += c.r, sum[1] += c.g, sum[2] += c.b;
        }
      }
      constexpr int kSamples = kGrid * kGrid;
      // Adding half the sample count rounds to nearest: a sum of 1000 gives 1008 / 16 = 63.
      image->At(x, top + y) = {static_cast<uint8_t>((sum[0] + kSamples / 2) / kSamples),
                               static_cast<uint8_t>((sum[1] + kSamples / 2) / kSamples),
                               static_cast<uint8_t>((sum[2] + kSamples / 2) / kSamples)};
    }
  }
}

}  // namespace

float BandV(TextureBand band, float t) { return band.top + t * (band.bottom - band.top); }

// A turn of 0.5 stays at 0.5, while 0.1875, halfway to the front quarter, gives u = 0.1.
float FrontU(float turn) { return Focus(turn, 0.375f, 0.625f, 0.2f, 0.8f); }

float FrontV(float down) { return Focus(down, 0.25f, 0.75f, 0.12f, 0.88f); }

RgbImage PaintRobotTexture() {
  RgbImage image(kTextureSize, kTextureSize);
  PaintBand(&image, 0, kTextureSize / 2, HeadAt);
  PaintBand(&image, kTextureSize / 2, kTextureSize / 2, ChestAt);
  return image;
}
