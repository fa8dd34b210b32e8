// The overlay font and text: face lookup, font creation failures, metrics,
// colour and blending, clipping, line breaks, and a draw path that allocates
// nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/util/d3dx8.h"
#include "tests/support/allocation_counter.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
// In 5-6-5 bits this is 2, 4, 2. The tests count a pixel as ink when it differs from this value.
constexpr uint16_t kBackground = 0x1082;  // dark grey, so blending is visible both ways
constexpr const char* kTween = "Tween Value: 0.50";

// Gives the 12-point face the fixture draws with. hFont() can be null when no font is found, so
// callers assert on it before dereferencing.
Ref<IFont> OverlayFace() {
  Ref<StdFont> font = MakeRef<StdFont>();
  font->Name = "Verdana";
  font->Size = 12;
  return font->QueryIFont();
}

// The D3DX object, device and font are made once for the suite and shared. Each test starts inside
// an open scene on a background-coloured buffer, so tests may draw at once and must leave the
// scene open for TearDown.
class TextTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    d3dx_ = new Ref<D3DX8>(CreateD3DX8());
    device_ = new Ref<Direct3DDevice8>(CreateOffscreenDevice(kWidth, kHeight, true));
    // A failed assertion returns from here at once, leaving the later pointers null; deleting a
    // null pointer in TearDownTestSuite does nothing.
    ASSERT_TRUE(*device_);
    Ref<IFont> face = OverlayFace();
    ASSERT_TRUE(face->hFont());
    font_ = new Ref<D3DXFont>();
    ASSERT_EQ((*d3dx_)->CreateFont(device_->get(), face->hFont(), font_), D3D_OK) << (*d3dx_)->LastError();
  }
  static void TearDownTestSuite() {
    // Released in the reverse order of creation: the font was made for the device, by the D3DX
    // object.
    delete font_;
    delete device_;
    delete d3dx_;
  }
  void SetUp() override {
    ASSERT_EQ(device()->BeginScene(), D3D_OK);
    Fill(kBackground);
  }
  void TearDown() override { device()->EndScene(); }

  static D3DX8* d3dx() { return d3dx_->get(); }
  static Direct3DDevice8* device() { return device_->get(); }
  static D3DXFont* font() { return font_->get(); }

  // Writes straight into the back buffer's memory. The pitch counts 16-bit pixels, not bytes, and
  // may differ from the width, so rows are addressed through it.
  void Fill(uint16_t value) {
    const BackBufferView view = device()->BackBuffer();
    for (int y = 0; y < view.height; ++y)
      for (int x = 0; x < view.width; ++x) view.pixels[y * view.pitch + x] = value;
  }
  uint16_t Pixel(int x, int y) {
    const BackBufferView view = device()->BackBuffer();
    return view.pixels[y * view.pitch + x];
  }
  // Packs the rows without the pitch, so pixel (x, y) is at y * kWidth + x in the result, whatever
  // the device's row length.
  std::vector<uint16_t> Snapshot() {
    std::vector<uint16_t> out;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) out.push_back(Pixel(x, y));
    return out;
  }
  // Takes the rectangle by value so that tests can write it inline, while DrawText gets the
  // pointer it wants.
  HRESULT Draw(const char* text, RECT rect, D3DCOLOR color = 0xFFFFCC00) {
    return d3dx()->DrawText(font(), color, text, &rect, DT_TOP | DT_LEFT);
  }
  // Draws on a fresh background and returns the whole buffer.
  std::vector<uint16_t> Render(const char* text, RECT rect) {
    Fill(kBackground);
    EXPECT_EQ(Draw(text, rect), D3D_OK);
    return Snapshot();
  }

  static Ref<D3DX8>* d3dx_;
  static Ref<Direct3DDevice8>* device_;
  static Ref<D3DXFont>* font_;
};
Ref<D3DX8>* TextTest::d3dx_;
Ref<Direct3DDevice8>* TextTest::device_;
Ref<D3DXFont>* TextTest::font_;

// ---------------------------------------------------------------------------
// Faces and fonts

TEST(FontLookup, PointsBecomePixelsAt96Dpi) {
  // A point is 1/72 inch, so pixels are points * 96 / 72, rounded: 8.25 gives exactly 11, and 10
  // gives 13.33, which becomes 13.
  const struct {
    float points;
    int pixels;
  } cases[] = {{12, 16}, {8.25f, 11}, {9, 12}, {10, 13}, {24, 32}};
  for (const auto& c : cases) {
    Ref<StdFont> font = MakeRef<StdFont>();
    font->Name = "Verdana";
    font->Size = c.points;
    Ref<IFont> view = font->QueryIFont();
    ASSERT_TRUE(view->hFont()) << c.points;
    EXPECT_EQ(view->hFont()->pixelHeight, c.pixels) << c.points << " pt";
  }
}

TEST(FontLookup, MissingFaceIsSubstitutedWithARealFile) {
  Ref<StdFont> font = MakeRef<StdFont>();
  font->Name = "No Such Face 7Q";
  font->Size = 12;
  Ref<IFont> view = font->QueryIFont();
  ASSERT_TRUE(view->hFont());
  EXPECT_TRUE(std::filesystem::is_regular_file(view->hFont()->file)) << view->hFont()->file;
  EXPECT_FALSE(view->hFont()->family.empty());
}

// Points fontconfig at a configuration that lists no font directories for the length of one
// lookup, then puts the environment back.
TEST(FontLookup, NoFontsAtAllGivesANullHandle) {
  const std::filesystem::path conf = std::filesystem::temp_directory_path() / "text_test_no_fonts.conf";
  std::FILE* f = std::fopen(conf.c_str(), "w");
  ASSERT_TRUE(f);
  std::fputs("<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n", f);
  std::fclose(f);
  const char* before = std::getenv("FONTCONFIG_FILE");
  // Copied because a later setenv may invalidate the pointer getenv returned.
  const std::string saved = before ? before : "";
  setenv("FONTCONFIG_FILE", conf.c_str(), 1);
  Ref<StdFont> font = MakeRef<StdFont>();
  font->Name = "Verdana";
  font->Size = 12;
  Ref<IFont> view = font->QueryIFont();
  // Restored before the expectation, so the other tests find their fonts again. A variable that
  // was unset is removed rather than set to an empty string.
  if (before) {
    setenv("FONTCONFIG_FILE", saved.c_str(), 1);
  } else {
    unsetenv("FONTCONFIG_FILE");
  }
  std::filesystem::remove(conf);
  // Read after the environment is back, so this also expects QueryIFont to have done the lookup
  // already.
  EXPECT_EQ(view->hFont(), nullptr);
}

TEST(FontCreation, FailsWithAReason) {
  const FontHandle missingFile{"/nonexistent/dir/face.ttf", 0, 16, "Gone"};
  Ref<IFont> face = OverlayFace();
  ASSERT_TRUE(face->hFont());
  // A copy of a working handle with only the size spoiled, so the failure can't come from the
  // file.
  FontHandle noSize = *face->hFont();
  noSize.pixelHeight = 0;
  const struct {
    const char* name;
    HFONT handle;
    const char* reasonMentions;
  } cases[] = {
      {"null handle", nullptr, "handle"},
      {"file not there", &missingFile, "/nonexistent/dir/face.ttf"},
      {"zero size", &noSize, "size"},
  };
  Ref<D3DX8> d3dx = CreateD3DX8();
  Ref<Direct3DDevice8> device = CreateOffscreenDevice(64, 64, true);
  ASSERT_TRUE(device);
  for (const auto& c : cases) {
    // A fresh reference for each case: if it is set afterwards, this very call set it.
    Ref<D3DXFont> font;
    EXPECT_TRUE(FAILED(d3dx->CreateFont(device.get(), c.handle, &font))) << c.name;
    EXPECT_FALSE(font) << c.name;
    EXPECT_NE(d3dx->LastError().find(c.reasonMentions), std::string::npos) << c.name << ": " << d3dx->LastError();
  }
}

TEST_F(TextTest, MetricsOfA12PointFace) {
  EXPECT_GE(font()->lineHeight, 18);
  EXPECT_LE(font()->lineHeight, 20);
  EXPECT_GE(font()->ascender, 12);
  EXPECT_LE(font()->ascender, 16);
  // A capital is about three quarters of the 16-pixel em: a 12-pixel em would give 9.
  const D3DXFont::Glyph* h = font()->Find('H');
  ASSERT_TRUE(h);
  EXPECT_GE(h->height, 11);
  EXPECT_LE(h->height, 13);
  EXPECT_GT(h->advance, 0);
  // A space needs an advance but no mask, so it is enough that one of the two dimensions is zero.
  EXPECT_EQ(font()->Find(' ')->width * font()->Find(' ')->height, 0);
}

// ---------------------------------------------------------------------------
// Colour

TEST_F(TextTest, FullyCoveredPixelBlendsToNearest565) {
  // Find a pixel of 'I' that the glyph covers completely.
  const D3DXFont::Glyph& glyph = *font()->Find('I');
  int col = -1, row = -1;
  // Coverage holds one byte per pixel, row after row with no padding, so index i splits into
  // column i % width and row i / width. The loop ends at the first hit because `col` is then no
  // longer negative.
  for (int i = 0; i < glyph.width * glyph.height && col < 0; ++i)
    if (font()->coverage[glyph.offset + i] == 255) col = i % glyph.width, row = i / glyph.width;
  ASSERT_GE(col, 0) << "no fully covered pixel in 'I'";
  const RECT rect{20, 30, 120, 60};
  // The baseline lies `ascender` below the rectangle's top, and `glyph.top` is how far the mask's
  // first row rises above it. With an ascender of 16 and a top of 12, row 0 would land at 30 + 16
  // - 12 = 34.
  const int x = rect.Left + glyph.left + col, y = rect.Top + font()->ascender - glyph.top + row;

  // Channels are blended at 8 bits and rounded to the nearest 5- or 6-bit step. 128 becomes
  // 128*31/255 = 15.6, so 16, and 128*63/255 = 31.6, so 32, which makes 0x8410. Truncating would
  // give 15 and 31.
  const struct {
    D3DCOLOR color;
    uint16_t background, expected;
  } cases[] = {
      {0xFFFFCC00, 0x0000, 0xFE40},  // the overlay colour: 31, (204*63+127)/255 = 50, 0
      {0xFFFFCC00, 0xFFFF, 0xFE40},  // opaque ink hides what is below
      {0x00FFCC00, 0x1234, 0x1234},  // transparent ink changes nothing
      {0x80FFFFFF, 0x0000, 0x8410},  // half white over black: 128 per channel
      {0x80000000, 0xFFFF, 0x7BEF},  // half black over white: 127 per channel
      {0x80000000, 0x0841, 0x0020},  // 1/2/1 widens to 8/8/8, halves to 4: only green keeps a step
      {0x01000000, 0xFFFF, 0xFFFF},  // 31 widens to 255, not 248, so white survives faint ink
  };
  for (const auto& c : cases) {
    Fill(c.background);
    ASSERT_EQ(Draw("I", rect, c.color), D3D_OK);
    EXPECT_EQ(Pixel(x, y), c.expected) << std::hex << "colour " << c.color << " over " << c.background;
  }
}

// ---------------------------------------------------------------------------
// Clipping: inside the clip rectangle the text looks as if unclipped, outside
// it nothing changes.

TEST_F(TextTest, ClippedToTheRectangleAndTheBuffer) {
  // The inverted rectangle and those beyond the buffer hold no visible pixel, so any ink at all
  // counts as wrong there. In the last case, moving on by more than 10 from the corner overflows a
  // signed 32-bit coordinate.
  const struct {
    const char* name;
    const char* text;
    RECT rect;
    bool inkInside;
  } cases[] = {
      {"fits", kTween, {5, 5, 300, 40}, true},
      {"narrower than the text", kTween, {0, 21, 40, 41}, true},
      {"shorter than a line", kTween, {0, 0, 200, 8}, true},
      {"off the left and top", kTween, {-30, -7, 60, 12}, true},
      {"off the right and bottom", "Tween", {600, 470, 700, 500}, true},
      {"inverted", kTween, {100, 100, 50, 50}, false},
      {"beyond the buffer", kTween, {700, 0, 800, 20}, false},
      {"far beyond the buffer", kTween, {INT32_MAX - 10, INT32_MAX - 10, INT32_MAX, INT32_MAX}, false},
  };
  for (const auto& c : cases) {
    // The reference keeps the same top left corner, hence the same layout, and opens the other two
    // sides, so only the buffer's edges still cut it.
    const RECT big{c.rect.Left, c.rect.Top, INT32_MAX, INT32_MAX};
    const std::vector<uint16_t> unclipped = Render(c.text, big);
    const std::vector<uint16_t> clipped = Render(c.text, c.rect);
    int inkInside = 0, wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const size_t i = size_t(y) * kWidth + x;
        const bool inside = x >= c.rect.Left && x < c.rect.Right && y >= c.rect.Top && y < c.rect.Bottom;
        if (inside) {
          inkInside += clipped[i] != kBackground;
          wrong += clipped[i] != unclipped[i];
        } else {
          wrong += clipped[i] != kBackground;
        }
      }
    }
    EXPECT_EQ(wrong, 0) << c.name;
    // Without this, a case would also pass if both renders came out blank.
    EXPECT_EQ(inkInside > 0, c.inkInside) << c.name;
  }
}

// Backs up the "narrower than the text" case above, with the same origin and rows: had the text
// ended before column 40, that case would pass without any cutting.
TEST_F(TextTest, NarrowRectangleCutsTheText) {
  const std::vector<uint16_t> wide = Render(kTween, {0, 21, 300, 41});
  int inkRightOf40 = 0;
  for (int y = 21; y < 41; ++y)
    for (int x = 40; x < 300; ++x) inkRightOf40 += wide[size_t(y) * kWidth + x] != kBackground;
  EXPECT_GT(inkRightOf40, 0) << "the text must reach past the narrow rectangle for the clip case to mean anything";
}

// ---------------------------------------------------------------------------
// Layout

TEST_F(TextTest, NewlineStartsALineBelowAtTheLeftEdge) {
  const std::vector<uint16_t> together = Render("Ab\ncD", {10, 10, 300, 200});
  // Filled once and then drawn twice with Draw, since Render would wipe the first line before the
  // second.
  Fill(kBackground);
  ASSERT_EQ(Draw("Ab", {10, 10, 300, 200}), D3D_OK);
  ASSERT_EQ(Draw("cD", {10, 10 + font()->lineHeight, 300, 200}), D3D_OK);
  EXPECT_EQ(Snapshot(), together);
}

TEST_F(TextTest, FirstLineHangsFromTheRectangleTop) {
  const std::vector<uint16_t> pixels = Render("H", {10, 50, 300, 200});
  // These starting values mean "no ink yet": if nothing is drawn, `bottom` stays -1 and the
  // baseline check fails. With an ascender of 15 the last inked row would be 50 + 15 - 1 = 64.
  int top = kHeight, bottom = -1;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (pixels[size_t(y) * kWidth + x] != kBackground) top = std::min(top, y), bottom = std::max(bottom, y);
  // The capital stands on the baseline, `ascender` below the top.
  EXPECT_EQ(bottom, 50 + font()->ascender - 1);
  EXPECT_GE(top, 50);
}

TEST_F(TextTest, BytesOutsidePrintableAsciiDrawNothing) {
  // Where char is signed, \x80 and \xff are negative, so a glyph lookup must reject them before
  // using them as an index.
  EXPECT_EQ(Render("\x01\x7f\x80\xff\t\r", {0, 0, 640, 480}), std::vector<uint16_t>(kWidth * kHeight, kBackground));
  // Skipped bytes must not move the pen either, or B would shift. The literal is split because
  // \x01B would be read as the single escape 0x1B.
  EXPECT_EQ(Render("A\xff\x01"
                   "B",
                   {0, 0, 640, 480}),
            Render("AB", {0, 0, 640, 480}));
}

// ---------------------------------------------------------------------------
// Calls

TEST_F(TextTest, DrawingAllocatesNothing) {
  RECT fps{0, 0, 75, 20}, tween{0, 21, 200, 41};
  // Taken just before the loop, so the difference covers the DrawText calls alone, the first frame
  // included.
  const long before = AllocationCount();
  for (int frame = 0; frame < 3; ++frame) {
    d3dx()->DrawText(font(), 0xFFFFCC00, "60fps", &fps, 0);
    d3dx()->DrawText(font(), 0xFFFFCC00, kTween, &tween, 0);
  }
  EXPECT_EQ(AllocationCount() - before, 0);
}

TEST_F(TextTest, BadArgumentsFail) {
  RECT rect{0, 0, 100, 20};
  EXPECT_TRUE(FAILED(d3dx()->DrawText(nullptr, 0xFFFFFFFF, "x", &rect, 0)));
  EXPECT_FALSE(d3dx()->LastError().empty());
  EXPECT_TRUE(FAILED(d3dx()->DrawText(font(), 0xFFFFFFFF, nullptr, &rect, 0)));
  EXPECT_TRUE(FAILED(d3dx()->DrawText(font(), 0xFFFFFFFF, "x", nullptr, 0)));
  // The same call with nothing missing succeeds and clears the error the failed calls left.
  EXPECT_EQ(d3dx()->DrawText(font(), 0xFFFFFFFF, "x", &rect, 0), D3D_OK);
  EXPECT_TRUE(d3dx()->LastError().empty());
}

TEST_F(TextTest, FailsOutsideAScene) {
  // Closes the scene that SetUp opened.
  device()->EndScene();
  const bool inScene = device()->InScene();
  if (!inScene) {
    EXPECT_TRUE(FAILED(Draw("x", {0, 0, 100, 20})));
  }
  // Reopened before the skip, which returns from the test, so that TearDown's EndScene has a scene
  // to close.
  device()->BeginScene();
  if (inScene) GTEST_SKIP() << "this device reports an open scene at all times";
}

}  // namespace
