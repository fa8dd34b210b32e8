// Text numbers read in place: the plain-decimal shortcut gives the bits
// std::from_chars gives, and every spelling a number word may take (and the
// words that only look like numbers) reads as it does through the tokens,
// in data the tree skips as well as in values.
#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <random>

#include "platform/util/xfile/x_text_scan.h"
#include "tests/xfile/x_test_util.h"

namespace {

double FromChars(const std::string& word) {
  const char* begin = word.data() + (word[0] == '+' ? 1 : 0);
  double v = 0;
  std::from_chars(begin, word.data() + word.size(), v);
  return v;
}

bool Scan(const std::string& text, double* out, size_t* end) {
  *end = 0;
  return xtext::ScanDecimal(reinterpret_cast<const uint8_t*>(text.data()), text.size(), end, out);
}

TEST(XTextNumbers, PlainDecimalsRoundAsFromChars) {
  std::vector<std::string> words = {"0",
                                    "-0",
                                    "+7",
                                    "178.3974",
                                    "-16.1283",
                                    "0.000001",
                                    "5.",
                                    ".5",
                                    "-.5",
                                    "999999999999999",
                                    "0.1",
                                    "0.3",
                                    "123456.789012345",
                                    "-0.000000"};
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    const int digits = 1 + int(random() % 15), point = int(random() % (digits + 1));
    std::string w = random() % 2 ? "-" : "";
    for (int k = 0; k < digits; ++k) w += char('0' + random() % 10) + std::string(k + 1 == point ? "." : "");
    words.push_back(w);
  }
  for (const std::string& w : words) {
    double v = 0;
    size_t end = 0;
    ASSERT_TRUE(Scan(w + ";", &v, &end)) << w;
    EXPECT_EQ(end, w.size()) << w;
    const double expected = FromChars(w);
    EXPECT_EQ(std::memcmp(&v, &expected, sizeof v), 0) << w << " " << v << " " << expected;
  }
}

TEST(XTextNumbers, OtherSpellingsAreLeftToTheTokens) {
  for (const char* w : {"1e5", "1.5e-3", "1.2.3", "12abc", "1234567890123456", "-", "+-5", "0x10", "1/2"}) {
    double v = 0;
    size_t end = 0;
    EXPECT_FALSE(Scan(w, &v, &end)) << w;
  }
  double v = 0;
  size_t end = 0;
  EXPECT_TRUE(Scan("2.5//comment", &v, &end));
  EXPECT_EQ(end, 3u);
}

std::string Triangle(const std::string& x, const std::string& index, const std::string& tail = "") {
  return "xof 0303txt 0032\nMesh {\n3;\n" + x + ";0;0;,\n1;0;0;,\n0;1;0;;\n1;\n3;" + index + ",1,2;;\n" + tail + "}\n";
}

struct Case {
  const char* x;      // vertex 0's x as written
  const char* index;  // the first corner's index as written
  float value;        // the x read
  uint32_t corner;    // the index read
};

TEST(XTextNumbers, SpellingsReadAsThroughTheTokens) {
  const Case cases[] = {
      {"1e1", "0", 10.0f, 0},         {"+2", "02", 2.0f, 2},
      {"-.5", "2.0", -0.5f, 2},       {"3.", "2e0", 3.0f, 2},
      {"1.5//c\n", "0#c\n", 1.5f, 0}, {"0.12345678901234567", "000000000001", 0.12345678901234567f, 1},
  };
  for (const Case& c : cases) {
    const XReadResult r = ReadX(Triangle(c.x, c.index));
    ASSERT_TRUE(r.ok) << c.x << " " << c.index << ": " << r.reason;
    EXPECT_EQ(VertexFloat(r.mesh, 0, 0), c.value) << c.x;
    EXPECT_EQ(r.mesh.indices[0], c.corner) << c.index;
  }
}

TEST(XTextNumbers, WordsThatAreNotNumbersKeepTheirReasons) {
  const struct {
    std::string file;
    const char* reason;
  } cases[] = {
      {Triangle("12abc", "0"), "line 4: Mesh: bad number '12abc'"},
      {Triangle("-", "0"), "line 4: expected '{' after -"},
      {Triangle("0", "4294967296"), "line 8: Mesh: face 0 index 4294967296 out of range (3 vertices)"},
      {Triangle("0", "3"), "line 8: Mesh: face 0 index 3 out of range (3 vertices)"},
      {Triangle("0", "1x"), "line 8: Mesh: bad number '1x'"},
      // In data the tree skips, a word that is no number opens an object.
      {Triangle("0", "0", "1;2;- 3;\n"), "line 9: expected '{' after -"},
      {Triangle("0", "0", "1;2;.x;\n"), "line 9: expected '{' after .x"},
  };
  for (const auto& c : cases) {
    const XReadResult r = ReadX(c.file);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.reason, c.reason);
  }
}

}  // namespace
