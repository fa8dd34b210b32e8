// The CPU count a device starts with: affinity masks, cgroup quotas and the
// way up a cgroup tree, read from text and from a fake cgroup file system.
#include "platform/device/cpu_limit.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// Checks the CPU limit code from the bottom up: parsing of quota text, counting of mask bits, the
// combining of mask and quota, the search for a cgroup path, then the walk through a directory
// tree. All but the last test feed fixed inputs, so their results do not depend on the machine.
// The CgroupTree fixture writes real files under a temporary directory and removes them
// afterwards. The last test asks the running process itself and can therefore check bounds only.
TEST(CpuLimit, CpuMaxAndCfsQuotaText) {
  struct Case {
    const char* text;
    std::optional<double> cpus;
  };
  const Case cases[] = {
      {"max 100000\n", std::nullopt}, {"200000 100000\n", 2.0},     {"150000 100000", 1.5},
      {"50000 100000\n", 0.5},        {"max", std::nullopt},        {"", std::nullopt},
      {"0 100000", std::nullopt},     {"100000 0", std::nullopt},   {"-5 100000", std::nullopt},
      {"abc 100000", std::nullopt},   {"200000 10x", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseCpuMax(c.text), c.cpus) << '"' << c.text << '"';
  EXPECT_EQ(ParseCfsQuota("-1\n", "100000\n"), std::nullopt);
  EXPECT_EQ(ParseCfsQuota("400000\n", "100000\n"), 4.0);
  EXPECT_EQ(ParseCfsQuota("", "100000"), std::nullopt);
}

TEST(CpuLimit, MasksOfAnySize) {
  struct Case {
    std::vector<int> cpus;
    size_t maskCpus;
  };
  // 1023 and 1024 lie on either side of the 1024-CPU limit of glibc's fixed cpu_set_t, so the
  // count has to follow the byte size it is given.
  const Case cases[] = {{{}, 64}, {{0}, 64}, {{0, 1}, 1024}, {{3, 5, 63}, 64}, {{0, 1023, 1024, 4095}, 4096}};
  for (const Case& c : cases) {
    const size_t bytes = CPU_ALLOC_SIZE(c.maskCpus);
    std::vector<unsigned char> mask(bytes);
    for (int cpu : c.cpus) CPU_SET_S(size_t(cpu), bytes, reinterpret_cast<cpu_set_t*>(mask.data()));
    EXPECT_EQ(CountMaskCpus(mask.data(), bytes), int(c.cpus.size())) << c.maskCpus;
  }
}

TEST(CpuLimit, CpusWithinMaskAndQuota) {
  EXPECT_EQ(CpusWithin(15, std::nullopt), 15);
  EXPECT_EQ(CpusWithin(15, 2.0), 2);
  EXPECT_EQ(CpusWithin(15, 1.5), 2);  // rounded up
  // A quarter of a CPU still counts as one, and so does the empty mask below: the result does not
  // drop under 1.
  EXPECT_EQ(CpusWithin(15, 0.25), 1);
  EXPECT_EQ(CpusWithin(2, 8.0), 2);  // the mask is the tighter
  EXPECT_EQ(CpusWithin(0, std::nullopt), 1);
}

TEST(CpuLimit, GroupLines) {
  const char* v2 = "0::/user.slice/session-2.scope\n";
  const char* v1 = "12:memory:/docker/abc\n4:cpu,cpuacct:/docker/abc\n1:name=systemd:/docker/abc\n";
  const char* hybrid = "5:cpuset:/x\n0::/init.scope\n";
  // An empty controller name asks for the "0::" line of cgroup v2; a name asks for a v1 line that
  // lists it.
  EXPECT_EQ(CgroupPath(v2, ""), "/user.slice/session-2.scope");
  EXPECT_EQ(CgroupPath(v2, "cpu"), std::nullopt);
  EXPECT_EQ(CgroupPath(v1, "cpu"), "/docker/abc");
  EXPECT_EQ(CgroupPath(v1, "cpuacct"), "/docker/abc");
  EXPECT_EQ(CgroupPath(v1, ""), std::nullopt);
  EXPECT_EQ(CgroupPath(hybrid, ""), "/init.scope");
  // "cpuset" starts with "cpu" but is another controller, so names have to match whole.
  EXPECT_EQ(CgroupPath(hybrid, "cpu"), std::nullopt);
  EXPECT_EQ(CgroupPath("garbage\n0:\n", ""), std::nullopt);
}

// A fake cgroup tree: the tightest quota on the way up counts, and a group
// the mount does not show (a container's own view) falls back to the root.
class CgroupTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's trees.
    root_ = std::filesystem::path(::testing::TempDir()) / ("cgroup_tree_" + std::to_string(::getpid()));
    // Removes what an earlier run with the same process id may have left behind.
    std::filesystem::remove_all(root_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  void Write(const std::string& relative, const std::string& text) {
    const std::filesystem::path p = root_ / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }
  std::string Root(const char* sub) const { return (root_ / sub).string(); }
  std::filesystem::path root_;
};

TEST_F(CgroupTree, TightestQuotaOnTheWayUp) {
  Write("v2/cpu.max", "max 100000\n");
  Write("v2/a/cpu.max", "300000 100000\n");
  Write("v2/a/b/cpu.max", "max 100000\n");
  Write("v2/a/b/c/cpu.max", "800000 100000\n");
  // From c upwards the limits are 8, none, 3 and none, so 3 wins although c's own quota is larger.
  EXPECT_EQ(CgroupQuota("0::/a/b/c\n", Root("v2"), ""), 3.0);
  EXPECT_EQ(CgroupQuota("0::/a/b/c\n", "", ""), std::nullopt);
  // The group has no directory, so the root's cpu.max is read, and "max" there means no limit.
  EXPECT_EQ(CgroupQuota("0::/elsewhere\n", Root("v2"), ""), std::nullopt);
  Write("v1/cpu.cfs_quota_us", "150000\n");
  Write("v1/cpu.cfs_period_us", "100000\n");
  // /docker/abc does not exist under v1 either; the root's 150000 / 100000 gives 1.5.
  EXPECT_EQ(CgroupQuota("3:cpu,cpuacct:/docker/abc\n", "", Root("v1")), 1.5);
  // With both hierarchies present, v2's /a allows 3 and v1's root 1.5; the lower one is expected.
  EXPECT_EQ(CgroupQuota("3:cpu,cpuacct:/docker/abc\n0::/a\n", Root("v2"), Root("v1")), 1.5);
}

TEST(CpuLimit, ThisProcessHasAtLeastOne) {
  const int cpus = AvailableCpus();
  EXPECT_GE(cpus, 1);
  cpu_set_t set;
  ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  // Only an upper bound, because a quota may bring the result below the number of CPUs in the
  // mask.
  EXPECT_LE(cpus, CPU_COUNT(&set));
}

}  // namespace
