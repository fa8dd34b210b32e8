// The one choice of SIMD variant for the platform (internal).
//
// Hot loops are written once over vector types (GCC and Clang vector
// extensions) and built twice: in an ordinary file for the baseline
// processor, and in a file that CMake's mc_wide_sources() builds for AVX2.
// That file's code runs only where WideLanesAvailable() says so:
//
//   if (WideLanesAvailable()) return RasteriseWide(...);   // the AVX2 file
//   ... the baseline loop ...
//
// Builds without the wide files (other processors, MC_WIDE_LANES off) give
// false here. The wide variants must give the same bits as the baseline.
#pragma once

// True where the wide files are built in and the processor runs AVX2.
// Defined in a baseline file: the check itself never runs AVX2 code.
bool WideLanesAvailable();

// True where the processor fetches a line ahead for writing (x86's
// PREFETCHW), so that a thread's stores into memory another thread last
// read do not wait for the line, one store at a time.
bool WritePrefetchAvailable();
