// meshview: opens a .x model, lit and textured, and plays its animations;
// headless, it writes pictures of it (see view_options.h).
#include "meshview/headless.h"
#include "meshview/view_options.h"
#include "meshview/window_view.h"

int main(int argc, char** argv) {
  ViewOptions options;
  if (const int status = ParseViewOptions(argc, argv, &options); status >= 0) return status;
  return options.headless ? RunHeadless(options) : RunWindow(options);
}
