// The CPUs the process may use: sched_getaffinity, then the cgroup quota
// (v2 cpu.max, or v1 cfs_quota_us / cfs_period_us) of its group and every
// group above it.
#include "platform/device/cpu_limit.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

namespace {

// Returns a view into the caller's text, which must outlive it.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// Takes the whole string or nothing: "100000\n" gives 100000, while "12a", an empty string and a
// number too large for long long give no value. from_chars does not skip leading blanks, hence the
// Trim.
std::optional<long long> ParseInteger(std::string_view s) {
  s = Trim(s);
  long long v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// Reads to the end of the stream instead of asking for a size, because files under /proc report a
// size of 0. A file that cannot be opened gives no value, which callers keep apart from empty
// text.
std::optional<std::string> ReadSmallFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int AffinityCpus() {
#ifdef __linux__
  // Masks for more CPUs than cpu_set_t holds: grow until the call fits.
  for (size_t cpus = 1024; cpus <= (size_t(1) << 20); cpus *= 2) {
    const size_t bytes = CPU_ALLOC_SIZE(cpus);
    // Starts as all zeros, so any byte the call leaves alone counts as no CPUs.
    std::vector<unsigned char> mask(bytes);
    if (sched_getaffinity(0, bytes, reinterpret_cast<cpu_set_t*>(mask.data())) == 0)
      return CountMaskCpus(mask.data(), bytes);
    // EINVAL means the mask is too small for the kernel, so the size doubles, up to 2^20 CPUs.
    // Another error would not go away with a larger mask, so the fallback below takes over.
    if (errno != EINVAL) break;
  }
#endif
  // The standard lets this return 0 when the number is unknown; one CPU is then assumed.
  const unsigned hardware = std::thread::hardware_concurrency();
  return hardware > 0 ? int(hardware) : 1;
}

// "/a/b" gives "/a", and "/a" gives "/". The result is never empty, so the upward walk ends at
// "/".
std::string Parent(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

// The smallest quota read by `read` from `root` + group, walking up.
template <class Read>
std::optional<double> SmallestUpwards(const std::string& root, std::string group, const Read& read) {
  // A group is bound by its ancestors' quotas as well as its own, so the tightest one counts. For
  // "/a/b" the walk reads root/a/b, root/a and then root itself.
  std::optional<double> smallest;
  for (;;) {
    const std::string dir = group == "/" ? root : root + group;
    // No value from `read` means no limit at this level, not a limit of zero, so the walk simply
    // goes on.
    if (std::optional<double> q = read(dir); q && (!smallest || *q < *smallest)) smallest = q;
    // Tested after the read, so that the root directory is looked at too.
    if (group == "/" || group.empty()) return smallest;
    group = Parent(group);
  }
}

}  // namespace

// Counts set bits byte by byte, so the order of bytes within a word does not matter: the bytes
// 0x0F and 0x01 give 5.
int CountMaskCpus(const void* mask, size_t bytes) {
  const auto* b = static_cast<const unsigned char*>(mask);
  int count = 0;
  for (size_t i = 0; i < bytes; ++i) count += __builtin_popcount(b[i]);
  return count;
}

// The text is a quota and a period: "150000 100000" gives 1.5 CPUs. "max 100000" means unlimited
// and gives no value, as does malformed text, so neither narrows the result.
std::optional<double> ParseCpuMax(std::string_view text) {
  text = Trim(text);
  const size_t space = text.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const std::string_view quota = text.substr(0, space);
  if (quota == "max") return std::nullopt;
  const std::optional<long long> q = ParseInteger(quota), period = ParseInteger(text.substr(space + 1));
  if (!q || !period || *q <= 0 || *period <= 0) return std::nullopt;
  return double(*q) / double(*period);
}

std::optional<double> ParseCfsQuota(std::string_view quota, std::string_view period) {
  const std::optional<long long> q = ParseInteger(quota), p = ParseInteger(period);
  if (!q || !p || *q <= 0 || *p <= 0) return std::nullopt;  // -1: no quota
  return double(*q) / double(*p);
}

// An empty controller asks for the v2 entry, a line such as "0::/a". Otherwise the controller is
// looked up in each line's list: "cpu" finds "/b" in "4:cpu,cpuacct:/b". The first match wins.
std::optional<std::string> CgroupPath(std::string_view text, std::string_view controller) {
  while (!text.empty()) {
    const size_t eol = text.find('\n');
    const std::string_view line = text.substr(0, eol);
    // Moves on before the line is examined, so each `continue` below still makes progress.
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    // hierarchy-id:controller,list:path
    const size_t first = line.find(':'), second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    const std::string_view list = line.substr(first + 1, second - first - 1);
    // Only the first two colons separate fields, so a path may contain colons of its own.
    const std::string_view path = Trim(line.substr(second + 1));
    if (path.empty() || path.front() != '/') continue;
    if (controller.empty()) {
      if (line.substr(0, first) == "0" && list.empty()) return std::string(path);
      continue;
    }
    for (std::string_view rest = list; !rest.empty();) {
      const size_t comma = rest.find(',');
      // Whole names are compared, so "cpu" does not match "cpuset" or "cpuacct".
      if (rest.substr(0, comma) == controller) return std::string(path);
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
  }
  return std::nullopt;
}

// Looks at both hierarchies, since a machine may mount v1 and v2 side by side, and keeps the
// smaller quota. An empty root leaves that hierarchy out.
std::optional<double> CgroupQuota(std::string_view procSelfCgroup, const std::string& v2Root,
                                  const std::string& v1CpuRoot) {
  std::optional<double> quota;
  if (const std::optional<std::string> group = CgroupPath(procSelfCgroup, ""); group && !v2Root.empty()) {
    quota = SmallestUpwards(v2Root, *group, [](const std::string& dir) -> std::optional<double> {
      const std::optional<std::string> text = ReadSmallFile(dir + "/cpu.max");
      return text ? ParseCpuMax(*text) : std::nullopt;
    });
  }
  if (const std::optional<std::string> group = CgroupPath(procSelfCgroup, "cpu"); group && !v1CpuRoot.empty()) {
    const std::optional<double> v1 =
        SmallestUpwards(v1CpuRoot, *group, [](const std::string& dir) -> std::optional<double> {
          const std::optional<std::string> q = ReadSmallFile(dir + "/cpu.cfs_quota_us");
          const std::optional<std::string> p = ReadSmallFile(dir + "/cpu.cfs_period_us");
          // The quota means nothing without its period, so both files must be readable for this
          // level to count.
          return q && p ? ParseCfsQuota(*q, *p) : std::nullopt;
        });
    if (v1 && (!quota || *v1 < *quota)) quota = v1;
  }
  return quota;
}

int CpusWithin(int maskCpus, std::optional<double> quota) {
  int cpus = std::max(maskCpus, 1);
  // A part of a CPU rounds up, so 2.5 allows 3 threads, and 0.25 still allows 1. The small
  // subtraction keeps a quotient that rounding left a hair above 2 from becoming 3. The quota can
  // only lower the mask's count, never raise it.
  if (quota) cpus = std::min(cpus, int(std::max(1.0, std::ceil(*quota - 1e-9))));
  return cpus;
}

// Inside a container the group's own directory is often the mount's root
// (the path reads "/"), which the walk covers.
int AvailableCpus() {
  // Where this file cannot be read, as on systems without /proc, no quota applies and the affinity
  // count alone decides.
  const std::optional<std::string> groups = ReadSmallFile("/proc/self/cgroup");
  const std::optional<double> quota =
      groups ? CgroupQuota(*groups, "/sys/fs/cgroup", "/sys/fs/cgroup/cpu") : std::nullopt;
  return CpusWithin(AffinityCpus(), quota);
}
