// The fuzzers' seed files (tests/fuzz/seeds/xfile) must read, and between
// them hold every object kind the reader knows, in every encoding: a seed
// that no longer loads, or a kind added without a seed, shows here.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "platform/util/file_read.h"
#include "platform/util/xfile/x_read.h"

namespace {

TEST(FuzzSeeds, EveryObjectKindAndFormatIsSeededAndEverySeedReads) {
  std::set<int> kinds;
  std::set<XFormat> formats;
  for (const auto& entry : std::filesystem::directory_iterator(MC_FUZZ_SEEDS "/xfile")) {
    const std::string path = entry.path().string();
    std::vector<uint8_t> bytes;
    std::string why;
    ASSERT_EQ(ReadWholeFile(path, &bytes, &why), FileRead::kOk) << path << ": " << why;
    XScene scene;
    ASSERT_TRUE(ReadXScene(bytes.data(), bytes.size(), &scene, &why)) << path << ": " << why;
    formats.insert(scene.mesh.format);
    MemoryBudget budget;
    XParsed parsed;
    ASSERT_TRUE(ParseXFile(bytes.data(), bytes.size(), budget, &parsed, &why, nullptr)) << path << ": " << why;
    for (const XNode& node : parsed.tree.nodes) kinds.insert(int(node.kind));
  }
  for (int k = 0; k <= int(XKind::kAnimTicksPerSecond); ++k) EXPECT_TRUE(kinds.count(k)) << "no seed has kind " << k;
  EXPECT_EQ(formats.size(), 4u);
}

}  // namespace
