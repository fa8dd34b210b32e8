// Threads: frames are the same bits whatever the thread count, and queued
// draws keep their order with writes made through BackBuffer().
#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/device/cpu_limit.h"
#include "platform/device/worker_pool.h"
#include "tests/device/device_fixture.h"

namespace {

struct LitVertex {
  float x, y, z;
  float nx, ny, nz;
  float u, v;
};
constexpr DWORD kLitFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

constexpr D3DMATRIX kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

D3DMATRIX Perspective(float aspect) {
  D3DMATRIX p{};
  const float zn = 0.5f, zf = 50.0f;
  p.m[0][0] = 1.2f / aspect;
  p.m[1][1] = 1.2f;
  p.m[2][2] = zf / (zf - zn);
  p.m[2][3] = 1;
  p.m[3][2] = -zn * zf / (zf - zn);
  return p;
}

D3DMATRIX Turn(float angle, float dz) {
  const float c = std::cos(angle), s = std::sin(angle);
  return {{{c, 0.3f * s, -s, 0}, {0, 1, 0, 0}, {s, -0.3f * c, c, 0}, {0, 0, dz, 1}}};
}

// Draws `vertices` (of `stride` bytes, format `fvf`) through fresh buffers.
HRESULT DrawList(Direct3DDevice8* device, const void* vertices, UINT count, UINT stride, DWORD fvf,
                 const std::vector<uint32_t>& indices) {
  Ref<Direct3DVertexBuffer8> vb;
  Ref<Direct3DIndexBuffer8> ib;
  HRESULT hr = device->CreateVertexBuffer(count * stride, 0, fvf, D3DPOOL_MANAGED, &vb);
  if (SUCCEEDED(hr)) hr = D3DVertexBuffer8SetData(vb.get(), 0, count * stride, 0, vertices);
  const UINT bytes = UINT(indices.size() * 4);
  if (SUCCEEDED(hr)) hr = device->CreateIndexBuffer(bytes, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &ib);
  if (SUCCEEDED(hr)) hr = D3DIndexBuffer8SetData(ib.get(), 0, bytes, 0, indices.data());
  if (FAILED(hr)) return hr;
  return device->DrawIndexedWithFormat(vb.get(), stride, fvf, ib.get(), 0, count, 0, UINT(indices.size() / 3));
}

// A coloured cube close enough to the camera that the near plane cuts it.
HRESULT DrawCube(DeviceFixture& f, float aspect) {
  std::vector<ColorVertex> v;
  for (int i = 0; i < 8; ++i)
    v.push_back({i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f, 0xFF000000u | uint32_t(i * 0x1F3A5B),
                 float(i & 1), float(i >> 1 & 1)});
  const std::vector<uint32_t> faces = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                       2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
  f.device->SetTransform(D3DTS_PROJECTION, Perspective(aspect));
  f.device->SetTransform(D3DTS_WORLD, Turn(0.7f, 1.6f));
  f.device->SetRenderState(D3DRS_LIGHTING, 0);
  return DrawList(f.device.get(), v.data(), UINT(v.size()), sizeof(ColorVertex), kColorFvf, faces);
}

// A lit, bilinear-textured wavy sheet of 64 x 64 vertices: enough for the
// transform and the setup to be split between threads.
HRESULT DrawLitSheet(DeviceFixture& f, Direct3DTexture8* texture) {
  constexpr int kSide = 64;
  std::vector<LitVertex> v;
  for (int j = 0; j < kSide; ++j)
    for (int i = 0; i < kSide; ++i) {
      const float x = float(i) / (kSide - 1) * 4 - 2, y = float(j) / (kSide - 1) * 4 - 2;
      const float z = 0.3f * std::sin(3 * x) * std::cos(2 * y);
      v.push_back({x, y, z, -0.9f * std::cos(3 * x), 0.6f * std::sin(2 * y), -1, x * 1.7f, y * 2.3f});
    }
  std::vector<uint32_t> idx;
  for (uint32_t j = 0; j + 1 < kSide; ++j)
    for (uint32_t i = 0; i + 1 < kSide; ++i) {
      const uint32_t a = j * kSide + i;
      idx.insert(idx.end(), {a, a + kSide, a + 1, a + 1, a + kSide, a + kSide + 1});
    }
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1, 0.9f, 0.8f, 1};
  light.Ambient = {0.1f, 0.1f, 0.2f, 1};
  light.Direction = {0.3f, -0.5f, 0.8f};
  D3DMATERIAL8 material{};
  material.Diffuse = material.Ambient = {0.9f, 0.7f, 1.0f, 1};
  f.device->SetLight(0, light);
  f.device->LightEnable(0, 1);
  f.device->SetMaterial(material);
  f.device->SetRenderState(D3DRS_LIGHTING, 1);
  f.device->SetRenderState(D3DRS_AMBIENT, 0x00303030);
  f.device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  f.device->SetTexture(0, texture);
  f.device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  f.device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  f.device->SetTransform(D3DTS_WORLD, Turn(-0.4f, 4.0f));
  const HRESULT hr = DrawList(f.device.get(), v.data(), UINT(v.size()), sizeof(LitVertex), kLitFvf, idx);
  f.device->SetTexture(0, nullptr);
  f.device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  return hr;
}

// Where the confetti's vertices lie in the buffer: in the order the
// triangles use them, shuffled, or in order but for a few moved far away.
enum class Layout { kInOrder, kShuffled, kFewFar };

// Thousands of small overlapping triangles at scattered depths, in screen
// pixels; the same triangles in the same order whatever the layout.
HRESULT DrawConfetti(DeviceFixture& f, int count, Layout layout = Layout::kInOrder) {
  f.device->SetTransform(D3DTS_WORLD, kIdentity);
  f.device->SetTransform(D3DTS_PROJECTION, kIdentity);
  f.device->SetRenderState(D3DRS_LIGHTING, 0);
  f.device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  uint32_t seed = 12345;
  auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  std::vector<ColorVertex> v;
  for (int t = 0; t < count; ++t) {
    const float cx = float(next() % 3400) / 10.0f - 2.0f, cy = float(next() % 2600) / 10.0f - 2.0f;
    const float z = float(next() % 1000) / 1000.0f;
    const D3DCOLOR color = 0xFF000000u | next();
    for (int k = 0; k < 3; ++k)
      v.push_back(
          f.At(cx + float(next() % 90) / 10.0f, cy + float(next() % 90) / 10.0f, z, color ^ uint32_t(k * 0x3355)));
  }
  std::vector<uint32_t> place(v.size());  // where vertex i goes
  for (size_t i = 0; i < place.size(); ++i) place[i] = uint32_t(i);
  if (layout == Layout::kShuffled)
    for (size_t i = place.size() - 1; i > 0; --i) std::swap(place[i], place[next() % (i + 1)]);
  if (layout == Layout::kFewFar)
    for (size_t i = 0; i < 2; ++i) std::swap(place[i * 997], place[place.size() - 1 - i]);
  std::vector<ColorVertex> placed(v.size());
  std::vector<uint32_t> idx(v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    placed[place[i]] = v[i];
    idx[i] = place[i];
  }
  const HRESULT hr = DrawList(f.device.get(), placed.data(), UINT(v.size()), sizeof(ColorVertex), kColorFvf, idx);
  f.device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  return hr;
}

uint16_t ColorTo565Test(D3DCOLOR c) {
  const uint32_t r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
  return uint16_t((r * 31 + 127) / 255 << 11 | (g * 63 + 127) / 255 << 5 | (b * 31 + 127) / 255);
}

Ref<Direct3DTexture8> Checker() {
  Ref<Direct3DTexture8> t = MakeRef<Direct3DTexture8>();
  t->levels.resize(1);
  t->levels[0].width = 16;
  t->levels[0].height = 8;
  for (uint32_t i = 0; i < 16 * 8; ++i) t->levels[0].texels.push_back(0xFF000000u | (i * 0x0A1B2Cu & 0xFFFFFFu));
  return t;
}

enum class Scene { kAll, kFewSmallTriangles, kCube };

struct Rendered {
  std::vector<uint16_t> bytes;  // the presented colour, then the depth buffer
  uint64_t wakes = 0;           // worker wake-ups the frame cost
};

// One frame (on a size that is no whole number of tiles): every scene, a
// few small triangles, or the cube alone.
Rendered Render(UINT threads, Scene scene = Scene::kAll) {
  constexpr int kW = 333, kH = 257;
  DeviceFixture f(kW, kH);
  EXPECT_EQ(f.device->SetThreadCount(threads), D3D_OK);
  EXPECT_EQ(f.device->GetThreadCount(), threads);
  const uint64_t wakes = f.device->GetWorkerWakes();
  const Ref<Direct3DTexture8> texture = Checker();
  const float aspect = float(kW) / float(kH);
  f.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0);
  f.device->BeginScene();
  if (scene == Scene::kAll) {
    EXPECT_EQ(DrawLitSheet(f, texture.get()), D3D_OK);
  }
  if (scene != Scene::kFewSmallTriangles) {
    EXPECT_EQ(DrawCube(f, aspect), D3D_OK);
  }
  if (scene != Scene::kCube) {
    EXPECT_EQ(DrawConfetti(f, scene == Scene::kAll ? 6000 : 40), D3D_OK);
  }
  f.device->EndScene();
  f.Present();
  Rendered r{f.target.frame, f.device->GetWorkerWakes() - wakes};
  const uint16_t* depth = f.device->DepthBuffer();
  r.bytes.insert(r.bytes.end(), depth, depth + size_t(f.device->BackBuffer().pitch) * kH);
  return r;
}

// However many threads there are and however many of them a frame wakes,
// it is the same bits. A large frame wakes workers; a small one is drawn by
// the calling thread alone.
TEST(Threads, FramesAreTheSameWhateverTheCount) {
  const Rendered one = Render(1);
  // The scenes cover much of the frame, so the comparison means something.
  const uint16_t background = ColorTo565Test(0xFF102030);
  int drawn = 0;
  for (int i = 0; i < 333 * 257; ++i) drawn += one.bytes[size_t(i)] != background;
  ASSERT_GT(drawn, 333 * 257 / 3);
  for (UINT threads : {2u, 3u, 8u}) {
    const Rendered many = Render(threads);
    EXPECT_EQ(many.bytes, one.bytes) << threads << " threads";
    EXPECT_GT(many.wakes, 0u) << threads << " threads";
  }
  const Rendered few = Render(1, Scene::kFewSmallTriangles);
  for (UINT threads : {2u, 8u}) {
    const Rendered many = Render(threads, Scene::kFewSmallTriangles);
    EXPECT_EQ(many.bytes, few.bytes) << threads << " threads";
    EXPECT_EQ(many.wakes, 0u) << threads << " threads";
  }
}

// Large draws transform each setup job's vertices apart when its triangles
// name nearby ones, share the vertex pass where a few jobs do not, and
// fall back to it whole when many do not: the frame is the same bits, and
// an index out of range refuses the draw whichever way it went.
TEST(Threads, VertexLayoutDoesNotChangeTheFrame) {
  auto render = [](UINT threads, Layout layout) {
    DeviceFixture f(160, 120);
    f.device->SetThreadCount(threads);
    f.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    f.device->BeginScene();
    EXPECT_EQ(DrawConfetti(f, 5000, layout), D3D_OK);
    f.device->EndScene();
    f.Present();
    return f.target.frame;
  };
  const std::vector<uint16_t> one = render(1, Layout::kInOrder);
  for (Layout layout : {Layout::kInOrder, Layout::kShuffled, Layout::kFewFar})
    for (UINT threads : {1u, 4u}) EXPECT_EQ(render(threads, layout), one) << int(layout) << ", " << threads;
}

// On one thread too, where each job's vertices are checked as they are
// transformed: an index in the last job drops what the first ones set up.
TEST(Threads, LargeDrawWithAnIndexOutOfRangeIsRefused) {
  for (UINT threads : {4u, 1u}) {
    DeviceFixture f(64, 64);
    f.device->SetThreadCount(threads);
    f.device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    std::vector<ColorVertex> v;
    std::vector<uint32_t> idx;
    for (int t = 0; t < 2000; ++t) {
      for (int k = 0; k < 3; ++k) {
        idx.push_back(uint32_t(v.size()));
        v.push_back(f.At(float(t % 60) + float(k % 2) * 3.0f, float(t / 60) + float(k / 2) * 3.0f, 0.5f, 0xFFFFFFFF));
      }
    }
    for (size_t bad : {size_t(5), idx.size() - 1}) {
      std::vector<uint32_t> broken = idx;
      broken[bad] = uint32_t(v.size());
      f.device->BeginScene();
      EXPECT_EQ(DrawList(f.device.get(), v.data(), UINT(v.size()), sizeof(ColorVertex), kColorFvf, broken),
                D3DERR_INVALIDCALL)
          << bad << ", " << threads << " threads";
      f.device->EndScene();
      EXPECT_EQ(f.CountPixels(kWhite565), 0) << bad << ", " << threads << " threads";
    }
    f.device->BeginScene();
    EXPECT_EQ(DrawList(f.device.get(), v.data(), UINT(v.size()), sizeof(ColorVertex), kColorFvf, idx), D3D_OK);
    f.device->EndScene();
    EXPECT_GT(f.CountPixels(kWhite565), 60 * 30) << threads << " threads";
  }
}

// More triangles in one draw than the queue holds: it is drawn in pieces,
// flushed in between, to the same bits.
TEST(Threads, DrawLargerThanTheQueue) {
  auto render = [](UINT threads) {
    DeviceFixture f(160, 120);
    f.device->SetThreadCount(threads);
    f.device->BeginScene();
    EXPECT_EQ(DrawConfetti(f, 300000), D3D_OK);
    f.device->EndScene();
    f.Present();
    return f.target.frame;
  };
  EXPECT_EQ(render(4), render(1));
}

TEST(Threads, CountSetting) {
  DeviceFixture f(8, 8);
  EXPECT_GE(f.device->GetThreadCount(), 1u);
  EXPECT_EQ(f.device->SetThreadCount(100000), D3D_OK);  // capped
  EXPECT_LE(f.device->GetThreadCount(), 256u);
  // 0: one per CPU the process may run on, not one per CPU of the machine.
  cpu_set_t all, two;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  CPU_ZERO(&two);
  for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < 2; ++cpu)
    if (CPU_ISSET(cpu, &all)) CPU_SET(cpu, &two), ++kept;
  ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
  EXPECT_EQ(f.device->SetThreadCount(0), D3D_OK);
  // A control group's quota may lower it further.
  EXPECT_EQ(f.device->GetThreadCount(), UINT(std::min(CPU_COUNT(&two), AvailableCpus())));
  EXPECT_GE(f.device->GetThreadCount(), 1u);
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}

// A kind of run wakes fewer threads when the woken ones took little of its
// work, and now and then tries more.
TEST(Threads, RunBudgetLearnsWhatPays) {
  struct Case {
    int threads, jobs, callerJobs, cap;
  };
  const Case cases[] = {
      {4, 100, 25, 13},  // each worker did as much as the caller: room to grow
      {4, 100, 97, 1},   // the workers came too late to matter
      {8, 100, 80, 2},   // together a quarter of the caller's share: one is kept
      {8, 100, 0, 16},   // the caller got none
      {2, 10, 9, 1},
  };
  for (const Case& c : cases) {
    RunBudget b;
    EXPECT_EQ(b.Allow(c.threads), c.threads);
    b.Learn(c.threads, c.jobs, c.callerJobs);
    EXPECT_EQ(b.Cap(), c.cap) << c.threads << " threads, caller " << c.callerJobs << " of " << c.jobs;
  }
  RunBudget b;
  b.Learn(8, 100, 100);
  int probes = 0;
  for (int run = 0; run < 64; ++run) probes += b.Allow(8) == 3;
  EXPECT_EQ(probes, 8);
  EXPECT_EQ(b.Allow(1), 1);
}

// Jobs: each index once; no more threads than the width; a job's own jobs
// run on its thread; any thread may run jobs while others do.
TEST(Threads, Jobs) {
  DeviceFixture f(8, 8);
  f.device->SetThreadCount(4);
  constexpr UINT kJobs = 5000;
  for (UINT width : {1u, 2u, 4u, 100u}) {
    std::vector<std::atomic<int>> runs(kJobs);
    std::mutex lock;
    std::set<std::thread::id> threads;
    f.device->RunJobs(
        kJobs,
        [&](UINT i) {
          runs[i].fetch_add(1);
          if (i % 64 == 0) {
            std::lock_guard<std::mutex> hold(lock);
            threads.insert(std::this_thread::get_id());
          }
          volatile int spin = 0;
          for (int k = 0; k < 2000; ++k) spin = spin + k;
        },
        width);
    for (UINT i = 0; i < kJobs; ++i) ASSERT_EQ(runs[i].load(), 1) << "job " << i << ", width " << width;
    EXPECT_LE(threads.size(), std::min(width, 4u)) << width;
    if (width == 1) {
      EXPECT_EQ(*threads.begin(), std::this_thread::get_id());
    }
  }
  std::atomic<int> inner{0}, elsewhere{0};
  f.device->RunJobs(8, [&](UINT) {
    const std::thread::id self = std::this_thread::get_id();
    f.device->RunJobs(16, [&](UINT) {
      inner.fetch_add(1);
      if (std::this_thread::get_id() != self) elsewhere.fetch_add(1);
    });
  });
  EXPECT_EQ(inner.load(), 8 * 16);
  EXPECT_EQ(elsewhere.load(), 0);
  std::atomic<int> both{0};
  std::thread other([&] {
    for (int r = 0; r < 200; ++r) f.device->RunJobs(10, [&](UINT) { both.fetch_add(1); });
  });
  for (int r = 0; r < 200; ++r) f.device->RunJobs(10, [&](UINT) { both.fetch_add(1); });
  other.join();
  EXPECT_EQ(both.load(), 2 * 200 * 10);
}

// Writes through BackBuffer() land over the draws made before it and under
// the draws made after it, however the draws are queued.
TEST(Threads, BackBufferWritesKeepTheirPlaceAmongDraws) {
  for (UINT threads : {1u, 4u}) {
    DeviceFixture f(64, 64);
    f.device->SetThreadCount(threads);
    f.device->BeginScene();
    const std::vector<ColorVertex> full = {f.At(0, 0, 0.5f, 0xFFFF0000), f.At(64, 0, 0.5f, 0xFFFF0000),
                                           f.At(0, 64, 0.5f, 0xFFFF0000), f.At(64, 64, 0.5f, 0xFFFF0000)};
    f.Upload(full.data(), UINT(full.size() * sizeof full[0]), {0, 1, 2, 2, 1, 3});
    f.device->SetStreamSource(0, f.vb.get(), sizeof(ColorVertex));
    ASSERT_EQ(f.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
    BackBufferView view = f.device->BackBuffer();
    view.pixels[5 * view.pitch + 5] = kWhite565;
    view.pixels[40 * view.pitch + 40] = kWhite565;
    const std::vector<ColorVertex> corner = {f.At(32, 32, 0.1f, 0xFF0000FF), f.At(64, 32, 0.1f, 0xFF0000FF),
                                             f.At(32, 64, 0.1f, 0xFF0000FF)};
    ASSERT_EQ(f.Upload(corner.data(), UINT(corner.size() * sizeof corner[0]), {0, 1, 2}), D3D_OK);
    f.device->SetStreamSource(0, f.vb.get(), sizeof(ColorVertex));
    ASSERT_EQ(f.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), D3D_OK);
    f.device->EndScene();
    EXPECT_EQ(f.Pixel(5, 5), kWhite565) << threads;
    EXPECT_EQ(f.Pixel(40, 40), kBlue565) << threads;
    EXPECT_EQ(f.Pixel(20, 20), kRed565) << threads;
  }
}

// Takes frames in parts, as a window does, from whichever threads send them.
class PartsTarget : public RecordingTarget {
 public:
  bool BeginFrame(int w, int h) override {
    width = w;
    height = h;
    frame.assign(size_t(w) * size_t(h), 0);
    return true;
  }
  void PresentRows(const uint16_t* rows, int w, int first, int count, int pitch) override {
    for (int y = 0; y < count; ++y)
      std::memcpy(&frame[size_t(first + y) * size_t(w)], rows + size_t(y) * size_t(pitch), size_t(w) * 2);
  }
  void EndFrame() override { ++frames; }
};

// Large frames go to such a target in parts, spread over the threads; the
// frame it receives is the one presented whole.
TEST(Threads, LargeFramesArePresentedInParts) {
  DeviceFixture f(1283, 1031);
  f.device->SetThreadCount(4);
  f.device->BeginScene();
  ASSERT_EQ(DrawConfetti(f, 20000), D3D_OK);
  f.device->EndScene();
  PartsTarget parts;
  f.device->Present(nullptr, nullptr, &parts, nullptr);
  f.Present();
  EXPECT_EQ(parts.frames, 1);
  EXPECT_EQ(parts.frame, f.target.frame);
}

// A small frame is drawn by the caller and one worker from the two ends of
// the rows of tiles, and presented in parts split where they met: the same
// bits as on one thread, frame after frame (the later frames wake the
// worker ahead), whether or not the worker came in time to take rows.
TEST(Threads, SmallFramesAreSharedByRows) {
  const Rendered one = Render(1, Scene::kCube);
  const std::vector<uint16_t> colour(one.bytes.begin(), one.bytes.begin() + 333 * 257);
  for (UINT threads : {2u, 4u}) {
    DeviceFixture f(333, 257);
    f.device->SetThreadCount(threads);
    for (int frame = 0; frame < 4; ++frame) {
      f.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0);
      f.device->BeginScene();
      ASSERT_EQ(DrawCube(f, 333.0f / 257.0f), D3D_OK);
      f.device->EndScene();
      PartsTarget parts;
      f.device->Present(nullptr, nullptr, &parts, nullptr);
      EXPECT_EQ(parts.frame, colour) << threads << " threads, frame " << frame;
    }
    EXPECT_GT(f.device->GetWorkerWakes(), 0u) << threads;
  }
  EXPECT_EQ(Render(4, Scene::kCube).bytes, one.bytes);
}

// Jobs split from both ends: the caller's are the first ones, the worker's
// the rest, each run once, whenever the worker arrives.
TEST(Threads, JobsFromBothEnds) {
  WorkerPool pool(2);
  for (int run = 0; run < 50; ++run) {
    constexpr int kJobs = 40;
    std::vector<std::thread::id> by(kJobs);
    std::vector<std::atomic<int>> runs(kJobs);
    const int from = pool.RunFromBothEnds(kJobs, [&](int job) {
      runs[size_t(job)].fetch_add(1);
      by[size_t(job)] = std::this_thread::get_id();
      volatile int spin = 0;
      for (int k = 0; k < 20000; ++k) spin = spin + k;
    });
    ASSERT_GE(from, 0);
    ASSERT_LE(from, kJobs);
    for (int j = 0; j < kJobs; ++j) {
      ASSERT_EQ(runs[size_t(j)].load(), 1) << j;
      ASSERT_EQ(by[size_t(j)] == std::this_thread::get_id(), j < from)
          << "job " << j << ", first of the worker's " << from;
    }
  }
}

}  // namespace
