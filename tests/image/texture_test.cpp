// Texture building and loading: sizes and mip chains, the stretch and box
// filters, colour key and format, and CreateTextureFromFileEx end to end.
#include <gtest/gtest.h>

#include "image_fixtures.h"
#include "platform/device/d3d8.h"
#include "platform/util/d3dx8.h"
#include "platform/util/texture_build.h"
#include "tests/support/corpus.h"

namespace {

Image Uniform(int width, int height, uint32_t texel) {
  Image image;
  image.width = width;
  image.height = height;
  image.pixels.assign(size_t(width) * height, texel);
  return image;
}

Image FromTexels(int width, int height, std::vector<uint32_t> texels) {
  Image image;
  image.width = width;
  image.height = height;
  image.pixels = std::move(texels);
  return image;
}

std::vector<std::pair<int, int>> LevelSizes(const Direct3DTexture8& texture) {
  std::vector<std::pair<int, int>> sizes;
  for (const auto& level : texture.levels) sizes.emplace_back(level.width, level.height);
  return sizes;
}

// By default each side is rounded up to a power of two separately, so 640 x 480 becomes 1024 x
// 512, and the chain runs until both sides are 1: 4 x 8, 2 x 4, 1 x 2, 1 x 1 make four levels.
// Zero counts as the default too. An explicit size such as 100 x 50 is kept unrounded, and a
// request for 99 levels is cut to the four that 8 x 8 has.
TEST(TextureShape, DefaultsRoundUpAndChainDownToOnePixel) {
  const struct {
    int imageW, imageH;
    int32_t width, height, mips;
    TextureShape expected;
  } cases[] = {
      {3, 5, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, {4, 8, 4}},
      {3, 5, 0, 0, 0, {4, 8, 4}},
      {1, 1, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, {1, 1, 1}},
      {256, 256, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, {256, 256, 9}},
      {640, 480, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, {1024, 512, 11}},
      {257, 1, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, {512, 1, 10}},
      {640, 480, 100, 50, D3DX_DEFAULT, {100, 50, 7}},  // 100x50 ... 3x1, 1x1
      {640, 480, D3DX_DEFAULT, D3DX_DEFAULT, 1, {1024, 512, 1}},
      {8, 8, D3DX_DEFAULT, D3DX_DEFAULT, 99, {8, 8, 4}},
  };
  for (const auto& c : cases) {
    TextureRequest request;
    request.width = c.width;
    request.height = c.height;
    request.mipLevels = c.mips;
    TextureShape shape;
    std::string why;
    ASSERT_TRUE(ChooseTextureShape(c.imageW, c.imageH, request, &shape, &why)) << why;
    EXPECT_EQ(shape.width, c.expected.width) << c.imageW << "x" << c.imageH;
    EXPECT_EQ(shape.height, c.expected.height) << c.imageW << "x" << c.imageH;
    EXPECT_EQ(shape.levels, c.expected.levels) << c.imageW << "x" << c.imageH;
  }
}

// The image is an acceptable 16 x 16 in each case, so the request alone causes the refusal. The
// last case has both sides at the limit, not over it, and a single level, so there it is the total
// size that must be refused.
TEST(TextureShape, AbsurdRequestsAreRefused) {
  const struct {
    int32_t width, height, mips;
  } cases[] = {
      {-5, 16, D3DX_DEFAULT}, {16, kMaxImageSide + 1, D3DX_DEFAULT}, {16, 16, -3}, {kMaxImageSide, kMaxImageSide, 1}};
  for (const auto& c : cases) {
    TextureRequest request;
    request.width = c.width;
    request.height = c.height;
    request.mipLevels = c.mips;
    TextureShape shape;
    std::string why;
    EXPECT_FALSE(ChooseTextureShape(16, 16, request, &shape, &why)) << c.width << "x" << c.height << " " << c.mips;
    EXPECT_FALSE(why.empty());
  }
}

TEST(BuildTexture, ThreeByFiveBecomesAFullChainFromFourByEight) {
  Direct3DTexture8 texture;
  std::string why;
  ASSERT_EQ(BuildTexture(Uniform(3, 5, 0x80336699), {}, &texture, &why), D3D_OK) << why;
  const std::vector<std::pair<int, int>> expected = {{4, 8}, {2, 4}, {1, 2}, {1, 1}};
  EXPECT_EQ(LevelSizes(texture), expected);
  // A flat image stays flat through stretch and reduction: no bias, no edge darkening.
  for (const auto& level : texture.levels) {
    ASSERT_EQ(level.texels.size(), size_t(level.width) * level.height);
    for (uint32_t t : level.texels) ASSERT_EQ(t, 0x80336699u) << level.width << "x" << level.height;
  }
}

TEST(BuildTexture, LinearStretchSamplesAtTexelCentres) {
  Direct3DTexture8 texture;
  std::string why;
  TextureRequest request;
  request.width = 4;
  request.height = 1;
  // A single level keeps the mip reduction out of this test.
  request.mipLevels = 1;
  // At 0.25 the white texel weighs a quarter: 255 x 0.25 = 63.75 rounds to 0x40, and at 0.75 the
  // 191.25 rounds to 0xBF. The clamped ends repeat the outer texels exactly.
  ASSERT_EQ(BuildTexture(FromTexels(2, 1, {0xFF000000, 0xFFFFFFFF}), request, &texture, &why), D3D_OK) << why;
  // Target centres land at -0.25 (clamped), 0.25, 0.75 and 1.25 (clamped) source texels.
  EXPECT_EQ(texture.levels[0].texels, (std::vector<uint32_t>{0xFF000000, 0xFF404040, 0xFFBFBFBF, 0xFFFFFFFF}));

  // The same texture object is built again, so its old levels must be replaced and not added to.
  // The point filter blends nothing: each source texel appears twice.
  request.filter = D3DX_FILTER_POINT;
  ASSERT_EQ(BuildTexture(FromTexels(2, 1, {0xFF000000, 0xFFFFFFFF}), request, &texture, &why), D3D_OK) << why;
  EXPECT_EQ(texture.levels[0].texels, (std::vector<uint32_t>{0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF}));
}

TEST(BuildTexture, EachLevelIsTheBoxAverageOfTheOneAbove) {
  Direct3DTexture8 texture;
  std::string why;
  // A 2 x 2 image needs no stretch, so level 0 must equal the input. Alpha is averaged like a
  // colour and does not weight the others: the texel with alpha 0 still counts for a full quarter.
  const Image image = FromTexels(2, 2, {0x00000000, 0x40010203, 0x80FF0000, 0xFF00FF7F});
  ASSERT_EQ(BuildTexture(image, {}, &texture, &why), D3D_OK) << why;
  ASSERT_EQ(texture.levels.size(), 2u);
  EXPECT_EQ(texture.levels[0].texels, image.pixels);
  // Per channel, rounded: a (0+64+128+255+2)/4 = 112, r (0+1+255+0+2)/4 = 64, g 64, b 33.
  EXPECT_EQ(texture.levels[1].texels, std::vector<uint32_t>{0x70404021});
}

// The key is compared with all 32 bits of the source texel before conversion. In A1R5G5B5,
// 0xFEFF00FF rounds to the same value as the key, yet it stays, while the exact match becomes 0.
// Widening, traced for the red 0x34 of the last texel: 52 x 31 / 255 rounds to 6, and 6 << 3 | 6
// >> 2 is 49, the expected 0x31. Its alpha 0x12 rounds to 0 in one bit.
TEST(BuildTexture, ColourKeyAndFormat) {
  const Image image = FromTexels(2, 2, {0xFFFF00FF, 0xFEFF00FF, 0x00000000, 0x12345678});
  const struct {
    const char* name;
    D3DCOLOR key;
    DWORD format;
    std::vector<uint32_t> expected;
  } cases[] = {
      {"no key", 0, D3DFMT_UNKNOWN, image.pixels},
      {"magenta key, alpha must match too", 0xFFFF00FF, D3DFMT_UNKNOWN, {0, 0xFEFF00FF, 0, 0x12345678}},
      {"explicit A8R8G8B8", 0, D3DFMT_A8R8G8B8, image.pixels},
      {"X8R8G8B8 is opaque", 0, D3DFMT_X8R8G8B8, {0xFFFF00FF, 0xFFFF00FF, 0xFF000000, 0xFF345678}},
      // Channels rounded to the format's bits and widened back by replication.
      {"A1R5G5B5 keys, one bit of alpha", 0xFFFF00FF, D3DFMT_A1R5G5B5, {0, 0xFFFF00FF, 0, 0x0031527B}},
      {"A4R4G4B4", 0, D3DFMT_A4R4G4B4, {0xFFFF00FF, 0xFFFF00FF, 0, 0x11335577}},
      {"R5G6B5 is opaque", 0, D3DFMT_R5G6B5, {0xFFFF00FF, 0xFFFF00FF, 0xFF000000, 0xFF31557B}},
  };
  for (const auto& c : cases) {
    TextureRequest request;
    request.colorKey = c.key;
    request.format = c.format;
    Direct3DTexture8 texture;
    std::string why;
    ASSERT_EQ(BuildTexture(image, request, &texture, &why), D3D_OK) << c.name << ": " << why;
    EXPECT_EQ(texture.levels[0].texels, c.expected) << c.name;
  }
  TextureRequest request;
  // A depth format has no colour channels to convert the texels to, so the build must fail and say
  // why.
  request.format = D3DFMT_D16;
  Direct3DTexture8 texture;
  std::string why;
  EXPECT_EQ(BuildTexture(image, request, &texture, &why), D3DERR_INVALIDCALL);
  EXPECT_FALSE(why.empty());
}

// ---------------------------------------------------------------------------
// CreateTextureFromFileEx

class TextureLoad : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so the tests can use device_ without
  // checking it again.
  void SetUp() override {
    device_ = CreateOffscreenDevice(64, 64);
    ASSERT_TRUE(device_);
  }
  // The call as the keyframe loader makes it.
  HRESULT Load(const std::string& path, Ref<Direct3DTexture8>* out) {
    return d3dx_->CreateTextureFromFileEx(device_.get(), path.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                          D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR, 0,
                                          nullptr, nullptr, out);
  }

  // gtest builds a new fixture for each test, so files written by one test are not seen by
  // another. Members go in reverse order: the directory is removed first, then the device and
  // d3dx_ are released.
  Ref<D3DX8> d3dx_ = CreateD3DX8();
  Ref<Direct3DDevice8> device_;
  ScratchDir dir_;
};

TEST_F(TextureLoad, LoadsThroughAMisspelledPath) {
  // The stored name differs from the requested one in letter case and in the kind of slash, and
  // the loader must bridge both. One flat colour lets the first texel be compared exactly even
  // after the stretch from 3 x 5 to 4 x 8.
  WriteFile(dir_ / "Maps/Wood.PNG", EncodePngRgba(3, 5, std::vector<uint32_t>(15, 0xFF804020)));
  Ref<Direct3DTexture8> texture;
  ASSERT_EQ(Load(dir_ / "maps\\wood.png", &texture), D3D_OK) << d3dx_->LastError();
  ASSERT_TRUE(texture);
  const std::vector<std::pair<int, int>> expected = {{4, 8}, {2, 4}, {1, 2}, {1, 1}};
  EXPECT_EQ(LevelSizes(*texture), expected);
  EXPECT_EQ(texture->levels[0].texels[0], 0xFF804020u);
  EXPECT_TRUE(d3dx_->LastError().empty());
}

TEST_F(TextureLoad, FailuresSayWhy) {
  WriteFile(dir_ / "junk.bmp", {'B', 'M', 1, 2, 3, 4, 5});
  // A directory exists but cannot be read as a file, so it shares the code of a missing one and
  // only the reason tells them apart. The junk file has the BM signature but ends after seven
  // bytes: it is found, then fails to decode.
  const struct {
    const char* name;
    std::string path;
    HRESULT code;
    const char* reasonMentions;
  } cases[] = {
      {"missing file", dir_ / "nowhere\\none.bmp", D3DXERR_FILENOTFOUND, "nowhere\\none.bmp"},
      {"a directory", dir_.path().string(), D3DXERR_FILENOTFOUND, "is a directory"},
      {"undecodable", dir_ / "junk.bmp", D3DXERR_INVALIDDATA, "junk.bmp"},
  };
  for (const auto& c : cases) {
    Ref<Direct3DTexture8> texture;
    EXPECT_EQ(Load(c.path, &texture), c.code) << c.name;
    EXPECT_FALSE(texture) << c.name;
    EXPECT_NE(d3dx_->LastError().find(c.reasonMentions), std::string::npos) << c.name << ": " << d3dx_->LastError();
  }
  Ref<Direct3DTexture8> texture;
  // No x.bmp is written here, so getting an invalid call and not a missing file shows that the
  // device is checked before the path is opened.
  EXPECT_EQ(d3dx_->CreateTextureFromFileEx(nullptr, "x.bmp", -1, -1, -1, 0, 0, 1, 3, 3, 0, nullptr, nullptr, &texture),
            D3DERR_INVALIDCALL);
}

TEST_F(TextureLoad, SharedSamplesLoadAsPowerOfTwoChains) {
  const auto files = SharedSampleImages();
  MC_REQUIRE_CORPUS_FILE(test_support::CorpusDir() / "earth.jpg");
  for (const auto& path : files) {
    Ref<Direct3DTexture8> texture;
    ASSERT_EQ(Load(path.string(), &texture), D3D_OK) << path << ": " << d3dx_->LastError();
    const auto& top = texture->levels.front();
    // A power of two has a single bit set, so x & (x - 1) is 0: 1024 & 1023 gives 0, while 640 &
    // 639 gives 512.
    EXPECT_EQ(top.width & (top.width - 1), 0) << path;
    EXPECT_EQ(top.height & (top.height - 1), 0) << path;
    EXPECT_EQ(texture->levels.back().width * texture->levels.back().height, 1) << path;
  }
}

}  // namespace
