// The rest of what the operating system gives the programs: a modal message
// box, the executable's directory, and writing frames as PNG files (or
// their checksum).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

constexpr uint32_t MB_OK = 0x00;
constexpr uint32_t MB_ICONSTOP = 0x10;

// Modal; returns once the user dismisses it. Returns false when no box could
// be shown, with the reason in `error` when it is given.
bool ShowMessageBox(const char* title, const char* text, uint32_t style, std::string* error = nullptr);

// The directory holding the running executable, without a trailing separator.
std::string ExecutableDirectory();
constexpr char PathSeparator = '/';

// Writes 0x00RRGGBB pixels as an 8-bit RGB PNG. False with `error` set on failure.
bool WritePng(const char* path, const uint32_t* pixels, int width, int height, std::string* error);

// The PNG of 0xAARRGGBB pixels into `out`: 8-bit RGBA with `alpha`, else RGB.
// Not in the browser build (false there).
bool EncodePng(const uint32_t* pixels, int width, int height, bool alpha, std::vector<uint8_t>* out,
               std::string* error);

// The CRC-32 (as zlib computes it) of the 8-bit RGB bytes of 0x00RRGGBB
// pixels, row by row from the top: the bytes WritePng writes. Frames from
// different builds are compared by it.
uint32_t RgbCrc32(const uint32_t* pixels, int width, int height);

}  // namespace host
