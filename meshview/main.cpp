// meshview: opens a .x model, lit and textured, and plays its animations;
// headless, it writes pictures of it (see view_options.h).
#include <cstdio>
#include <new>

#include "meshview/headless.h"
#include "meshview/view_options.h"
#include "meshview/window_view.h"
#include "platform/device/d3d8.h"
#include "platform/util/printable.h"

int main(int argc, char** argv) {
  ViewOptions options;
  if (const int status = ParseViewOptions(argc, argv, &options); status >= 0) return status;
  if (const std::string problem = ThreadsVariableProblem(); !problem.empty())
    std::fprintf(stderr, "meshview: warning: %s\n", Printable(problem).c_str());
  // The load and start say which part ran out of memory; this is the net under them.
  try {
    return options.headless ? RunHeadless(options) : RunWindow(options);
  } catch (const std::bad_alloc&) {
    std::fputs("meshview: out of memory\n", stderr);
    return 1;
  }
}
