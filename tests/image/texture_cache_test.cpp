// TextureCache: one decode per file whatever the number of names and
// materials, each name looked up once, its problems and warnings said once,
// and one budget for all of a model's textures.
#include <gtest/gtest.h>

#include "image_fixtures.h"
#include "platform/util/texture_cache.h"

namespace {

std::vector<uint32_t> Texels(size_t n, uint32_t alphaEvery) {
  std::vector<uint32_t> pixels(n);
  for (size_t i = 0; i < n; ++i) pixels[i] = (alphaEvery && i % alphaEvery == 0 ? 0 : 0xFF000000u) | uint32_t(i * 77);
  return pixels;
}

TEST(TextureCache, EachFileIsDecodedOnceForEveryNameOfIt) {
  ScratchDir dir;
  WriteFile(dir / "Skin.png", EncodePngRgba(8, 4, Texels(32, 3)));
  TextureCache cache(dir.path().string());
  const std::shared_ptr<const CachedTexture> first = cache.Find("Skin.png");
  ASSERT_TRUE(first && first->Usable()) << (first ? first->error : "null");
  EXPECT_EQ(first->image.width, 8);
  EXPECT_EQ(first->alpha, TextureAlpha::kBinary);
  EXPECT_TRUE(first->bytes.empty()) << "the file's bytes are kept only when asked for";
  const uint64_t oneFile = cache.BytesUsed();
  EXPECT_EQ(oneFile, 8u * 4 * 4);
  for (const char* name : {"Skin.png", "SKIN.PNG", "C:\\art\\skin.png", "textures\\..\\Skin.png", "./Skin.png"})
    EXPECT_EQ(cache.Find(name).get(), first.get()) << name;
  EXPECT_EQ(cache.BytesUsed(), oneFile);
  EXPECT_EQ(cache.TakeWarnings(), (std::vector<std::string>{"texture 'SKIN.PNG' found as 'Skin.png'",
                                                            "texture 'C:\\art\\skin.png' found as 'Skin.png'",
                                                            "texture 'textures\\..\\Skin.png' found as 'Skin.png'"}));
  std::string why;
  const Ref<Direct3DTexture8> a = cache.Texture("Skin.png", &why), b = cache.Texture("SKIN.PNG", &why);
  ASSERT_TRUE(a) << why;
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(a->levels.size(), 4u);  // 8x4 down to 1x1
  EXPECT_EQ(cache.BytesUsed(), oneFile + (32 + 8 + 2 + 1) * 4);
  EXPECT_TRUE(cache.TakeWarnings().empty()) << "each name is said once";
  EXPECT_EQ(cache.Find(""), nullptr);
}

TEST(TextureCache, ProblemsComeWithTheirReason) {
  ScratchDir dir;
  WriteFile(dir / "broken.bmp", {'B', 'M', 1, 2, 3});
  std::string broken(1, '\'');  // appended: GCC 12 warns falsely about "'" + std::string
  broken += dir / "broken.bmp";
  broken += "': ";
  TextureCache cache(dir.path().string());
  const struct {
    const char* name;
    std::string error;
  } cases[] = {
      {"missing.bmp", "texture 'missing.bmp' not found"},
      {"broken.bmp", broken},
  };
  for (const auto& c : cases) {
    const std::shared_ptr<const CachedTexture> t = cache.Find(c.name);
    ASSERT_TRUE(t) << c.name;
    EXPECT_FALSE(t->Usable()) << c.name;
    EXPECT_EQ(t->error.rfind(c.error, 0), 0u) << t->error;
    std::string why;
    EXPECT_FALSE(cache.Texture(c.name, &why)) << c.name;
    EXPECT_EQ(why, t->error);
  }
  // Looked up once: a file that appears later is not seen by this model.
  WriteFile(dir / "missing.bmp", EncodeBmp24(1, 1, {0}));
  EXPECT_FALSE(cache.Find("missing.bmp")->Usable());
}

// Past the budget, a texture is refused with the limit; the ones before keep
// theirs. The file's bytes count when they are kept.
TEST(TextureCache, OneBudgetForTheWholeModel) {
  ScratchDir dir;
  const Bytes png = EncodePngRgba(16, 16, Texels(256, 0));
  for (const char* name : {"a.png", "b.png", "c.png"}) WriteFile(dir / name, png);
  TextureCache::Options options;
  options.keepBytes = true;
  options.budgetBytes = 2 * (16 * 16 * 4 + png.size()) + 100;
  TextureCache cache(dir.path().string(), options);
  EXPECT_TRUE(cache.Find("a.png")->Usable());
  EXPECT_EQ(cache.Find("a.png")->bytes, png);
  EXPECT_TRUE(cache.Find("b.png")->Usable());
  const std::shared_ptr<const CachedTexture> c = cache.Find("c.png");
  EXPECT_FALSE(c->Usable());
  EXPECT_NE(c->error.find("the model's textures need more than their limit of"), std::string::npos) << c->error;
  EXPECT_TRUE(c->image.pixels.empty());
  std::string why;
  EXPECT_FALSE(cache.Texture("a.png", &why)) << "its mip chain does not fit either";
  EXPECT_NE(why.find("limit of"), std::string::npos) << why;
}

// The decoder is given what is left, and refuses before allocating.
TEST(TextureCache, ThePixelsLeftAreCheckedBeforeDecoding) {
  ScratchDir dir;
  WriteFile(dir / "a.png", EncodePngRgba(16, 16, Texels(256, 0)));
  WriteFile(dir / "b.png", EncodePngRgba(16, 8, Texels(128, 0)));
  TextureCache::Options options;
  options.budgetBytes = 16 * 16 * 4 + 500;
  TextureCache cache(dir.path().string(), options);
  EXPECT_TRUE(cache.Find("a.png")->Usable());
  const std::string error = cache.Find("b.png")->error;
  EXPECT_NE(error.find("image of 16x8 needs 512 bytes of pixels, more than the 500 bytes left for it"),
            std::string::npos)
      << error;
  EXPECT_EQ(cache.BytesUsed(), 16u * 16 * 4);
}

}  // namespace
