// The platform's own sine, cosine and tangent: correctly rounded floats,
// whatever the C library, from the smallest argument to the largest.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/util/float_trig.h"

namespace {

struct TrigCase {
  float x, sin, cos, tan;
};

// Correctly rounded results from 300-bit arithmetic. Among them: a sine the
// C library rounds the wrong way (the value is 2^-47 from a boundary), the
// floats nearest multiples of pi/2 (where reduction loses the most bits), a
// huge argument and the largest float.
constexpr TrigCase kCases[] = {
    {0x1.0a4032p-10f, 0x1.0a402ep-10f, 0x1.ffffeep-1f, 0x1.0a4038p-10f},
    {0x1.921fb6p+0f, 0x1p+0f, -0x1.777a5cp-25f, -0x1.5d1494p+24f},
    {0x1.921fb6p+1f, -0x1.777a5cp-24f, -0x1p+0f, 0x1.777a5cp-24f},
    {-0x1.921fb6p+2f, -0x1.777a5cp-23f, 0x1p+0f, -0x1.777a5cp-23f},
    {0x1.2d97c8p+3f, -0x1.99bc5cp-26f, -0x1p+0f, 0x1.99bc5cp-26f},
    {0x1.e0b4b6p+4f, -0x1.f5e58ep-1f, 0x1.94d83cp-3f, -0x1.3d5eb8p+2f},
    {0x1.6a09e6p+20f, -0x1.a3e05ep-4f, -0x1.fd4d86p-1f, 0x1.a6199ap-4f},
    {0x1.4a5a8ap+62f, -0x1.a58d0ap-4f, -0x1.fd47fep-1f, 0x1.a7cd26p-4f},
    {0x1.fffffep+127f, -0x1.0b3366p-1f, 0x1.b4bf2cp-1f, -0x1.393d94p-1f},
    {-0x1.5p-126f, -0x1.5p-126f, 0x1p+0f, -0x1.5p-126f},
    {0x1p-149f, 0x1p-149f, 0x1p+0f, 0x1p-149f},
};

TEST(FloatTrig, CorrectlyRoundedAtHardArguments) {
  for (const TrigCase& c : kCases) {
    EXPECT_EQ(FloatSin(c.x), c.sin) << std::hexfloat << c.x;
    EXPECT_EQ(FloatCos(c.x), c.cos) << std::hexfloat << c.x;
    EXPECT_EQ(FloatTan(c.x), c.tan) << std::hexfloat << c.x;
  }
}

TEST(FloatTrig, ZeroKeepsItsSignAndNonFiniteGivesNaN) {
  EXPECT_TRUE(std::signbit(FloatSin(-0.0f)));
  EXPECT_EQ(FloatCos(-0.0f), 1.0f);
  for (float x : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                  std::numeric_limits<float>::quiet_NaN()}) {
    EXPECT_TRUE(std::isnan(FloatSin(x)));
    EXPECT_TRUE(std::isnan(FloatCos(x)));
    EXPECT_TRUE(std::isnan(FloatTan(x)));
  }
}

// Every 4099th float of either sign against the 64-bit-mantissa functions,
// whose rounding to float is off only within 2^-40 of a boundary.
TEST(FloatTrig, MatchesExtendedPrecisionAcrossTheRange) {
  int checked = 0, wrong = 0;
  for (uint32_t bits = 0; bits < 0x7F800000u; bits += 4099) {
    for (uint32_t sign : {0u, 0x80000000u}) {
      float x;
      const uint32_t b = bits | sign;
      std::memcpy(&x, &b, sizeof x);
      const long double e = x;
      wrong += FloatSin(x) != float(sinl(e)) || FloatCos(x) != float(cosl(e)) || FloatTan(x) != float(tanl(e));
      ++checked;
    }
  }
  EXPECT_EQ(wrong, 0) << "of " << checked;
}

}  // namespace
