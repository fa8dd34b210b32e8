#include "platform/util/float_trig.h"

#include <cstdint>
#include <cstring>

namespace {

// 2/pi in binary, 256 bits from the point: enough for the largest float,
// whose reduction needs bits 102 to 198.
constexpr uint32_t kTwoOverPi[] = {0xA2F9836E, 0x4E441529, 0xFC2757D1, 0xF534DDC0,
                                   0xDB629599, 0x3C439041, 0xFE5163AB, 0xDEBBC561};
constexpr double kHalfPi = 1.5707963267948966;  // the nearest double
constexpr double kQuarterPi = 0.78539816339744828;

using Wide = unsigned __int128;

// x = quadrant * pi/2 + r with |r| <= pi/4 (a little more on the boundary).
struct Reduced {
  int quadrant;
  double r;
};

// 96 bits of 2/pi starting at bit `start` (0 is the first bit after the point).
Wide TwoOverPiBits(int start) {
  const int word = start / 32, shift = start % 32;
  Wide bits = 0;
  for (int i = 0; i < 4; ++i) bits = (bits << 32) | kTwoOverPi[word + i];
  if (shift) bits = (bits << shift) | (kTwoOverPi[word + 4] >> (32 - shift));
  return bits >> 32;
}

// For |x| > pi/4, finite: x * 2/pi as a fixed-point product, exact apart
// from the bits of 2/pi beyond the 96 taken, which weigh under 2^-70.
Reduced ReduceLarge(uint32_t magnitudeBits) {
  const int exponent = int(magnitudeBits >> 23) - 150;  // |x| = mantissa * 2^exponent
  const uint64_t mantissa = (magnitudeBits & 0x7FFFFFu) | 0x800000u;
  // Bits of 2/pi before `start` add whole multiples of four quadrants.
  const int start = exponent > 2 ? exponent - 2 : 0;
  const Wide product = TwoOverPiBits(start) * mantissa;  // under 2^120
  const int point = start + 96 - exponent;               // 94 to 120 fraction bits
  int quadrant = int(product >> point) & 3;
  const Wide one = Wide(1) << point;
  __int128 fraction = __int128(product & (one - 1));
  if (fraction >= __int128(one >> 1)) {  // round to the nearest quadrant
    fraction -= __int128(one);
    quadrant = (quadrant + 1) & 3;
  }
  // Powers of two scale exactly.
  double scale = 1.0;
  for (int i = 0; i < point; ++i) scale *= 0.5;
  return {quadrant, double(fraction) * scale * kHalfPi};
}

// Taylor series in r^2 to the first omitted term under 2^-60 of the result,
// for |r| <= pi/4; Horner's rule from the smallest term.
double Series(double z, const double* coefficients, int count) {
  double p = coefficients[count - 1];
  for (int i = count - 2; i >= 0; --i) p = p * z + coefficients[i];
  return p;
}

constexpr double kSinTerms[] = {-1.0 / 6,        1.0 / 120,        -1.0 / 5040,          1.0 / 362880,
                                -1.0 / 39916800, 1.0 / 6227020800, -1.0 / 1307674368000, 1.0 / 355687428096000};
constexpr double kCosTerms[] = {-1.0 / 2,
                                1.0 / 24,
                                -1.0 / 720,
                                1.0 / 40320,
                                -1.0 / 3628800,
                                1.0 / 479001600,
                                -1.0 / 87178291200,
                                1.0 / 20922789888000,
                                -1.0 / 6402373705728000};

double SinNear(double r) { return r + r * (r * r) * Series(r * r, kSinTerms, 8); }
double CosNear(double r) { return 1.0 + (r * r) * Series(r * r, kCosTerms, 9); }

// Sine and cosine of a finite or non-finite float, in double.
struct SinCos {
  double s, c;
};

SinCos Evaluate(float x) {
  uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  const uint32_t magnitude = bits & 0x7FFFFFFFu;
  if (magnitude >= 0x7F800000u) {  // infinity or NaN: NaN
    const double nan = double(x) - double(x);
    return {nan, nan};
  }
  if (magnitude == 0) return {double(x), 1.0};  // the series would lose the sign of -0
  const double d = x;
  Reduced red{0, d};
  if (d > kQuarterPi || d < -kQuarterPi) {
    red = ReduceLarge(magnitude);
    if (bits >> 31) red = {(4 - red.quadrant) & 3, -red.r};
  }
  const double s = SinNear(red.r), c = CosNear(red.r);
  switch (red.quadrant) {
    case 0: return {s, c};
    case 1: return {c, -s};
    case 2: return {-s, -c};
    default: return {-c, s};
  }
}

}  // namespace

float FloatSin(float x) { return float(Evaluate(x).s); }
float FloatCos(float x) { return float(Evaluate(x).c); }
float FloatTan(float x) {
  const SinCos v = Evaluate(x);
  return float(v.s / v.c);
}
