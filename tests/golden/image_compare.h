// Reading, writing and comparing 0x00RRGGBB frames for the picture tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Frame {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, top row first
};

bool ReadPng(const std::string& path, Frame* out, std::string* error);
bool WritePngFile(const std::string& path, const Frame& frame, std::string* error);

struct Difference {
  long differing = 0;   // pixels with a channel off by more than the threshold
  int largest = 0;      // largest channel difference seen
  Frame image;          // black where equal, amplified difference elsewhere
};
Difference Compare(const Frame& actual, const Frame& expected, int threshold);
