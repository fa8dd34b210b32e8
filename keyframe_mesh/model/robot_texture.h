// The robot's one texture: a 256 x 256 atlas whose top half is wrapped round
// the head (a screen face with eyes and a smile at the front) and whose
// bottom half is wrapped round the chest (a "HI!" panel and three buttons).
//
//   RgbImage atlas = PaintRobotTexture();
//   float v = BandV(kHeadBand, 0.5f);   // the middle row of the head's half
//
// Across each half, u covers the full turn round the part with the front at
// u = 0.5; FrontU and FrontV give the front's share of the picture a larger
// share of the texels than the sides and back get.
#pragma once

#include "keyframe_mesh/model/rgb_image.h"

constexpr int kTextureSize = 256;
constexpr const char* kTextureName = "textures/robot.bmp";

// A horizontal band of the atlas, as texture v from top to bottom.
struct TextureBand {
  float top, bottom;
};
// One texel in from the edges so filtering never reads the other half.
constexpr TextureBand kHeadBand = {1.0f / kTextureSize, 127.0f / kTextureSize};
constexpr TextureBand kChestBand = {129.0f / kTextureSize, 255.0f / kTextureSize};

// Maps t in [0, 1] (top to bottom of a part) into the band.
float BandV(TextureBand band, float t);

// Round the part: the front quarter of the turn takes the middle 60 % of u.
float FrontU(float turn);
// Down the part: the middle half of the profile takes the middle 76 % of v.
float FrontV(float down);

RgbImage PaintRobotTexture();
