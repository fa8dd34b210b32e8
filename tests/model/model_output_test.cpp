// What the generator writes: .x text, the BMP texture (read back by the
// platform's image decoder), the files in a folder, and its command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "keyframe_mesh/model/generator_options.h"
#include "keyframe_mesh/model/image_files.h"
#include "keyframe_mesh/model/model_files.h"
#include "keyframe_mesh/model/robot_texture.h"
#include "keyframe_mesh/model/xfile_format.h"
#include "platform/util/image.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps line endings as they are, so the result can be compared byte for byte. A file
// that can't be opened gives an empty string.
std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder of its own per test, removed afterwards.
class TempFolder : public testing::Test {
 protected:
  void SetUp() override {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps two builds' test runs on one machine apart.
    folder_ =
        fs::temp_directory_path() / ("model_output_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
    // Clears what an interrupted run with the same test name and process id may have left.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST(XFileFormat, SameModelGivesSameBytesAndPose3RepeatsPose0) {
  // Two separate builds, so the comparison covers the builder as well as the formatter.
  const KeyframeModel a = BuildRobotModel(1500), b = BuildRobotModel(1500);
  const std::string pose0 = FormatXFile(a, 0);
  EXPECT_EQ(pose0.rfind("xof 0303txt 0032\n", 0), 0u);
  EXPECT_EQ(pose0, FormatXFile(b, 0));
  // Holds only if the text carries nothing that depends on the pose number, such as a name or a
  // comment.
  EXPECT_EQ(FormatXFile(a, 3), pose0);
  EXPECT_NE(FormatXFile(a, 1), pose0);
}

TEST(XFileFormat, NamesTheTextureAndNoNegativeZeros) {
  const std::string text = FormatXFile(BuildRobotModel(1), 1);
  EXPECT_NE(text.find("TextureFilename {\n\"" + std::string(kTextureName) + "\";\n}"), std::string::npos);
  // Numbers are searched for with six decimals and with four. The semicolon ends the match at the
  // whole value, so a small but real negative such as -0.000012 is not caught by the four-decimal
  // search.
  EXPECT_EQ(text.find("-0.000000;"), std::string::npos);
  EXPECT_EQ(text.find("-0.0000;"), std::string::npos);
}

// Gives each channel its own formula, so swapped rows, columns or channels show up. Pixel (2, 1)
// is (81, 225, 3), while (1, 2) is (42, 195, 3).
RgbImage Pattern(int width, int height) {
  RgbImage image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.At(x, y) = {static_cast<uint8_t>(x * 40 + y), static_cast<uint8_t>(255 - y * 30),
                        static_cast<uint8_t>(x ^ y)};
  return image;
}

class BmpRoundTrip : public testing::TestWithParam<RgbImage> {};

// Widths that need no row padding and widths that need 1 to 3 bytes of it.
TEST_P(BmpRoundTrip, DecodesToTheSamePixels) {
  const RgbImage& image = GetParam();
  const std::string bmp = EncodeBmp(image);
  Image decoded;
  std::string why;
  ASSERT_TRUE(DecodeImage(reinterpret_cast<const uint8_t*>(bmp.data()), bmp.size(), &decoded, &why)) << why;
  ASSERT_EQ(decoded.width, image.width);
  ASSERT_EQ(decoded.height, image.height);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const Rgb p = image.At(x, y);
      // The decoder is expected to give opaque pixels as 0xAARRGGBB words, top row first, although
      // BMP files usually store the bottom row first.
      const uint32_t expected = 0xFF000000u | (p.r << 16) | (p.g << 8) | p.b;
      ASSERT_EQ(decoded.pixels[static_cast<size_t>(y) * image.width + x], expected) << x << "," << y;
    }
  }
}

// BMP rows are padded to a multiple of 4 bytes. Width 4 takes 12 bytes and needs none, width 3
// takes 9 and needs 3, width 2 takes 6 and needs 2, and widths 1 and 5 need 1.
INSTANTIATE_TEST_SUITE_P(Sizes, BmpRoundTrip,
                         testing::Values(Pattern(4, 2), Pattern(3, 2), Pattern(2, 3), Pattern(1, 1), Pattern(5, 1),
                                         PaintRobotTexture()));

TEST_F(TempFolder, WritesFourPosesAndTheTexture) {
  const KeyframeModel model = BuildRobotModel(1);
  std::string why;
  ASSERT_TRUE(WriteModelFiles(model, PaintRobotTexture(), folder_.string(), &why)) << why;
  // The files must hold exactly what the formatter returns, so nothing may be added or converted
  // while writing.
  for (int p = 0; p < kPoseCount; ++p) EXPECT_EQ(ReadWhole(folder_ / PoseFileName(p)), FormatXFile(model, p));
  EXPECT_EQ(ReadWhole(folder_ / kTextureName), EncodeBmp(PaintRobotTexture()));
}

TEST_F(TempFolder, ReportsAFolderThatCannotBeMade) {
  // An ordinary file stands where a parent folder would have to be, so creating the folder fails
  // whatever rights the user has. The temporary stream closes the file at the end of the
  // statement.
  std::ofstream(folder_ / "plain_file") << "in the way";
  std::string why;
  EXPECT_FALSE(
      WriteModelFiles(BuildRobotModel(1), PaintRobotTexture(), (folder_ / "plain_file" / "out").string(), &why));
  // The message has to name the path, or the user could not tell which folder was refused.
  EXPECT_NE(why.find("plain_file"), std::string::npos) << why;
}

// One command line and its outcome. The vertex count is compared only for accepted lines, so
// rejected ones carry 0.
struct CommandLine {
  const char* name;
  std::vector<const char*> args;  // after the program name
  bool accepted;
  uint32_t vertices;
};

// The counts 20000000 and 20000001 sit on either side of the limit. A count of 7 is accepted as
// given, since raising small requests is left to the model builder. The overflowing count has 23
// digits, more than 64 bits can hold.
const CommandLine kCommandLines[] = {
    {"folder_only", {"out"}, true, kDefaultVertexCount},
    {"vertices", {"out", "--vertices", "200000"}, true, 200000},
    {"options_first", {"--vertices", "7", "out"}, true, 7},
    {"largest_count", {"out", "--vertices", "20000000"}, true, kMaxVertexCount},
    {"no_folder", {"--vertices", "10"}, false, 0},
    {"two_folders", {"a", "b"}, false, 0},
    {"missing_count", {"out", "--vertices"}, false, 0},
    {"zero_count", {"out", "--vertices", "0"}, false, 0},
    {"count_too_large", {"out", "--vertices", "20000001"}, false, 0},
    {"count_with_junk", {"out", "--vertices", "12k"}, false, 0},
    {"negative_count", {"out", "--vertices", "-5"}, false, 0},
    {"count_overflowing", {"out", "--vertices", "99999999999999999999999"}, false, 0},
    {"unknown_option", {"out", "--fast"}, false, 0},
    {"no_preview_option", {"out", "--preview", "p.png"}, false, 0},
};

class GeneratorCommandLine : public testing::TestWithParam<CommandLine> {};

TEST_P(GeneratorCommandLine, IsParsed) {
  const CommandLine& c = GetParam();
  // The parser gets argv as main would, with the program name first, so the arguments proper start
  // at index 1.
  std::vector<const char*> argv = {"make_keyframe_model"};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  GeneratorOptions options;
  std::string why;
  ASSERT_EQ(ParseGeneratorOptions(static_cast<int>(argv.size()), argv.data(), &options, &why), c.accepted) << why;
  // A refusal must come with a reason. The options are not looked at in that case, so their
  // contents after a failure are not fixed by this test.
  if (!c.accepted) {
    EXPECT_FALSE(why.empty());
    return;
  }
  EXPECT_EQ(options.vertices, c.vertices);
  EXPECT_FALSE(options.outputFolder.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, GeneratorCommandLine, testing::ValuesIn(kCommandLines),
                         [](const testing::TestParamInfo<CommandLine>& info) { return std::string(info.param.name); });

}  // namespace
