// A stand-in program for the window tests: opens the window the programs
// open, presents a frame with a coloured middle until clicked, then exits 0.
//
//   window_probe [--windowed] [--message-box TITLE] [--black] [--exit-status N]
//
// --message-box shows a modal box first, as a program's start-up may.
// --black and --exit-status make a faulty program the window test must reject.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/host/system.h"
#include "platform/host/window.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

// Black edges, a red-to-blue gradient over the middle half.
std::vector<uint16_t> ProbeFrame() {
  std::vector<uint16_t> frame(kWidth * kHeight, 0);
  for (int y = kHeight / 4; y < kHeight * 3 / 4; ++y)
    for (int x = kWidth / 4; x < kWidth * 3 / 4; ++x) {
      const int t = (x - kWidth / 4) * 31 / (kWidth / 2);
      frame[y * kWidth + x] = static_cast<uint16_t>((31 - t) << 11 | (y & 0x3F) << 5 | t);
    }
  return frame;
}

// As the programs end: the close button, a click or Escape.
bool Ended(host::Window& window) {
  host::InputEvent e;
  bool ended = false;
  while (window.NextEvent(&e))
    ended |= e.kind == host::InputEvent::kQuit || e.kind == host::InputEvent::kButtonDown ||
             (e.kind == host::InputEvent::kKey && e.key == host::Key::Escape);
  return ended;
}

}  // namespace

int main(int argc, char** argv) {
  host::WindowConfig config;
  config.title = "Meshcraft: Lesson 01";
  const char* boxTitle = nullptr;
  bool black = false;
  int exitStatus = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--windowed") == 0) {
      config.fullScreen = false;
    } else if (std::strcmp(argv[i], "--message-box") == 0 && i + 1 < argc) {
      boxTitle = argv[++i];
    } else if (std::strcmp(argv[i], "--black") == 0) {
      black = true;
    } else if (std::strcmp(argv[i], "--exit-status") == 0 && i + 1 < argc) {
      exitStatus = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: window_probe [--windowed] [--message-box TITLE] [--black] [--exit-status N]\n");
      return 2;
    }
  }
  if (boxTitle && !host::ShowMessageBox(boxTitle, "The probe's start-up message.", host::MB_OK | host::MB_ICONSTOP)) {
    std::fprintf(stderr, "window_probe: the message box could not be shown\n");
    return 1;
  }
  std::string error;
  auto window = host::CreateWindow(config, &error);
  if (!window) {
    std::fprintf(stderr, "window_probe: %s\n", error.c_str());
    return 1;
  }
  window->Show();
  const std::vector<uint16_t> frame = black ? std::vector<uint16_t>(kWidth * kHeight, 0) : ProbeFrame();
  while (!Ended(*window)) {
    window->PresentFrame(frame.data(), kWidth, kHeight, kWidth);
    usleep(10000);  // presenting may not wait for a retrace under a virtual display
  }
  window->Close();
  return exitStatus;
}
