/*
 * Checks how an image's alpha values sort it into opaque, binary or partial, and how that kind and
 * a material's own alpha together choose the drawing mode.
 */
#include "platform/util/material_alpha.h"

#include <gtest/gtest.h>

TEST(MaterialAlpha, TextureAlphaKinds) {
  Image image;
  image.width = 3, image.height = 1;
  image.pixels = {0xFF102030, 0xFF405060, 0xFF708090};
  EXPECT_EQ(ClassifyAlpha(image), TextureAlpha::kOpaque);
  image.pixels[1] = 0x00405060;
  EXPECT_EQ(ClassifyAlpha(image), TextureAlpha::kBinary);
  // The clear texel is still there: a single in-between alpha outweighs it.
  image.pixels[2] = 0x80708090;
  EXPECT_EQ(ClassifyAlpha(image), TextureAlpha::kPartial);
}

// A material alpha of 0.5 gives blending even over a binary texture.
TEST(MaterialAlpha, Modes) {
  struct Case {
    float alpha;
    TextureAlpha texture;
    AlphaMode mode;
  } cases[] = {
      {1.0f, TextureAlpha::kOpaque, AlphaMode::kOpaque}, {0.5f, TextureAlpha::kOpaque, AlphaMode::kBlend},
      {0.0f, TextureAlpha::kOpaque, AlphaMode::kOpaque},  // "not set"
      {0.0f, TextureAlpha::kBinary, AlphaMode::kMask},   {1.0f, TextureAlpha::kBinary, AlphaMode::kMask},
      {0.5f, TextureAlpha::kBinary, AlphaMode::kBlend},  {1.0f, TextureAlpha::kPartial, AlphaMode::kBlend},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MaterialAlphaMode(c.alpha, c.texture), c.mode) << c.alpha << " " << int(c.texture);
}
