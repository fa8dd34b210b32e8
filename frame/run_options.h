// The command line shared by the programs. Without options a program runs
// full screen on the real clock until it is clicked.
//
//   --windowed        a 640 x 480 window instead of full screen
//   --headless        no window and no display; frames go to an offscreen surface
//   --frames N        end after N iterations, as if clicked during the N-th
//   --step MS         a virtual tick counter that advances MS after each iteration
//   --start-tick T    the virtual counter's first reading (default 0)
//   --out DIR         write every presented frame as DIR/frame_00000.png, ...
//   --data DIR        (programs that read data) read it from DIR
#pragma once

#include <cstdint>
#include <string>

struct RunOptions {
  std::string program;  // for messages
  bool windowed = false;
  bool headless = false;
  int64_t frames = -1;  // -1: until clicked
  bool stepped = false;
  int32_t step = 0;
  int32_t startTick = 0;
  std::string outDir;
  std::string dataDir;
};

struct ProgramInfo {
  bool readsData = false;  // accepts --data
};

// The options of `--headless --step MS [--data DIR]`: reproducible frames
// without a display, as tests and benchmarks drive the programs.
RunOptions SteppedHeadless(const std::string& program, int32_t step, const std::string& dataDir = "");

// -1 when the program should run; otherwise the exit status to return at once
// (0 after --help, 2 after a usage error, reported on standard error).
int ParseOptions(int argc, char** argv, const char* program, ProgramInfo info, RunOptions* out);
