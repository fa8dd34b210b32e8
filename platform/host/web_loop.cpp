// The browser loop: one iteration per animation frame, scheduled by the page.
#include <emscripten.h>

#include "platform/host/loop.h"

namespace host {
namespace {

void IterateOnce(void* context) {
  auto* body = static_cast<LoopBody*>(context);
  if (body->Iterate()) return;
  emscripten_cancel_main_loop();
  body->Finish();
}

}  // namespace

void RunLoop(LoopBody* body) {
  // Frame rate 0: the browser's animation frames. Simulating an endless loop
  // unwinds to the page here, without destroying the caller's stack.
  emscripten_set_main_loop_arg(IterateOnce, body, 0, 1);
}

}  // namespace host
