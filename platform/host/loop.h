// Who runs the frame loop. On the desktop the program's thread loops until
// an iteration says stop; in the browser the page calls one iteration per
// display refresh, because a page whose script never returns shows nothing.
//
//   class Program : public host::LoopBody { bool Iterate() override; void Finish() override; };
//   host::RunLoop(&program);  // desktop: returns after Finish; browser: never returns
#pragma once

namespace host {

class LoopBody {
 public:
  virtual ~LoopBody() = default;
  // One iteration; false when it was the last.
  virtual bool Iterate() = 0;
  // Runs once, after the last iteration.
  virtual void Finish() = 0;
};

// Iterates `body` until an iteration returns false, then finishes it. In the
// browser the call does not return (main's stack, and so `body`, stays
// alive); iterations run from the page's animation-frame callback.
void RunLoop(LoopBody* body);

}  // namespace host
