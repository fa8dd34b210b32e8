/*
 * Draws models into an offscreen window and writes the pixels as PNG. One file gives a single
 * picture or a run of numbered frames; several files give one sheet, with a cell for each. Either
 * way a model is loaded, a viewer is started on the window, the camera is framed on the model's
 * box, and the surface is read after each draw. The single-file path stops at its first failure,
 * while the sheet goes on past a bad file and remembers the status.
 */
#include "meshview/headless.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <new>

#include "meshview/report.h"
#include "meshview/viewer.h"
#include "platform/host/system.h"
#include "platform/host/window.h"
#include "platform/util/printable.h"

namespace {

// Null, with the reason said, when memory does not hold its frame.
std::unique_ptr<host::Window> OffscreenWindow(int width, int height) {
  host::WindowConfig config;
  config.headless = true;
  config.width = width;
  config.height = height;
  std::string error;
  std::unique_ptr<host::Window> window = host::CreateWindow(config, &error);
  // Dropping the window here sends this failure through the same report as a failed creation, so
  // callers only test for null.
  if (window && !window->PrepareSurface(width, height)) {
    window.reset();
    error = "out of memory for a " + std::to_string(width) + " x " + std::to_string(height) + " frame";
  }
  if (!window) ReportFailure("cannot make the picture: " + error);
  return window;
}

// The set the options name; -2 when they name one the file lacks.
int ChooseSet(const ViewOptions& o, const ViewModel& model) {
  // With no set named, a run of frames plays the first set, and a single picture shows the bind
  // pose (-1). That is why a name not found needs a value of its own, -2.
  if (o.anim.empty()) return o.frames >= 0 && !model.scene.sets.empty() ? 0 : -1;
  const int set = model.FindSet(o.anim);
  return set >= 0 ? set : -2;
}

int RunOne(const ViewOptions& o) {
  const std::string& file = o.files[0];
  ViewModel model;
  std::string reason;
  if (!LoadViewModel(file, &model, &reason)) return ReportFailure(file, reason);
  // Settled before the window and the output folder are made, so a wrong name leaves nothing
  // behind.
  const int set = ChooseSet(o, model);
  if (set == -2) {
    std::fprintf(stderr, "meshview: %s: no animation set '%s' (the file has %zu)\n", Printable(file).c_str(),
                 Printable(o.anim).c_str(), model.scene.sets.size());
    return 2;
  }
  std::unique_ptr<host::Window> window = OffscreenWindow(o.width, o.height);
  if (!window) return 1;
  Viewer viewer(model);
  if (!viewer.Start(window->Handle(), o.width, o.height, o.overlay, &reason)) return ReportFailure(file, reason);
  ReportWarnings(file, model.warnings);
  ReportWarnings(file, viewer.Warnings());
  ViewCamera camera;
  camera.Frame(model.box);
  ViewState state;
  state.set = set;
  // Only a run of frames treats out as a folder; for a single picture it is the file's own name.
  if (o.frames >= 0 && !o.out.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(o.out, ec);
    if (ec) return ReportFailure(o.out, "cannot create the folder: " + ec.message());
  }
  const int64_t frames = o.frames >= 0 ? o.frames : 1;
  for (int64_t i = 0; i < frames; ++i) {
    // Multiplied out from the start time rather than added up, so rounding does not build from
    // frame to frame: start 100, step 40 puts frame 3 at 220 ms.
    state.timeMs = o.timeMs + double(i) * o.stepMs;
    viewer.Draw(camera, state);
    char name[32];
    // At least five digits, so names sort in frame order up to 99999. Even the longest 64-bit
    // count fits the 32 bytes.
    std::snprintf(name, sizeof name, "/frame_%05lld.png", static_cast<long long>(i));
    const std::string path = o.frames >= 0 ? o.out + name : o.out;
    if (!o.out.empty() &&
        !host::WritePng(path.c_str(), window->Surface(), window->SurfaceWidth(), window->SurfaceHeight(), &reason))
      return ReportFailure(reason);
  }
  if (o.crc) PrintCrc(frames, *window);
  return 0;
}

// Cells in rows of about the square root of the count; each cell is one
// file's bind pose with its name. A file that cannot be shown leaves its
// cell empty and makes the exit status 1.
int RunSheet(const ViewOptions& o) {
  const SheetLayout layout = LayOutSheet(o);  // within the pixel limit (view_options.cpp)
  const int cellW = layout.cellWidth, cellH = layout.cellHeight, columns = layout.columns;
  const int count = int(o.files.size());
  std::vector<uint32_t> sheet;
  try {
    // Filled with the background first, so a cell skipped below stays plain. The mask clears the
    // top byte of each pixel.
    sheet.assign(size_t(layout.width) * size_t(layout.height), kBackground & 0xFFFFFFu);
  } catch (const std::bad_alloc&) {
    return ReportFailure(o.out, "out of memory for a sheet of " + std::to_string(layout.width) + " x " +
                                    std::to_string(layout.height) + " pixels");
  }
  std::unique_ptr<host::Window> window = OffscreenWindow(cellW, cellH);
  if (!window) return 1;
  int status = 0;
  for (int i = 0; i < count; ++i) {
    const std::string& file = o.files[size_t(i)];
    ViewModel model;
    std::string reason;
    if (!LoadViewModel(file, &model, &reason)) {
      // The cell's place comes from i, so skipping a file does not shift the ones after it.
      status = ReportFailure(file, reason);
      continue;
    }
    Viewer viewer(model);
    if (!viewer.Start(window->Handle(), cellW, cellH, true, &reason)) {
      status = ReportFailure(file, reason);
      continue;
    }
    ReportWarnings(file, model.warnings);
    viewer.SetCaption(model.fileName);
    ViewCamera camera;
    camera.Frame(model.box);
    viewer.Draw(camera, ViewState{});
    // With 3 columns of 200 x 100 cells, file 4 lands in column 1, row 1, at x0 = 200, y0 = 100.
    const int x0 = (i % columns) * cellW, y0 = (i / columns) * cellH;
    // The one window serves every cell, so its rows are copied out before the next file draws over
    // them.
    for (int y = 0; y < cellH; ++y)
      std::copy_n(window->Surface() + size_t(y) * cellW, cellW, &sheet[size_t(y0 + y) * columns * cellW + x0]);
  }
  std::string error;
  // The sheet is written even when files were refused; status still carries their failure.
  if (!host::WritePng(o.out.c_str(), sheet.data(), int(layout.width), int(layout.height), &error))
    return ReportFailure(error);
  return status;
}

}  // namespace

// RunOne reads files[0] unchecked, so the options must name at least one file.
int RunHeadless(const ViewOptions& options) { return options.files.size() > 1 ? RunSheet(options) : RunOne(options); }
