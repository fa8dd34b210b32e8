// The device object: creation and its checks, Clear, scenes, Present,
// buffers, state calls, back-buffer sizes, tiles, repeatability, and draws
// that allocate nothing once warmed up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "platform/device/raster.h"
#include "tests/device/device_fixture.h"
#include "tests/support/allocation_counter.h"

namespace {

// Drives the device through its public calls and checks return codes, pixels and 16-bit depth
// values against figures worked out by hand. Apart from the creation and raster tests, a test
// usually builds a DeviceFixture, clears or draws through it, then reads the back buffer or the
// frame its recording window got from Present. Tests share no device, so each starts from fresh
// state. Order matters inside a test: asking for DepthBuffer() changes how later depth clears are
// carried out, and drawing needs an open scene. Refusal tests also check that the refused call
// left nothing behind.
constexpr D3DCOLOR kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kWhite = 0xFFFFFFFF;
// A valid matrix for the refused SetTransform call, so that the transform state is the only wrong
// argument there.
constexpr D3DMATRIX kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// --- Creation ----------------------------------------------------------------

TEST(Direct3D, CheckDeviceFormatOffersTheDepthFormatsBesideEachBackBufferFormat) {
  Ref<Direct3D8> d3d = CreateDirectX8()->Direct3DCreate();
  // Fixes adapter 0, the HAL type and the surface resource, so the checks below differ only in
  // back-buffer format, usage and tested format.
  auto check = [&](DWORD adapter, DWORD usage, DWORD format) {
    return d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, adapter, usage, D3DRTYPE_SURFACE, format);
  };
  // Depth and colour sizes need not match: all nine pairs are accepted, including D32 beside the
  // 16-bit R5G6B5.
  for (DWORD adapter : {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8})
    for (DWORD depth : {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D32})
      EXPECT_EQ(check(adapter, D3DUSAGE_DEPTHSTENCIL, depth), D3D_OK) << adapter << " " << depth;
  // From here on each query differs from an accepted one in a single argument: the back-buffer
  // format, the depth format, the missing usage flag, and last a colour format offered as depth.
  EXPECT_EQ(check(D3DFMT_X1R5G5B5, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D16), D3DERR_NOTAVAILABLE);
  EXPECT_EQ(check(D3DFMT_R5G6B5, D3DUSAGE_DEPTHSTENCIL, 75 /* D24S8 */), D3DERR_NOTAVAILABLE);
  EXPECT_EQ(check(D3DFMT_R5G6B5, 0, D3DFMT_D16), D3DERR_NOTAVAILABLE);
  EXPECT_EQ(check(D3DFMT_R5G6B5, D3DUSAGE_DEPTHSTENCIL, D3DFMT_A8R8G8B8), D3DERR_NOTAVAILABLE);
}

// One creation attempt and its expected result. The name becomes part of the test's name, so it
// must be unique and hold only letters, digits and underscores.
struct CreateCase {
  const char* name;
  UINT width, height;
  DWORD format, depthFormat;
  HRESULT expected;
};

class CreateDevice : public ::testing::TestWithParam<CreateCase> {};

TEST_P(CreateDevice, ChecksItsParameters) {
  const CreateCase& c = GetParam();
  D3DPRESENT_PARAMETERS p = TestParameters(c.width, c.height, true);
  p.BackBufferFormat = c.format;
  p.AutoDepthStencilFormat = c.depthFormat;
  Ref<Direct3DDevice8> device;
  EXPECT_EQ(CreateDirectX8()->Direct3DCreate()->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &p, &device), c.expected);
  // The out pointer must agree with the return code: set on success, still empty after a refusal.
  EXPECT_EQ(bool(device), c.expected == D3D_OK);
}

// The size limits are inclusive: 1 and 8192 are accepted, 0 and 8193 refused. The refused formats
// are each paired with an otherwise usual set of parameters, so only the format can be the cause.
INSTANTIATE_TEST_SUITE_P(
    Parameters, CreateDevice,
    ::testing::Values(CreateCase{"Usual", 640, 480, D3DFMT_R5G6B5, D3DFMT_D16, D3D_OK},
                      CreateCase{"OnePixel", 1, 1, D3DFMT_R5G6B5, D3DFMT_D16, D3D_OK},
                      CreateCase{"Largest", 8192, 16, D3DFMT_R5G6B5, D3DFMT_D16, D3D_OK},
                      CreateCase{"ZeroWidth", 0, 480, D3DFMT_R5G6B5, D3DFMT_D16, D3DERR_INVALIDCALL},
                      CreateCase{"TooTall", 640, 8193, D3DFMT_R5G6B5, D3DFMT_D16, D3DERR_INVALIDCALL},
                      CreateCase{"X8R8G8B8WithD24X8", 640, 480, D3DFMT_X8R8G8B8, D3DFMT_D24X8, D3D_OK},
                      CreateCase{"A8R8G8B8WithD32", 640, 480, D3DFMT_A8R8G8B8, D3DFMT_D32, D3D_OK},
                      CreateCase{"X1R5G5B5BackBuffer", 640, 480, D3DFMT_X1R5G5B5, D3DFMT_D16, D3DERR_INVALIDCALL},
                      CreateCase{"OtherDepthFormat", 640, 480, D3DFMT_R5G6B5, D3DFMT_A8R8G8B8, D3DERR_INVALIDCALL}),
    [](const auto& info) { return std::string(info.param.name); });

// Each call spoils one argument: no parameters, no place for the result, then adapter 1. The calls
// share one device reference, so the last check covers both calls that were given it.
TEST(CreateDevice, RefusesMissingArgumentsAndOtherAdapters) {
  Ref<Direct3D8> d3d = CreateDirectX8()->Direct3DCreate();
  D3DPRESENT_PARAMETERS p = TestParameters(64, 64, true);
  Ref<Direct3DDevice8> device;
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, nullptr, &device), D3DERR_INVALIDCALL);
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &p, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(d3d->CreateDevice(1, D3DDEVTYPE_HAL, nullptr, 0, &p, &device), D3DERR_INVALIDCALL);
  EXPECT_FALSE(device);
}

// --- Clear ---------------------------------------------------------------------

struct ClearCase {
  // The colour is 0xAARRGGBB with 8 bits a channel; the expected pixel is 5-6-5, red in the top
  // bits.
  D3DCOLOR color;
  uint16_t expected;
};

class ClearColour : public ::testing::TestWithParam<ClearCase> {};

TEST_P(ClearColour, RoundsEachChannelToNearest) {
  DeviceFixture f(8, 8);
  ASSERT_EQ(f.device->Clear(0, nullptr, D3DCLEAR_TARGET, GetParam().color, 1.0f, 0), D3D_OK);
  // 64 is the whole 8 by 8 target, so one pixel of another value fails the test.
  EXPECT_EQ(f.CountPixels(GetParam().expected), 64) << std::hex << GetParam().color;
}

// A channel c becomes c * 31 / 255 or c * 63 / 255, rounded. In the last case 0x20, 0x40 and 0x60
// give 3.9, 15.8 and 11.7, so 4, 16 and 12: 0x2000 + 0x0200 + 0x000C = 0x220C. The case of 5 is
// the one that tells rounding from dropping low bits, since 5 >> 3 is 0 but 0.61 rounds to 1.
INSTANTIATE_TEST_SUITE_P(Colours, ClearColour,
                         ::testing::Values(ClearCase{0xFF000000, 0x0000}, ClearCase{0xFFFFFFFF, 0xFFFF},
                                           ClearCase{0x00FF0000, 0xF800},  // alpha plays no part
                                           ClearCase{0xFF808080, 0x8410},  // 128: 15.6 -> 16, 31.6 -> 32
                                           ClearCase{0xFF040404, 0x0020},  // 4: 0.49 -> 0 (5 bits), 0.99 -> 1 (6)
                                           ClearCase{0xFF050505, 0x0821},  // 5: 0.61 and 1.24 -> 1
                                           ClearCase{0xFF7B7B7B, 0x7BCF},  // 123: 14.9 -> 15, 30.4 -> 30
                                           ClearCase{0xFF204060, 0x220C}));

TEST(Clear, DepthValuesAndRectangles) {
  DeviceFixture f(16, 16);
  // Taken once, before the clears. After this call depth clears must land in the buffer itself,
  // because the loop reads through the same pointer without asking again.
  const uint16_t* depth = f.device->DepthBuffer();
  // Depth and colour share one pitch, counted in pixels, so a depth value sits at y * pitch + x.
  const int pitch = f.device->BackBuffer().pitch;
  // Depth is z * 65535 rounded to nearest: 0.5 gives 32767.5 and so 32768, 0.25 gives 16383.75 and
  // so 16384.
  for (auto [z, expected] : {std::pair{1.0f, 0xFFFF}, {0.0f, 0}, {0.5f, 32768}, {0.25f, 16384}}) {
    ASSERT_EQ(f.device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, z, 0), D3D_OK);
    EXPECT_EQ(depth[5 * pitch + 7], expected) << z;
  }
  // Rectangles are clipped to the target; only their pixels change.
  const D3DRECT rects[2] = {{2, 3, 6, 5}, {12, 14, 40, 40}};
  // Sets black and the farthest depth first, so that whatever the rectangle clear touches stands
  // out in both buffers.
  ASSERT_EQ(f.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
  ASSERT_EQ(f.device->Clear(2, rects, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kWhite, 0.0f, 0), D3D_OK);
  // Right and bottom edges are exclusive. The first rectangle is 4 by 2; the second is cut at 16
  // to x 12..15 and y 14..15, again 4 by 2.
  EXPECT_EQ(f.CountPixels(kWhite565), 4 * 2 + 4 * 2);
  EXPECT_EQ(f.Pixel(2, 3), kWhite565);
  // Column 6 is the first rectangle's right edge and so is outside it; row 5, read from the depth
  // buffer below, is its bottom edge.
  EXPECT_EQ(f.Pixel(6, 3), 0);
  EXPECT_EQ(depth[3 * pitch + 5], 0);
  EXPECT_EQ(depth[5 * pitch + 5], 0xFFFF);
}

// Until DepthBuffer() is called, depth clears are left to the tiles: the
// draws after the clear still test against its value, whatever the threads.
TEST(Clear, DepthClearedByTheTilesBeforeTheirDraws) {
  // One thread and four must give the same result, since a tile's clear has to come before its
  // draws on whichever thread runs it.
  for (UINT threads : {1u, 4u}) {
    DeviceFixture f(80, 48);
    f.device->SetThreadCount(threads);
    ASSERT_EQ(f.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 0.25f, 0), D3D_OK);
    // Red at 0.5 lies behind the cleared 0.25 and must fail the depth test; green at 0.1 passes.
    // Had the draws run against an uncleared or later cleared buffer, red could show at (50, 5),
    // which only the red triangle covers.
    ASSERT_EQ(f.Draw({f.At(0, 0, 0.5f, kRed), f.At(80, 0, 0.5f, kRed), f.At(0, 48, 0.5f, kRed)}), D3D_OK);
    ASSERT_EQ(f.Draw({f.At(0, 0, 0.1f, kGreen), f.At(40, 0, 0.1f, kGreen), f.At(0, 24, 0.1f, kGreen)}), D3D_OK);
    EXPECT_EQ(f.Pixel(2, 2), kGreen565) << threads;
    EXPECT_EQ(f.Pixel(50, 5), 0) << threads;  // behind the cleared depth
    // Asked for only after the draws: an earlier call would end the deferred clearing that this
    // test is about.
    const uint16_t* depth = f.device->DepthBuffer();
    const int pitch = f.device->BackBuffer().pitch;
    EXPECT_EQ(depth[5 * pitch + 50], 16384) << threads;
    // The last pixel of the target, which neither triangle covers, must have received the clear as
    // well.
    EXPECT_EQ(depth[47 * pitch + 79], 16384) << threads;
  }
}

// A tile that still holds the value of the last clear is not cleared
// again: whatever wrote into the buffers since (draws, a caller's pixels,
// rectangle clears) must still be cleared by the next clear, in both colour
// formats, and a later draw must test against the cleared depth.
struct WriteCase {
  const char* name;
  // A plain function pointer, so the lambdas given below cannot capture anything; they work only
  // through the fixture passed in.
  void (*write)(DeviceFixture& f);
};

class ClearAfterWrite : public ::testing::TestWithParam<std::tuple<WriteCase, DWORD>> {};

TEST_P(ClearAfterWrite, ClearsWhatWasWritten) {
  const auto& [write, format] = GetParam();
  DeviceFixture f(80, 48, true, format);
  for (int frame = 0; frame < 2; ++frame) {  // the second clear finds every untouched tile clean
    ASSERT_EQ(f.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    f.Present();
  }
  write.write(f);
  // Uses the same colour and depth as the two frames above. A tile wrongly taken to still hold
  // those values would be skipped and keep what was written.
  ASSERT_EQ(f.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
  EXPECT_EQ(f.Frame565(), std::vector<uint16_t>(80 * 48, 0)) << write.name;
  // Far behind what the write put in the depth buffer, in front of the clear.
  ASSERT_EQ(f.Draw({f.At(0, 0, 0.9f, kGreen), f.At(80, 0, 0.9f, kGreen), f.At(0, 48, 0.9f, kGreen)}), D3D_OK);
  // Frame565 packs rows at the width of 80, without the pitch, and gives 5-6-5 for both formats.
  // Pixel (2, 40) is inside the triangle, as 2/80 + 40/48 is below 1. A depth of 0.1 or 0.0 left
  // over there would reject the green at 0.9.
  EXPECT_EQ(f.Frame565()[size_t(40 * 80 + 2)], kGreen565) << write.name;
}

void WriteEverywhere(const BackBufferView& b) {
  // Covers the padding at the end of each row too, as it runs over the pitch and not the width. A
  // null pixels pointer means the 32-bit format, whose pixels are behind pixels32.
  for (int i = 0; i < b.pitch * b.height; ++i) b.pixels ? void(b.pixels[i] = 0xFFFF) : void(b.pixels32[i] = ~0u);
}

// Each write runs in both formats, so six writes make twelve tests. The writes differ in how the
// device learns that its buffers have changed.
INSTANTIATE_TEST_SUITE_P(
    Writes, ClearAfterWrite,
    ::testing::Combine(
        ::testing::Values(
            WriteCase{"Draw",
                      [](DeviceFixture& f) {
                        // Covers only the half above the diagonal, so written and untouched areas
                        // are both present when the next clear comes.
                        f.Draw({f.At(0, 0, 0.1f, kRed), f.At(80, 0, 0.1f, kRed), f.At(0, 48, 0.1f, kRed)});
                      }},
            WriteCase{"DrawThenEmptyFrame",  // the empty frame's clear, not the next, restores the tiles
                      [](DeviceFixture& f) {
                        f.Draw({f.At(0, 0, 0.1f, kRed), f.At(80, 0, 0.1f, kRed), f.At(0, 48, 0.1f, kRed)});
                        // No draw follows this clear before Present, yet it must still reach the
                        // tiles. If they were marked as cleared without being cleared, the test's
                        // own clear would skip them and leave the red.
                        f.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
                        f.Present();
                      }},
            WriteCase{"BackBuffer", [](DeviceFixture& f) { WriteEverywhere(f.device->BackBuffer()); }},
            WriteCase{"BackBufferRectangle",
                      [](DeviceFixture& f) {
                        // The rectangle announces a single pixel, (40, 30), with exclusive right
                        // and bottom edges. It does not move the view's origin, so the index is
                        // still counted from the top-left of the whole buffer.
                        const BackBufferView b = f.device->BackBuffer(RECT{40, 30, 41, 31});
                        b.pixels ? void(b.pixels[30 * b.pitch + 40] = 0xFFFF)
                                 : void(b.pixels32[30 * b.pitch + 40] = ~0u);
                      }},
            WriteCase{"RectangleClear",
                      [](DeviceFixture& f) {
                        // White and depth 0 in the bottom-right 10 by 8 pixels only: what this
                        // area holds no longer matches the last full clear.
                        const D3DRECT r{70, 40, 80, 48};
                        f.device->Clear(1, &r, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kWhite, 0.0f, 0);
                      }},
            WriteCase{"OtherValues",
                      [](DeviceFixture& f) {
                        // A full clear to other values: that nothing was drawn since the last
                        // clear is not enough to skip the next one, the values must match too.
                        f.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kWhite, 0.0f, 0);
                        EXPECT_EQ(f.Frame565(), std::vector<uint16_t>(80 * 48, kWhite565));
                      }}),
        ::testing::Values(DWORD(D3DFMT_R5G6B5), DWORD(D3DFMT_X8R8G8B8))),
    [](const auto& info) {
      // Adds the format to the write's name, without which two tests would share a name.
      return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) == D3DFMT_R5G6B5 ? "_565" : "_32");
    });

TEST(Clear, RefusesWhatItCannotDo) {
  DeviceFixture f(8, 8), noDepth(8, 8, false);
  // Asking for depth without a depth buffer refuses the whole call, colour included; the count at
  // the end would show a white target otherwise.
  EXPECT_EQ(noDepth.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kWhite, 1.0f, 0), D3DERR_INVALIDCALL);
  // The refusals here are a rectangle count without rectangles, no flags at all, and a depth
  // outside 0 to 1.
  EXPECT_EQ(f.device->Clear(1, nullptr, D3DCLEAR_TARGET, kWhite, 1.0f, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(f.device->Clear(0, nullptr, 0, kWhite, 1.0f, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(f.device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.5f, 0), D3DERR_INVALIDCALL);
  // The refused colour clears asked for white, so any partial work would break this count of black
  // pixels.
  EXPECT_EQ(f.CountPixels(0), 64);
  EXPECT_EQ(noDepth.CountPixels(0), 64);
}

// --- Scenes and presenting -----------------------------------------------------

TEST(Scene, BeginAndEndPairUp) {
  DeviceFixture f(8, 8);
  EXPECT_FALSE(f.device->InScene());
  EXPECT_EQ(f.device->EndScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(f.device->BeginScene(), D3D_OK);
  EXPECT_TRUE(f.device->InScene());
  // Scenes do not nest. The refused second call leaves the first scene open, which is why the
  // EndScene after it succeeds.
  EXPECT_EQ(f.device->BeginScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(f.device->EndScene(), D3D_OK);
  EXPECT_FALSE(f.device->InScene());
}

TEST(Present, HandsTheBackBufferToTheWindow) {
  DeviceFixture f(13, 5);  // a width that is not a multiple of 8: rows are padded
  f.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
  f.Present();
  EXPECT_EQ(f.target.frames, 1);
  EXPECT_EQ(f.target.width, 13);
  EXPECT_EQ(f.target.height, 5);
  EXPECT_EQ(f.target.pitch, f.device->BackBuffer().pitch);
  EXPECT_GE(f.target.pitch, 13);
  for (uint16_t p : f.target.frame) ASSERT_EQ(p, kRed565);

  RecordingTarget other;
  EXPECT_EQ(f.device->Present(nullptr, nullptr, &other, nullptr), D3D_OK);  // an override window wins
  EXPECT_EQ(other.frames, 1);
  // The override replaces the device's own window for that call instead of adding to it, so this
  // count stays at one.
  EXPECT_EQ(f.target.frames, 1);
}

TEST(Present, WithoutAWindowPresentsNowhere) {
  D3DPRESENT_PARAMETERS p = TestParameters(8, 8, false);
  Ref<Direct3DDevice8> device;
  ASSERT_EQ(CreateDirectX8()->Direct3DCreate()->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &p, &device), D3D_OK);
  // Having no window is not an error: there is no device window, focus window or override here,
  // and the call still succeeds.
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

  RecordingTarget focus;  // with no device window, the focus window is used
  ASSERT_EQ(CreateDirectX8()->Direct3DCreate()->CreateDevice(0, D3DDEVTYPE_HAL, &focus, 0, &p, &device), D3D_OK);
  device->Present(nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(focus.frames, 1);
}

// --- Buffers and state calls ---------------------------------------------------

TEST(Buffers, SetDataRefusesWritesPastTheEnd) {
  DeviceFixture f(8, 8);
  Ref<Direct3DVertexBuffer8> vb;
  Ref<Direct3DIndexBuffer8> ib;
  ASSERT_EQ(f.device->CreateVertexBuffer(16, 0, kColorFvf, D3DPOOL_MANAGED, &vb), D3D_OK);
  ASSERT_EQ(f.device->CreateIndexBuffer(8, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
  // 17 values are written out and the rest are zero. The array is longer than the 16-byte buffer,
  // so the source is readable even for the write that asks for one byte too many.
  const uint8_t data[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
  EXPECT_EQ(D3DVertexBuffer8SetData(vb.get(), 0, 16, 0, data), D3D_OK);
  // Ends exactly at byte 16, the last place allowed, and repeats bytes already there, so the
  // comparison with the first 16 values still holds.
  EXPECT_EQ(D3DVertexBuffer8SetData(vb.get(), 8, 8, 0, data + 8), D3D_OK);
  EXPECT_EQ(D3DVertexBuffer8SetData(vb.get(), 8, 9, 0, data), D3DERR_INVALIDCALL);
  // An offset past the end is refused even when no bytes are to be written.
  EXPECT_EQ(D3DVertexBuffer8SetData(vb.get(), 17, 0, 0, data), D3DERR_INVALIDCALL);
  // In 32 bits 4 + 0xFFFFFFFF wraps to 3, which would pass a plain check of the sum against 16.
  EXPECT_EQ(D3DVertexBuffer8SetData(vb.get(), 4, 0xFFFFFFFFu, 0, data), D3DERR_INVALIDCALL);  // no wrap-around
  EXPECT_EQ(D3DVertexBuffer8SetData(vb.get(), 0, 4, 0, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DVertexBuffer8SetData(nullptr, 0, 4, 0, data), D3DERR_INVALIDCALL);
  EXPECT_EQ(vb->bytes, std::vector<uint8_t>(data, data + 16));  // the refused writes left no trace
  EXPECT_EQ(D3DIndexBuffer8SetData(ib.get(), 0, 8, 0, data), D3D_OK);
  EXPECT_EQ(D3DIndexBuffer8SetData(ib.get(), 1, 8, 0, data), D3DERR_INVALIDCALL);

  EXPECT_EQ(f.device->CreateVertexBuffer(0, 0, kColorFvf, D3DPOOL_MANAGED, &vb), D3DERR_INVALIDCALL);
  EXPECT_EQ(f.device->CreateIndexBuffer(8, 0, D3DFMT_D16, D3DPOOL_MANAGED, &ib), D3DERR_INVALIDCALL);
  // The reference held a valid index buffer until the refused call, so a failed creation must
  // leave it empty and not with the old buffer.
  EXPECT_FALSE(ib);
}

TEST(StateCalls, RefuseOutOfRangeArguments) {
  DeviceFixture f(8, 8);
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  // A light can be set at an index well above 0 without the lower ones being set first; only the
  // far larger index below is refused.
  EXPECT_EQ(f.device->SetLight(7, light), D3D_OK);
  EXPECT_EQ(f.device->SetLight(100000, light), D3DERR_INVALIDCALL);
  EXPECT_EQ(f.device->LightEnable(100000, 1), D3DERR_INVALIDCALL);
  light.Type = D3DLIGHTTYPE(9);
  EXPECT_EQ(f.device->SetLight(0, light), D3DERR_INVALIDCALL);
  // The cull modes are 1 to 3, so 0 and 4 are the nearest values outside on either side.
  EXPECT_EQ(f.device->SetRenderState(D3DRS_CULLMODE, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(f.device->SetRenderState(D3DRS_CULLMODE, 4), D3DERR_INVALIDCALL);
  // Stages run from 0 to 7 and streams from 0 to 15, so 8 and 16 are the first ones past the end.
  EXPECT_EQ(f.device->SetTexture(8, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(f.device->SetTextureStageState(8, D3DTSS_MAGFILTER, D3DTEXF_LINEAR), D3DERR_INVALIDCALL);
  EXPECT_EQ(f.device->SetTransform(1, kIdentity), D3DERR_INVALIDCALL);
  EXPECT_EQ(f.device->SetStreamSource(16, nullptr, 0), D3DERR_INVALIDCALL);
}

// --- Sizes, tiles, repeatability, allocation -----------------------------------

// A quad over the whole screen draws every pixel exactly as the clear would.
class BackBufferSize : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(BackBufferSize, FullScreenQuadCoversEveryPixel) {
  const auto [w, h] = GetParam();
  DeviceFixture f(w, h);
  const ColorVertex tl = f.At(0, 0, 0.5f, kWhite), tr = f.At(float(w), 0, 0.5f, kWhite);
  const ColorVertex br = f.At(float(w), float(h), 0.5f, kWhite), bl = f.At(0, float(h), 0.5f, kWhite);
  // Two triangles sharing the diagonal from top-left to bottom-right, both clockwise on screen,
  // which the default cull mode draws.
  ASSERT_EQ(f.Draw({tl, tr, br, tl, br, bl}), D3D_OK);
  // A gap along the diagonal or at a border would lower the count. A pixel drawn twice would not
  // show, as both triangles are white.
  EXPECT_EQ(f.CountPixels(kWhite565), w * h);
}

// At 1 by 1 the shared diagonal crosses the only pixel, so exactly the tie between the two
// triangles is tested; 37 by 23 gives sizes that do not divide evenly into blocks.
INSTANTIATE_TEST_SUITE_P(Sizes, BackBufferSize,
                         ::testing::Values(std::pair{1, 1}, std::pair{37, 23}, std::pair{640, 480},
                                           std::pair{1920, 1080}, std::pair{3840, 2160}));

// A shaded, depth-tested triangle drawn tile by tile gives the same bits as
// one pass over the whole target.
TEST(Tiles, ShadingDoesNotDependOnTheTile) {
  // The pitch is two pixels wider than the target. The comparison includes those columns, so a
  // tile that writes past the right edge differently is noticed.
  constexpr int kW = 70, kH = 50, kPitch = 72;
  auto vertex = [](float x, float y, float z, float q, float r, float g) {
    // Positions become fixed-point integers, cut towards zero. This happens once per vertex,
    // before tiling, so each tile starts from identical coordinates.
    ScreenVertex v{int32_t(x * kSubpixelScale), int32_t(y * kSubpixelScale), z, q, {r, g, 30, 0.2f, 0.7f}};
    return v;
  };
  const ScreenVertex a = vertex(2.3f, 1.7f, 0.1f, 1.0f, 255, 0), b = vertex(68.9f, 12.2f, 0.9f, 0.25f, 0, 255);
  const ScreenVertex c = vertex(20.4f, 49.1f, 0.5f, 0.5f, 90, 90);
  const RasterState state = MakeRasterState(D3DCULL_NONE, nullptr, D3DTEXF_POINT, D3DTEXF_POINT);
  // Submits the whole triangle once per tile and lets the rectangle limit what is written.
  // Coordinates stay those of the full target; min cuts the last tile, for instance from 64..80 to
  // 64..70.
  auto render = [&](int tileW, int tileH) {
    std::vector<uint16_t> color(kPitch * kH, 0), depth(kPitch * kH, 0xFFFF);
    const RasterTarget target{color.data(), depth.data(), kW, kH, kPitch};
    for (int y = 0; y < kH; y += tileH)
      for (int x = 0; x < kW; x += tileW)
        DrawTriangle(target, state, {x, y, std::min(x + tileW, kW), std::min(y + tileH, kH)}, a, b, c);
    // Appends depth to colour so that a single comparison covers both buffers.
    color.insert(color.end(), depth.begin(), depth.end());
    return color;
  };
  const std::vector<uint16_t> whole = render(kW, kH);
  EXPECT_EQ(render(16, 16), whole);
  // With 13 by 7 the tiles start at odd places such as x = 65, y = 49. Values stepped along from a
  // tile's corner would round differently there and change some bits.
  EXPECT_EQ(render(13, 7), whole);
}

// A lit, clipped, perspective scene: the same frame twice, to the bit.
std::vector<uint16_t> RenderScene(bool* ok) {
  DeviceFixture f(96, 64);
  D3DMATRIX projection{};
  projection.m[0][0] = projection.m[1][1] = 1;
  // Near plane 1 and far plane 100: depth before the divide is (z - 1) * 100 / 99, which is 0 at z
  // = 1 and 100 at z = 100, where dividing by z gives 1. The vertex at z = -2 below forces
  // clipping.
  projection.m[2][2] = 100.0f / 99.0f;
  projection.m[2][3] = 1;
  projection.m[3][2] = -100.0f / 99.0f;
  f.device->SetTransform(D3DTS_PROJECTION, projection);
  f.device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  *ok = f.Draw({{-2, -0.5f, 4, 0xFF3366FF, 0, 0},
                {2, -0.5f, 4, 0xFFFF6633, 1, 0},
                {0.3f, -0.5f, -2, 0xFF22AA44, 0, 1},
                {-1, -1, 2, 0xFFFFFFFF, 0, 0},
                {1, 1.3f, 6, 0xFF000000, 0, 0},
                {1, -1, 3, 0xFF808080, 0, 0}}) == D3D_OK;
  f.Present();
  // Returned by value, since the fixture and its recording window end with this function.
  return f.target.frame;
}

TEST(Repeatability, SameSceneSameBits) {
  bool ok1 = false, ok2 = false;
  const std::vector<uint16_t> first = RenderScene(&ok1), second = RenderScene(&ok2);
  // Checked before the frames are compared, because two failed draws would also give equal frames.
  // Each scene has its own device, so nothing carries over from the first to the second.
  ASSERT_TRUE(ok1 && ok2);
  EXPECT_EQ(first, second);
}

TEST(Allocation, SteadyStateFramesAllocateNothing) {
  DeviceFixture f(64, 64);
  const std::vector<ColorVertex> v = {f.At(0, 0, 0.5f, kWhite), f.At(64, 0, 0.5f, kWhite), f.At(0, 64, 0.5f, kWhite)};
  ASSERT_EQ(f.Upload(v.data(), UINT(v.size() * sizeof v[0]), {0, 1, 2}), D3D_OK);
  // Uploading and binding stay outside the measured frame. Only the stream is bound here; the draw
  // also needs indices and a vertex format, so it relies on the fixture having set them.
  f.device->SetStreamSource(0, f.vb.get(), sizeof(ColorVertex));
  auto frame = [&] {
    f.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    f.device->BeginScene();
    EXPECT_EQ(f.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), D3D_OK);
    f.device->EndScene();
    f.device->Present(nullptr, nullptr, &f.target, nullptr);
  };
  frame();  // the scratch arrays and the recording target reach their size
  // Read after the warm-up frame, so only what the ten repeated frames allocate is counted; one
  // allocation in any of them fails the test.
  const long before = AllocationCount();
  for (int i = 0; i < 10; ++i) frame();
  EXPECT_EQ(AllocationCount() - before, 0);
}

}  // namespace
