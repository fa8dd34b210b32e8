// The shared command line and the overlay texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/overlay_text.h"
#include "frame/run_options.h"

namespace {

// Returns ParseOptions's own result: -1 when the options were taken, otherwise an exit code, 2 for
// a bad command line and 0 for --help. The strings are taken by value so that the char pointers
// handed over stay writable and valid for the whole call.
int Parse(std::vector<std::string> args, RunOptions* out, ProgramInfo info = {}) {
  std::vector<char*> argv;
  args.insert(args.begin(), "prog");
  // Pointers are collected only after "prog" is inserted, because the insertion moves the strings
  // and would leave earlier pointers dangling.
  for (auto& a : args) argv.push_back(a.data());
  return ParseOptions(static_cast<int>(argv.size()), argv.data(), "prog", info, out);
}

TEST(Options, ValuesAreParsed) {
  RunOptions o;
  // The start tick is the lowest 32-bit value; the bad list below holds 2147483648, one past the
  // highest.
  ASSERT_EQ(Parse({"--headless", "--frames", "40", "--step", "40", "--start-tick", "-2147483648", "--out", "d"}, &o),
            -1);
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.frames, 40);
  EXPECT_TRUE(o.stepped);
  EXPECT_EQ(o.step, 40);
  EXPECT_EQ(o.startTick, INT32_MIN);
  EXPECT_EQ(o.outDir, "d");
  // --data is accepted only because readsData is set here; with the default ProgramInfo the same
  // option is expected to return 2.
  ASSERT_EQ(Parse({"--data", "poses"}, &o, {.readsData = true}), -1);
  EXPECT_EQ(o.dataDir, "poses");
}

TEST(Options, ControlsAndAnimatedOutput) {
  RunOptions o;
  // Key names and the animation's file extension match in any letter case, and "none" holds a
  // place in the list as a key of its own.
  ASSERT_EQ(Parse({"--speed", "0.25", "--keys", "none,Space,right,LEFT,up,down,w,h", "--out", "run.WebP"}, &o), -1);
  EXPECT_EQ(o.speed, 0.25);
  using K = host::Key;
  EXPECT_EQ(o.keys, (std::vector<K>{K::None, K::Space, K::Right, K::Left, K::Up, K::Down, K::W, K::H}));
  EXPECT_EQ(o.outAnimation, "run.WebP");
  EXPECT_EQ(o.outDir, "");
  // The last --out wins, whichever kind it is.
  ASSERT_EQ(Parse({"--out", "a.gif", "--out", "frames", "--speed", "4", "--keys", "space"}, &o), -1);
  // The same RunOptions is parsed into again, so the animation name from the first parse must be
  // gone too, not only a.gif.
  EXPECT_EQ(o.outAnimation, "");
  EXPECT_EQ(o.outDir, "frames");
  // A new --keys replaces the eight keys of the earlier parse instead of adding to them.
  EXPECT_EQ(o.keys, std::vector<K>{K::Space});
  ASSERT_EQ(Parse({"--out", "x.gif", "--speed", "0.0625"}, &o), -1);
  EXPECT_EQ(o.outAnimation, "x.gif");
  // 1/16 and the 4 parsed above are the accepted ends of the speed range; 0.05 and 4.5 fall just
  // outside it.
  EXPECT_EQ(o.speed, 1.0 / 16);
}

TEST(Options, BadCommandLinesExitWithUsage) {
  const std::vector<std::vector<std::string>> bad = {
      {"--bogus"},
      {"--frames"},
      {"--frames", "0"},
      {"--frames", "x"},
      {"--step", "-1"},
      {"--start-tick", "2147483648"},
      {"--out"},
      {"--data", "d"},
      {"--windowed", "--headless"},
      {"--speed", "0.05"},
      {"--speed", "4.5"},
      {"--speed", "x"},
      {"--speed", "nan"},
      {"--speed"},
      {"--keys", ""},
      {"--keys", "space,,w"},
      {"--keys", "space,"},
      {"--keys", "escape"},
      {"--keys", "spacebar"},
  };
  for (const auto& args : bad) {
    // Fresh options for each row keep one failed parse from affecting the next.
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
  FormatPlayback(text, sizeof text, false, 1.0);
  // Normal speed while running gives an empty string, which also has to overwrite the text left in
  // the buffer.
  EXPECT_STREQ(text, "");
  FormatPlayback(text, sizeof text, true, 0.25);
  // Paused takes precedence over the speed, so 0.25 does not show.
  EXPECT_STREQ(text, "Paused");
  FormatPlayback(text, sizeof text, false, 0.25);
  EXPECT_STREQ(text, "Speed: 0.25x");
  FormatPlayback(text, sizeof text, false, 1.0 / 16);
  // The speed prints only the digits it needs, 0.0625 in full and 4 without decimals, unlike the
  // tween value's fixed two.
  EXPECT_STREQ(text, "Speed: 0.0625x");
  FormatPlayback(text, sizeof text, false, 4.0);
  EXPECT_STREQ(text, "Speed: 4x");
}

}  // namespace
