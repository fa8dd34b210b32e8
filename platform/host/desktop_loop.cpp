// The desktop loop: iterations back to back on the calling thread.
#include "platform/host/loop.h"

namespace host {

void RunLoop(LoopBody* body) {
  while (body->Iterate()) {
  }
  body->Finish();
}

}  // namespace host
