// The viewer's command line.
//
//   meshview FILE.x                                  a window
//   meshview --headless FILE.x --out PICTURE.png     one picture
//       [--size WxH] [--anim NAME|INDEX] [--time MS]
//   meshview --headless FILE.x --frames N [--step MS] --out DIR
//                                                    DIR/frame_00000.png, ...
//   meshview --headless --out SHEET.png [--size WxH] FILE.x FILE.x ...
//                                                    a contact sheet, one cell each
//   meshview --thumbnail SIZE FILE.x PICTURE.png     a SIZE x SIZE picture of the
//                                                    bind pose (at most 1024), for
//                                                    file managers' thumbnailers
//   --crc      at the end print frames=N crc=XXXXXXXX, the CRC-32 of the last
//              frame's RGB bytes (headless, --out may then be left out)
//   --overlay  headless frames carry the window's overlay too
//   a window takes --frames N (end after N frames) and --step MS (the
//   animation advances MS a frame instead of by the clock), so a scripted
//   window run draws the frames a headless run with --overlay draws
//
// One picture shows the bind pose unless --anim names a set; frames play
// --anim (the first set when none is named) from --time, --step apart.
// Times are milliseconds and may have decimals; a time past the set's
// length is shown and posed as the time into it (sets loop), as the window
// shows it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int kLargestThumbnail = 1024;

struct ViewOptions {
  bool headless = false;
  std::vector<std::string> files;
  std::string out;
  int width = 640, height = 480;
  bool sizeGiven = false;
  std::string anim;  // empty: none named
  double timeMs = 0;
  int64_t frames = -1;  // -1: one picture
  double stepMs = 40;
  bool stepGiven = false;
  bool crc = false;
  bool overlay = false;
};

// The largest picture: a side the device can draw, and as many pixels in a
// contact sheet as in the largest single picture (256 MiB as 32-bit pixels).
constexpr int kMaxPictureSide = 8192;
constexpr uint64_t kMaxPicturePixels = uint64_t(kMaxPictureSide) * kMaxPictureSide;

// A contact sheet's cells (about the square root of the count in a row) and
// its size in pixels.
struct SheetLayout {
  int cellWidth = 0, cellHeight = 0, columns = 0, rows = 0;
  int64_t width = 0, height = 0;
};
SheetLayout LayOutSheet(const ViewOptions& o);

// -1 when the program should run; otherwise the exit status to return at
// once (0 after --help, 2 after a usage error, said on standard error).
int ParseViewOptions(int argc, char** argv, ViewOptions* out);
