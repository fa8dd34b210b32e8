// The programs at their limits: pictures that cannot be written (and what a
// failed write may remove), pictures too large to make, models too large for
// the memory left after reading them, models far from unit size, and small
// command-line and environment mistakes.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/files/run_program.h"
#include "tests/image/image_fixtures.h"
#include "tests/support/pictures.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A cube `scale` units across with one animation set.
std::string CubeModel(double scale) {
  std::ostringstream x;
  x.precision(17);
  x << "xof 0303txt 0032\nFrame Box {\nFrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\nMesh {\n8;\n";
  for (int v = 0; v < 8; ++v)
    x << (v & 1) * scale << ";" << (v >> 1 & 1) * scale << ";" << (v >> 2 & 1) * scale << ";" << (v < 7 ? "," : ";")
      << "\n";
  x << "6; 4;0,2,3,1;, 4;4,5,7,6;, 4;0,1,5,4;, 4;2,6,7,3;, 4;0,4,6,2;, 4;1,3,7,5;;\n"
       "MeshNormals { 6; -1;0;0;, 1;0;0;, 0;-1;0;, 0;1;0;, 0;0;-1;, 0;0;1;;\n"
       "6; 4;4,4,4,4;, 4;5,5,5,5;, 4;2,2,2,2;, 4;3,3,3,3;, 4;0,0,0,0;, 4;1,1,1,1;; }\n"
       "MeshMaterialList { 1; 6; 0,0,0,0,0,0;; Material { 1;0.5;0;1;; 8; 1;1;1;; 0;0;0;; } }\n}\n}\n"
       "AnimationSet Turn { Animation { { Box } AnimationKey { 0; 2; 0; 4; 1,0,0,0;;, 1000; 4; 0,0,1,0;;; } } }\n";
  return x.str();
}

// --- Pictures that cannot be written ------------------------------------

struct Output {
  const char* ending;
  bool animated;  // cube_tween --out FILE.gif / .webp; else meshview --out FILE.png
};

std::vector<std::string> WriteCommand(const Output& o, const std::string& model, const std::string& out) {
  if (o.animated) return {CUBE_TWEEN, "--headless", "--frames", "3", "--step", "40", "--out", out};
  return {MESHVIEW, "--headless", model, "--out", out};
}

// Each output to a /dev/full made here, a symlink to /dev/full, a file that
// was there before and a new file, the last two capped at 4 KiB: every write
// fails, and only the new file, this run's own, is taken away.
TEST(PictureOutput, AFailedWriteRemovesOnlyTheRegularFileTheRunCreated) {
  ScratchDir dir;
  const std::string model = dir / "cube.x";
  WriteText(model, CubeModel(1));
  const bool root = mknod((dir / "probe").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
  if (!root) std::printf("not allowed to make device nodes: the device case is left out\n");
  for (const Output& o : {Output{".png", false}, Output{".gif", true}, Output{".webp", true}}) {
    const char* program = o.animated ? "cube_tween" : "meshview";
    const struct {
      const char* name;
      bool made;  // by this run
      uint64_t fileBytes;
      const char* why;
    } targets[] = {
        {"device", false, 0, "No space left on device"},
        {"symlink", false, 0, "No space left on device"},
        {"existing", false, 4096, "File too large"},
        {"new", true, 4096, "File too large"},
    };
    for (const auto& t : targets) {
      const std::string out = dir / (std::string(t.name) + o.ending);
      SCOPED_TRACE(out);
      if (!std::strcmp(t.name, "device")) {
        if (!root) continue;
        ASSERT_EQ(mknod(out.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);  // the full device
      } else if (!std::strcmp(t.name, "symlink")) {
        fs::create_symlink("/dev/full", out);
      } else if (!std::strcmp(t.name, "existing")) {
        WriteText(out, "there before\n");
      }
      struct stat before {};
      lstat(out.c_str(), &before);
      RunLimits limits;
      limits.fileBytes = t.fileBytes;
      const RunResult r = RunProgram(WriteCommand(o, model, out), 60, limits);
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_EQ(r.err, std::string(program) + ": cannot write " + out + ": " + t.why + "\n");
      struct stat after {};
      const bool there = lstat(out.c_str(), &after) == 0;
      if (t.made) {
        EXPECT_FALSE(there) << "the run's own broken picture stayed";
        continue;
      }
      ASSERT_TRUE(there) << "removed what was there before the run";
      EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
      EXPECT_EQ(after.st_ino, before.st_ino);
    }
  }
}

// --- Pictures too large to make -----------------------------------------

TEST(PictureSize, SheetsAndSizesAboveThePixelLimitAreUsageErrors) {
  std::vector<std::string> sheet = {MESHVIEW, "--headless", "--out", "/nonexistent/sheet.png", "--size", "8192x8192"};
  for (int i = 0; i < 100; ++i) sheet.push_back("/nonexistent/m" + std::to_string(i) + ".x");
  const struct {
    std::vector<std::string> argv;
    const char* says;
  } cases[] = {
      {sheet,
       "a contact sheet of 100 cells of 8192 x 8192 is 81920 x 81920 pixels, more than the limit of 67108864 "
       "(8192 x 8192)"},
      {{MESHVIEW, "--headless", "--out", "/nonexistent/s.png", "--size", "4096x4097", "a.x", "b.x", "c.x"},
       "a contact sheet of 3 cells of 4096 x 4097 is 8192 x 8194 pixels"},  // two rows of two: just over
      {{MESHVIEW, "--headless", "a.x", "--out", "/nonexistent/p.png", "--size", "8193x16"},
       "bad value for --size 8193x16 (1 to 8192 pixels a side, as WxH)"},
  };
  for (const auto& c : cases) {
    const RunResult r = RunProgram(c.argv, 30);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(LinesOf(r.err).size(), 1u) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

// --- Out of memory after the reader -------------------------------------

// A skinned, textured mesh of `vertices` vertices (each triangle its own
// three), one frame and one animation: what every program reads.
std::string BigModel(int vertices) {
  std::string x = "xof 0303txt 0032\nFrame Root {\nFrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n";
  x += "Mesh Body {\n" + std::to_string(vertices) + ";\n";
  for (int i = 0; i < vertices; ++i)
    x += std::to_string(i % 1000) + ";" + std::to_string(i / 1000) + ";0;" + (i + 1 < vertices ? ",\n" : ";\n");
  const int faces = vertices / 3;
  x += std::to_string(faces) + ";\n";
  for (int f = 0; f < faces; ++f)
    x += "3;" + std::to_string(3 * f) + "," + std::to_string(3 * f + 1) + "," + std::to_string(3 * f + 2) +
         (f + 1 < faces ? ";,\n" : ";;\n");
  x += "MeshNormals { 1; 0;0;1;; " + std::to_string(faces) + ";\n";
  for (int f = 0; f < faces; ++f) x += f + 1 < faces ? "3;0,0,0;,\n" : "3;0,0,0;;\n";
  x += "}\nMeshTextureCoords { " + std::to_string(vertices) + ";\n";
  for (int i = 0; i < vertices; ++i) x += i + 1 < vertices ? "0;0;,\n" : "0;0;;\n";
  x += "}\nSkinWeights { \"Root\"; " + std::to_string(vertices) + ";\n";
  for (int i = 0; i < vertices; ++i) x += std::to_string(i) + (i + 1 < vertices ? "," : ";\n");
  for (int i = 0; i < vertices; ++i) x += i + 1 < vertices ? "1," : "1;\n";
  x += "1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n}\n}\n";
  x += "AnimationSet Spin { Animation { { Root } AnimationKey { 0; 2; 0; 4; 1,0,0,0;;, 100; 4; 0,0,1,0;;; } } }\n";
  return x;
}

constexpr uint64_t kMiB = uint64_t(1) << 20;

// The smallest cap (to 8 MiB) under which `argv` runs without a word and
// exits 0; 0 when not even 4 GiB does.
uint64_t SmallestCap(const std::vector<std::string>& argv) {
  auto fits = [&](uint64_t cap) {
    RunLimits limits;
    limits.addressSpace = cap;
    const RunResult r = RunProgram(argv, 60, limits);
    return r.status == 0 && r.err.empty();
  };
  uint64_t low = 0, high = 64 * kMiB;
  for (; !fits(high); high *= 2) {
    low = high;
    if (high >= 4096 * kMiB) return 0;
  }
  while (high - low > 8 * kMiB) {
    const uint64_t middle = (low + high) / 2;
    (fits(middle) ? high : low) = middle;
  }
  return high;
}

// From the cap a tiny model needs up to the one the big model needs, in steps
// of 4 MiB: each stage after the reader (pose, skin, bind pose, the mesh's
// copies, device buffers, the frame) runs out at some step. Every run ends
// with status 0, or 1 and its one line, never an abort.
TEST(OutOfMemory, AfterTheReaderEveryProgramFailsWithOneLine) {
  if (!AddressSpaceLimitWorks()) GTEST_SKIP() << "no address-space cap under AddressSanitizer";
  ScratchDir dir;
  WriteText(dir / "tiny.x", BigModel(3));
  WriteText(dir / "big.x", BigModel(300000));
  for (const char* folder : {"tiny", "big"}) {
    fs::create_directory(dir / folder);
    for (int i = 0; i < 4; ++i)
      fs::create_symlink(dir / (std::string(folder) + ".x"),
                         dir.path() / folder / ("frame" + std::to_string(i) + ".x"));
  }
  setenv("MC_THREADS", "2", 1);  // the same threads' stacks on any machine
  const struct {
    const char* name;
    std::vector<std::string> argv;  // MODEL for the file, DATA for a folder of poses
    bool posesGoOn;                 // a pose that cannot be loaded is a warning and the run goes on
  } programs[] = {
      {"meshinfo", {MESHINFO, "MODEL"}, false},
      {"meshview", {MESHVIEW, "--headless", "MODEL", "--out", dir / "picture.png"}, false},
      {"meshview", {MESHVIEW, "--headless", "MODEL", "--frames", "2", "--out", dir / "frames"}, false},
      {"keyframe_mesh", {KEYFRAME_MESH, "--headless", "--frames", "2", "--step", "40", "--data", "DATA"}, true},
  };
  for (const auto& p : programs) {
    auto command = [&](const char* model) {
      std::vector<std::string> argv = p.argv;
      for (std::string& a : argv) {
        if (a == "MODEL") a = dir / (std::string(model) + ".x");
        if (a == "DATA") a = dir / model;
      }
      return argv;
    };
    const uint64_t low = SmallestCap(command("tiny")), high = SmallestCap(command("big"));
    ASSERT_GT(low, 0u) << p.argv[0];
    ASSERT_GT(high, low) << p.argv[0];
    for (uint64_t cap = low; cap <= high; cap += 4 * kMiB) {
      RunLimits limits;
      limits.addressSpace = cap;
      const RunResult r = RunProgram(command("big"), 60, limits);
      SCOPED_TRACE(p.argv[0] + " " + p.argv[1] + " under " + std::to_string(cap / kMiB) + " MiB");
      ASSERT_TRUE(r.status == 0 || r.status == 1) << "status " << r.status << "\n" << r.err;
      const std::vector<std::string> lines = LinesOf(r.err);
      for (const std::string& line : lines) EXPECT_EQ(line.rfind(std::string(p.name) + ": ", 0), 0u) << line;
      if (r.status == 1) {
        if (!p.posesGoOn) {
          EXPECT_EQ(lines.size(), 1u) << r.err;
        }
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back().find("memory"), std::string::npos) << r.err;
      }
    }
  }
  unsetenv("MC_THREADS");
}

// --- Models far from unit size ------------------------------------------

TEST(ModelScale, ModelsFarFromUnitSizeDrawAsAUnitOneDoes) {
  ScratchDir dir;
  auto draw = [&](double scale, Picture* picture) {
    const std::string model = dir / "cube.x", out = dir / "cube.png";
    WriteText(model, CubeModel(scale));
    const RunResult r = RunProgram({MESHVIEW, "--headless", model, "--out", out});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string error;
    ASSERT_TRUE(ReadPicture(out, picture, &error)) << error;
  };
  Picture unit;
  draw(1, &unit);
  const size_t drawn =
      size_t(std::count_if(unit.pixels.begin(), unit.pixels.end(), [](uint32_t p) { return p != 0x202020u; }));
  ASSERT_GT(drawn, unit.pixels.size() / 10);
  // Scales that are not powers of two round the vertices a little differently.
  for (double scale : {0x1p70, 1e19, 1e-30, 1e30, 1e-36, 3e37}) {
    SCOPED_TRACE(scale);
    Picture scaled;
    draw(scale, &scaled);
    size_t differing = 0;
    for (size_t i = 0; i < unit.pixels.size(); ++i) differing += scaled.pixels[i] != unit.pixels[i];
    EXPECT_LT(differing, drawn / 200);
    if (scale == 0x1p70) {
      EXPECT_EQ(differing, 0u);  // a power of two: exact
    }
  }
}

// --- Small mistakes on the command line and in the environment -----------

TEST(CommandLine, MistakesAreSaidOnceAndEscaped) {
  ScratchDir dir;
  const std::string model = dir / "cube.x";
  WriteText(model, CubeModel(1));
  const struct {
    const char* threads;  // MC_THREADS, or null
    std::vector<std::string> argv;
    int status;
    std::string err;  // the whole of standard error
  } cases[] = {
      {nullptr,
       {CUBE_TWEEN, "--frames", "\x1b[31m"},
       2,
       "cube_tween: bad option or value '\\x1B[31m'; usage: cube_tween"},
      {nullptr,
       {MESHVIEW, "--headless", model, "--out", dir / "a.png", "--size", "\x1b[2J"},
       2,
       "meshview: bad value for --size \\x1B[2J (1 to 8192 pixels a side, as WxH); usage:"},
      {nullptr, {MESHVIEW, "--bogus\n\x07"}, 2, "meshview: unknown option --bogus\\n\\x07; usage:"},
      {nullptr,
       {MESHVIEW, "--headless", model, "--out", dir / "a.png", "--anim", " -0"},
       2,
       "meshview: " + model + ": no animation set ' -0' (the file has 1)\n"},
      {nullptr,
       {MESHVIEW, "--headless", model, "--out", dir / "a.png", "--anim", "+0"},
       2,
       "meshview: " + model + ": no animation set '+0' (the file has 1)\n"},
      {nullptr, {MESHVIEW, "--headless", model, "--out", dir / "a.png", "--anim", "0"}, 0, ""},
      {nullptr,
       {CUBE_TWEEN, "--headless", "--frames", "3", "--step", "2000000000", "--out", dir / "long.gif"},
       2,
       "cube_tween: --step 2000000000 is too large: 3 frames of it last longer than an animated picture can "
       "(2147483647 ms); usage:"},
      {nullptr, {CUBE_TWEEN, "--headless", "--frames", "2", "--step", "1073741823", "--out", dir / "a.gif"}, 0, ""},
      {"abc",
       {CUBE_TWEEN, "--headless", "--frames", "2", "--step", "40"},
       0,
       "cube_tween: warning: MC_THREADS='abc' is not a thread count (0 for one per CPU, or 1 or more); using one "
       "per CPU\n"},
      {"-3",
       {MESHVIEW, "--headless", "--out", dir / "sheet.png", model, model, model},
       0,
       "meshview: warning: MC_THREADS='-3' is not a thread count (0 for one per CPU, or 1 or more); using one per "
       "CPU\n"},
      {"0", {KEYFRAME_MESH, "--headless", "--frames", "2", "--step", "40"}, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argv[0] + " " + c.argv[1]);
    if (c.threads) setenv("MC_THREADS", c.threads, 1);
    const RunResult r = RunProgram(c.argv, 60);
    unsetenv("MC_THREADS");
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.err.empty() || c.err.back() == '\n')
      EXPECT_EQ(r.err, c.err);
    else
      EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
    EXPECT_EQ(LinesOf(r.err).size(), c.err.empty() ? 0u : 1u) << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
  }
}

}  // namespace
