// The command line shared by the programs. Without options a program runs
// full screen on the real clock until it is clicked.
//
//   --windowed        a 640 x 480 window instead of full screen
//   --headless        no window and no display; frames go to an offscreen surface
//   --frames N        end after N iterations, as if clicked during the N-th
//   --step MS         a virtual tick counter that advances MS after each iteration
//   --start-tick T    the virtual counter's first reading (default 0)
//   --out DIR         write every presented frame as DIR/frame_00000.png, ...
//   --out FILE.webp   (or FILE.gif) write the run as one animated picture instead
//   --speed X         the programs' clock runs at X times the wall clock (1/16 to 4)
//   --keys K,K,...    one key per iteration from the first on (none, space, left,
//                     right, up, down, w, h), as if pressed before it
//   --crc             at the end print frames=N crc=XXXXXXXX, the CRC-32 of the
//                     last frame's RGB bytes (compares runs of different builds)
//   --data DIR        (programs that read data) read it from DIR
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/keys.h"

struct RunOptions {
  std::string program;  // for messages
  bool windowed = false;
  bool headless = false;
  int64_t frames = -1;  // -1: until clicked
  bool stepped = false;
  int32_t step = 0;
  int32_t startTick = 0;
  std::string outDir;
  std::string outAnimation;  // a .webp or .gif file; outDir is empty then
  double speed = 1.0;
  std::vector<host::Key> keys;
  std::string dataDir;
  bool printCrc = false;
};

constexpr double kSlowestSpeed = 1.0 / 16.0;
constexpr double kFastestSpeed = 4.0;

struct ProgramInfo {
  bool readsData = false;  // accepts --data
};

// The options of `--headless --step MS [--data DIR]`: reproducible frames
// without a display, as tests and benchmarks drive the programs.
RunOptions SteppedHeadless(const std::string& program, int32_t step, const std::string& dataDir = "");

// -1 when the program should run; otherwise the exit status to return at once
// (0 after --help, 2 after a usage error, reported on standard error).
int ParseOptions(int argc, char** argv, const char* program, ProgramInfo info, RunOptions* out);
