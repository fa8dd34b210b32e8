#include "platform/host/clock.h"

#include <time.h>

namespace host {
namespace {

bool stepped = false;
uint32_t steppedNow = 0;
uint32_t steppedStep = 0;
uint32_t realOffset = 0;

uint32_t MonotonicMilliseconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

}  // namespace

void UseRealClock() {
  stepped = false;
  realOffset = 0;
}

void UseRealClockFrom(int32_t start) {
  stepped = false;
  realOffset = static_cast<uint32_t>(start) - MonotonicMilliseconds();
}

void UseSteppedClock(int32_t start, int32_t step) {
  stepped = true;
  steppedNow = static_cast<uint32_t>(start);
  steppedStep = static_cast<uint32_t>(step);
}

void AdvanceClock() {
  if (stepped) steppedNow += steppedStep;  // unsigned: wraps like the real counter
}

}  // namespace host

int32_t GetTickCount() {
  return static_cast<int32_t>(host::stepped ? host::steppedNow : host::MonotonicMilliseconds() + host::realOffset);
}
