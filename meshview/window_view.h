// The viewer in a window: the model lit and playing, and the keys.
//
//   left drag  orbit          F      frame the model again
//   right drag pan            Space  pause / play
//   wheel      zoom           N / P  next / previous animation set
//   W  wireframe   L  lighting   B  bind pose   Escape or close: quit
#pragma once

#include "meshview/view_options.h"

// The process exit status: 0 after Escape or the close button, 1 when the
// file cannot be shown or no window can be opened.
int RunWindow(const ViewOptions& options);
