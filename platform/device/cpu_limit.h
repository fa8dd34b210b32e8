// How many CPUs this process may keep busy (internal): the CPUs its
// affinity mask allows, lowered by a CPU quota of its control group (the
// usual limit of a container), never below one.
//
//   int cpus = AvailableCpus();
//
// The parsing is split from the reading so that it can be tested on text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

int AvailableCpus();

// --- The pieces, for tests ---------------------------------------------------

// CPUs set in an affinity mask of `bytes` bytes (a cpu_set_t or larger).
int CountMaskCpus(const void* mask, size_t bytes);
// A cgroup v2 `cpu.max` ("200000 100000": 2 CPUs; "max 100000": none) or a
// cgroup v1 pair of cfs_quota_us and cfs_period_us ("-1": none), in CPUs.
std::optional<double> ParseCpuMax(std::string_view text);
std::optional<double> ParseCfsQuota(std::string_view quota, std::string_view period);
// The process's group in /proc/self/cgroup text: for v2 (`controller`
// empty) the "0::" line, for v1 the line that lists `controller`.
std::optional<std::string> CgroupPath(std::string_view procSelfCgroup, std::string_view controller);
// The smallest quota on the way from the group up to the root under a
// cgroup file system mounted at `v2Root` or `v1CpuRoot` (either may be empty).
std::optional<double> CgroupQuota(std::string_view procSelfCgroup, const std::string& v2Root,
                                  const std::string& v1CpuRoot);
// The thread count for `maskCpus` allowed CPUs and an optional quota: the
// quota rounded up (1.5 CPUs of time keep two threads partly busy).
int CpusWithin(int maskCpus, std::optional<double> quota);
