// Memory bombs: small compressed files that describe huge meshes. Each is
// made here, then read with the process's address space capped at 1 GiB
// (memory_limit.h; not under AddressSanitizer). The reader must refuse each
// through its budget, before it allocates, and not by running out.
#include <gtest/gtest.h>

#include <functional>

#include "platform/util/memory_budget.h"
#include "tests/support/memory_limit.h"
#include "tests/xfile/x_test_util.h"

namespace {

std::string Repeat(const std::string& piece, size_t times) {
  std::string s;
  s.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) s += piece;
  return s;
}

const char* kTriangle = "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;;\n";
const char* kWhite = "Material M { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }\n";

struct Bomb {
  const char* name;
  std::function<std::string()> plain;  // the file before compression
};

void PrintTo(const Bomb& b, std::ostream* os) { *os << b.name; }

std::vector<Bomb> Bombs() {
  return {
      // An empty mesh counts nothing, but each placement is a mesh part.
      {"EmptyMeshNamedMillionsOfTimes",
       [] { return "xof 0303txt 0032\nMesh E { 0;; 0;; }\nFrame {" + Repeat(" {E}", 2000000) + " }\n"; }},
      {"MaterialNamedMillionsOfTimes",
       [] {
         return std::string("xof 0303txt 0032\n") + kWhite + kTriangle + "MeshMaterialList { 3000000; 1; 0;;" +
                Repeat(" {M}", 3000000) + " } }\n";
       }},
      {"FaceOfMillionsOfCorners",
       [] {
         return "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 25000000;" + Repeat("0,", 25000000) + "0;; }\n";
       }},
      {"MeshNamedThousandsOfTimes",
       [] {
         return "xof 0303txt 0032\nMesh Big { 20000;" + Repeat(" 0;0;0;,", 20000) + "; 1; 3; 0,1,2;; }\nFrame {" +
                Repeat(" {Big}", 20000) + " }\n";
       }},
  };
}

class XBudget : public testing::TestWithParam<Bomb> {};

TEST_P(XBudget, CompressedBombIsRefusedByTheBudget) {
  const std::string bomb = CompressX(GetParam().plain(), 60000);
  ASSERT_LT(bomb.size(), size_t(1) << 20) << "the fixture should be small";
  ScopedAddressSpaceLimit limit(kOneGiB);
  ASSERT_EQ(limit.Active(), AddressSpaceLimitWorks());
  const XReadResult r = ReadX(bomb);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.reason.find("the file needs more memory than its limit of"), std::string::npos) << r.reason;
  EXPECT_EQ(r.reason.find('\n'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, XBudget, testing::ValuesIn(Bombs()),
                         [](const testing::TestParamInfo<Bomb>& i) { return std::string(i.param.name); });

TEST(XBudget, LimitGrowsWithTheFileUpToTheCeiling) {
  EXPECT_EQ(MemoryBudget::LimitFor(0), MemoryBudget::kBaseBytes);
  EXPECT_EQ(MemoryBudget::LimitFor(1 << 20), 64u * (1 << 20) + MemoryBudget::kBaseBytes);
  EXPECT_EQ(MemoryBudget::LimitFor(uint64_t(1) << 40), MemoryBudget::kCeiling);
  MemoryBudget budget(100);
  std::vector<uint32_t> v;
  EXPECT_TRUE(budget.Grow(&v, 3));  // 16 elements: 64 bytes
  EXPECT_EQ(budget.Used(), 64u);
  EXPECT_TRUE(budget.Grow(&v, 20));  // doubling to 32 would pass 100 bytes: all that is left, 25
  EXPECT_EQ(v.capacity(), 25u);
  EXPECT_EQ(budget.Used(), 100u);
  EXPECT_FALSE(budget.Grow(&v, 30));  // a refusal takes nothing
  EXPECT_EQ(budget.Used(), 100u);
  EXPECT_FALSE(budget.TakeArray(uint64_t(1) << 62, 16));  // no overflow into a small product
}

// What running out of memory anyway does: the reader's boundary turns it into a refusal.
TEST(XBudget, OutOfMemoryIsARefusalNotAnAbort) {
  if (!AddressSpaceLimitWorks()) GTEST_SKIP() << "address space cannot be capped under AddressSanitizer";
  const std::string file = "xof 0303txt 0032\nMesh { 3000000;" + Repeat(" 0;0;0;,", 3000000) + "; 1; 3; 0,1,2;; }\n";
  XMesh mesh;
  std::string reason;
  MemoryBudget generous;  // 1 GiB: more than the capped process can give
  ScopedAddressSpaceLimit limit(file.size() + (uint64_t(96) << 20));
  ASSERT_TRUE(limit.Active());
  EXPECT_FALSE(ReadXMesh(file.data(), file.size(), &generous, &mesh, &reason));
  EXPECT_EQ(reason, "out of memory reading the file");
}

}  // namespace
