// Caps the address space of this process (setrlimit RLIMIT_AS) for the
// length of a scope, so that a reader which asks for more than it should
// fails its allocations instead of filling the machine.
//
//   ScopedAddressSpaceLimit limit(kOneGiB);
//   EXPECT_FALSE(ReadXMesh(bomb.data(), bomb.size(), &mesh, &reason));
//
// Under AddressSanitizer no cap is set (Active() is false): it reserves
// terabytes of shadow address space at start, so any such cap stops it at
// once. There the tests rely on the reader's own budget, which they check.
#pragma once

#include <sys/resource.h>

#include <cstdint>

constexpr uint64_t kOneGiB = uint64_t(1) << 30;

// True when a cap on the address space can work in this build.
bool AddressSpaceLimitWorks();

// Sets the cap for this process; for a child between fork and exec too.
bool LimitAddressSpace(uint64_t bytes);

class ScopedAddressSpaceLimit {
 public:
  explicit ScopedAddressSpaceLimit(uint64_t bytes);
  ~ScopedAddressSpaceLimit();
  ScopedAddressSpaceLimit(const ScopedAddressSpaceLimit&) = delete;
  ScopedAddressSpaceLimit& operator=(const ScopedAddressSpaceLimit&) = delete;
  bool Active() const { return active_; }

 private:
  struct rlimit before_ {};
  bool active_ = false;
};
