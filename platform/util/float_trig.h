// Sine, cosine and tangent of floats that give the same bits on every
// machine and C library: the argument is reduced with integer arithmetic and
// the result computed in double by our own series, then rounded once to
// float. The results are the correctly rounded values except where the true
// value lies within about 2^-50 of a rounding boundary.
//
//   const float c = FloatCos(angle), s = FloatSin(angle);
//
// The C library's float functions differ in their last bits between
// libraries, which would make the same frame differ between builds.
#pragma once

float FloatSin(float x);
float FloatCos(float x);
float FloatTan(float x);
