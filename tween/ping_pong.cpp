/*
 * Steps the factor held in TweenState; the value, direction and tick left by one call are the
 * input of the next.
 */
#include "tween/ping_pong.h"

void AdvanceTween(TweenState* s) {
  const int32_t now = GetTickCount();
  // Unsigned subtraction avoids undefined signed overflow: from 2147483647 to -2147483648 is 1 ms.
  const int32_t elapsed = static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(s->LastTweenTick));
  const double seconds = static_cast<double>(elapsed) / 1000.0;
  if (s->TweenRising) {
    s->TweenValue = static_cast<float>(s->TweenValue + seconds);
    s->LastTweenTick = GetTickCount();
    if (s->TweenValue >= 1.0f) {
      s->TweenValue = 1.0f;
      s->TweenRising = False;
    }
  } else {
    s->TweenValue = static_cast<float>(s->TweenValue - seconds);
    s->LastTweenTick = GetTickCount();
    if (s->TweenValue <= 0.0f) {
      s->TweenValue = 0.0f;
      s->TweenRising = True;
    }
  }
}
