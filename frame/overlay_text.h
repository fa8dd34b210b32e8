// The texts of the overlay lines, formatted into caller-owned buffers so that
// drawing them allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>

// "60fps": the count in decimal, no leading blank.
void FormatFramesPerSecond(char* out, size_t size, int16_t framesPerSecond);
// "Tween Value: 0.50": at least one digit before the point, exactly two after.
void FormatTweenValue(char* out, size_t size, float tweenValue);
// "Vertices In Model: 1234".
void FormatVertexCount(char* out, size_t size, uint32_t vertices);
// "Paused", else "Speed: 0.25x" (the shortest exact decimal), else "" at speed 1.
void FormatPlayback(char* out, size_t size, bool paused, double speed);
