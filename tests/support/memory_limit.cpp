/*
 * Sets only the soft RLIMIT_AS limit, leaving the hard one as it was, so the destructor can put
 * the saved pair back.
 */
#include "tests/support/memory_limit.h"

#if defined(__SANITIZE_ADDRESS__)
#define MC_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MC_ASAN 1
#endif
#endif

bool AddressSpaceLimitWorks() {
#ifdef MC_ASAN
  return false;
#else
  return true;
#endif
}

bool LimitAddressSpace(uint64_t bytes) {
  if (!AddressSpaceLimitWorks()) return false;
  struct rlimit limit;
  if (getrlimit(RLIMIT_AS, &limit) != 0) return false;
  // The soft limit may not pass the hard one: under a hard limit of 512 MiB, a request for 1 GiB
  // gives 512 MiB.
  limit.rlim_cur = limit.rlim_max == RLIM_INFINITY || bytes < limit.rlim_max ? rlim_t(bytes) : limit.rlim_max;
  return setrlimit(RLIMIT_AS, &limit) == 0;
}

ScopedAddressSpaceLimit::ScopedAddressSpaceLimit(uint64_t bytes) {
  if (getrlimit(RLIMIT_AS, &before_) == 0) active_ = LimitAddressSpace(bytes);
}

ScopedAddressSpaceLimit::~ScopedAddressSpaceLimit() {
  if (active_) setrlimit(RLIMIT_AS, &before_);
}
