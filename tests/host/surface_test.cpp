// The headless window and the 5-6-5 to 32-bit widening every present does.
#include <gtest/gtest.h>

#include <vector>

#include "platform/host/window.h"

namespace {

std::unique_ptr<host::Window> Headless() {
  host::WindowConfig config;
  config.headless = true;
  std::string error = "stale";
  auto window = host::CreateWindow(config, &error);
  EXPECT_TRUE(error.empty());
  return window;
}

struct Widening {
  uint16_t in;
  uint32_t out;
};

TEST(Surface, WidensByBitReplication) {
  const Widening cases[] = {
      {0x0000, 0x000000}, {0xFFFF, 0xFFFFFF}, {0xF800, 0xFF0000}, {0x07E0, 0x00FF00},
      {0x001F, 0x0000FF}, {0x8410, 0x848284}, {0x4208, 0x424142}, {0x0821, 0x080408},
  };
  auto window = Headless();
  for (const Widening& c : cases) {
    window->PresentFrame(&c.in, 1, 1, 1);
    ASSERT_EQ(window->SurfaceWidth(), 1);
    EXPECT_EQ(window->Surface()[0], c.out) << std::hex << "0x" << c.in;
  }
}

// Reducing a widened colour with the device's rounding gives the 5-6-5 value
// back, so a captured frame says exactly what the back buffer held.
TEST(Surface, WideningSurvivesTheRoundTrip) {
  std::vector<uint16_t> all(65536);
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint16_t>(i);
  auto window = Headless();
  window->PresentFrame(all.data(), 256, 256, 256);
  for (size_t i = 0; i < all.size(); ++i) {
    const uint32_t c = window->Surface()[i];
    const uint32_t r5 = ((c >> 16 & 0xFF) * 31 + 127) / 255;
    const uint32_t g6 = ((c >> 8 & 0xFF) * 63 + 127) / 255;
    const uint32_t b5 = ((c & 0xFF) * 31 + 127) / 255;
    ASSERT_EQ(r5 << 11 | g6 << 5 | b5, i);
    // Bit replication exactly, on the vector path every row of 256 takes.
    const uint32_t r8 = (i >> 11) << 3 | (i >> 13), g8 = (i >> 5 & 0x3F) << 2 | (i >> 9 & 0x3);
    ASSERT_EQ(c, r8 << 16 | g8 << 8 | ((i & 0x1F) << 3 | (i >> 2 & 0x7)));
  }
}

TEST(Surface, SkipsThePaddingOfEachRow) {
  constexpr uint16_t X = 0xFFFF;  // padding: must never show
  const uint16_t frame[] = {0xF800, 0x07E0, 0x001F, X, 0x001F, 0x07E0, 0xF800, X};
  auto window = Headless();
  window->PresentFrame(frame, 3, 2, 4);
  ASSERT_EQ(window->SurfaceWidth(), 3);
  ASSERT_EQ(window->SurfaceHeight(), 2);
  const std::vector<uint32_t> got(window->Surface(), window->Surface() + 6);
  EXPECT_EQ(got, (std::vector<uint32_t>{0xFF0000, 0x00FF00, 0x0000FF, 0x0000FF, 0x00FF00, 0xFF0000}));
}

// 32-bit frames are copied as they are, the alpha byte cleared and the
// row padding skipped: the surface (and so the PNG writer) sees the colour.
TEST(Surface, ThirtyTwoBitFramesAreCopiedWithoutTheirAlpha) {
  constexpr uint32_t X = 0xDEADBEEF;  // padding
  const uint32_t frame[] = {0xFF102030, 0x00405060, X, 0x80FFFFFF, 0x7F000000, X};
  auto window = Headless();
  window->PresentFrame32(frame, 2, 2, 3);
  ASSERT_EQ(window->SurfaceWidth(), 2);
  ASSERT_EQ(window->SurfaceHeight(), 2);
  const std::vector<uint32_t> got(window->Surface(), window->Surface() + 4);
  EXPECT_EQ(got, (std::vector<uint32_t>{0x102030, 0x405060, 0xFFFFFF, 0x000000}));
  window->PresentFrame32(nullptr, 2, 2, 2);  // unreadable: the last frame stays
  EXPECT_EQ(window->Surface()[0], 0x102030u);
}

TEST(Surface, KeepsItsStorageWhileTheSizeHolds) {
  std::vector<uint16_t> frame(640 * 480, 0x07E0);
  auto window = Headless();
  window->PresentFrame(frame.data(), 640, 480, 640);
  const uint32_t* first = window->Surface();
  frame.assign(frame.size(), 0x001F);
  window->PresentFrame(frame.data(), 640, 480, 640);
  EXPECT_EQ(window->Surface(), first);
  EXPECT_EQ(window->Surface()[640 * 480 - 1], 0x0000FFu);

  window->PresentFrame(frame.data(), 320, 200, 640);
  EXPECT_EQ(window->SurfaceWidth(), 320);
  EXPECT_EQ(window->SurfaceHeight(), 200);
  EXPECT_EQ(window->Surface()[320 * 200 - 1], 0x0000FFu);
}

TEST(Surface, UnreadableFramesLeaveTheLastOne) {
  const uint16_t red[4] = {0xF800, 0xF800, 0xF800, 0xF800};
  const uint16_t blue[4] = {0x001F, 0x001F, 0x001F, 0x001F};
  struct Bad {
    const char* name;
    const uint16_t* pixels;
    int width, height, pitch;
  };
  const Bad cases[] = {
      {"no pixels", nullptr, 2, 2, 2}, {"no width", blue, 0, 2, 2},         {"negative height", blue, 2, -1, 2},
      {"short rows", blue, 2, 2, 1},   {"huge", blue, 1 << 20, 1, 1 << 20},
  };
  auto window = Headless();
  window->PresentFrame(red, 2, 2, 2);
  for (const Bad& c : cases) {
    window->PresentFrame(c.pixels, c.width, c.height, c.pitch);
    ASSERT_EQ(window->SurfaceWidth(), 2) << c.name;
    ASSERT_EQ(window->SurfaceHeight(), 2) << c.name;
    EXPECT_EQ(window->Surface()[3], 0xFF0000u) << c.name;
  }
}

TEST(HeadlessWindow, HasNoEventsAndIgnoresShowAndClose) {
  auto window = Headless();
  ASSERT_TRUE(window);
  EXPECT_EQ(window->SurfaceWidth(), 0);
  window->Show();
  host::InputEvent event;
  EXPECT_FALSE(window->NextEvent(&event));
  const uint16_t pixel = 0x07E0;
  window->PresentFrame(&pixel, 1, 1, 1);
  window->Close();
  EXPECT_FALSE(window->NextEvent(&event));
  EXPECT_EQ(window->Surface()[0], 0x00FF00u);
  EXPECT_EQ(static_cast<PresentTarget*>(window.get()), window->Handle());
}

// A frame handed over in parts (as the device's threads do for large
// frames) widens to the same surface as the whole frame; parts outside the
// surface BeginFrame sized are ignored.
TEST(Surface, PartsGiveTheWholeFrame) {
  constexpr int kW = 37, kH = 23, kPitch = 40;
  std::vector<uint16_t> frame(kPitch * kH);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint16_t>(i * 2654435761u >> 7);
  auto whole = Headless(), parts = Headless();
  whole->PresentFrame(frame.data(), kW, kH, kPitch);
  ASSERT_TRUE(parts->BeginFrame(kW, kH));
  for (int first : {20, 0, 7}) {
    const int count = first == 20 ? 3 : first == 0 ? 7 : 13;
    parts->PresentRows(frame.data() + first * kPitch, kW, first, count, kPitch);
  }
  parts->PresentRows(frame.data(), kW, 20, 4, kPitch);     // past the last row
  parts->PresentRows(frame.data(), kW, -1, 2, kPitch);     // before the first
  parts->PresentRows(frame.data(), kW + 1, 0, 2, kPitch);  // another width
  parts->EndFrame();
  const std::vector<uint32_t> a(whole->Surface(), whole->Surface() + kW * kH);
  const std::vector<uint32_t> b(parts->Surface(), parts->Surface() + kW * kH);
  EXPECT_EQ(a, b);
  EXPECT_FALSE(parts->BeginFrame(0, kH));
  EXPECT_FALSE(parts->BeginFrame(kW, 20000));
}

}  // namespace
