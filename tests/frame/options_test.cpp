// The shared command line and the overlay texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/overlay_text.h"
#include "frame/run_options.h"

namespace {

int Parse(std::vector<std::string> args, RunOptions* out, ProgramInfo info = {}) {
  std::vector<char*> argv;
  args.insert(args.begin(), "prog");
  for (auto& a : args) argv.push_back(a.data());
  return ParseOptions(static_cast<int>(argv.size()), argv.data(), "prog", info, out);
}

TEST(Options, ValuesAreParsed) {
  RunOptions o;
  ASSERT_EQ(Parse({"--headless", "--frames", "40", "--step", "40", "--start-tick", "-2147483648", "--out", "d"}, &o),
            -1);
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.frames, 40);
  EXPECT_TRUE(o.stepped);
  EXPECT_EQ(o.step, 40);
  EXPECT_EQ(o.startTick, INT32_MIN);
  EXPECT_EQ(o.outDir, "d");
  ASSERT_EQ(Parse({"--data", "poses"}, &o, {.readsData = true}), -1);
  EXPECT_EQ(o.dataDir, "poses");
}

TEST(Options, BadCommandLinesExitWithUsage) {
  const std::vector<std::vector<std::string>> bad = {
      {"--bogus"},         {"--frames"},       {"--frames", "0"},        {"--frames", "x"},
      {"--step", "-1"},    {"--start-tick", "2147483648"}, {"--out"},   {"--data", "d"},
      {"--windowed", "--headless"},
  };
  for (const auto& args : bad) {
    RunOptions o;
    EXPECT_EQ(Parse(args, &o), 2) << args[0];
  }
  RunOptions o;
  EXPECT_EQ(Parse({"--help"}, &o), 0);
}

TEST(OverlayText, Lines) {
  char text[64];
  FormatFramesPerSecond(text, sizeof text, 0);
  EXPECT_STREQ(text, "0fps");
  FormatFramesPerSecond(text, sizeof text, 123);
  EXPECT_STREQ(text, "123fps");
  FormatFramesPerSecond(text, sizeof text, 32767);
  EXPECT_STREQ(text, "32767fps");
  FormatTweenValue(text, sizeof text, 0.5f);
  EXPECT_STREQ(text, "Tween Value: 0.50");
  FormatTweenValue(text, sizeof text, 0.0f);
  EXPECT_STREQ(text, "Tween Value: 0.00");
  FormatTweenValue(text, sizeof text, 1.0f);
  EXPECT_STREQ(text, "Tween Value: 1.00");
  FormatVertexCount(text, sizeof text, 1234);
  EXPECT_STREQ(text, "Vertices In Model: 1234");
}

}  // namespace
