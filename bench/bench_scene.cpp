// Benchmark scenes: the device and its window, full-screen quads, small
// triangles, and a keyframe_mesh model at any back buffer size.
#include "bench/bench_scene.h"

#include <cmath>
#include <cstdint>

#include "keyframe_mesh/keyframe_blend.h"

namespace {

// Builds the device and geometry that the benchmarks time, then draws them on request.
// Constructors do the slow work once: they fill managed buffers, make a noise texture or load
// poses, so the draw methods mostly set state and submit. The scenes borrow one BenchDevice, which
// must outlive them, and share its render state, so a draw sets what it depends on or relies on
// the previous one having restored it. The quads and small triangles leave BeginScene and EndScene
// to the caller, while the model's public methods open and close their own scene.
constexpr float kPi = 3.14159265f;
constexpr D3DMATRIX kIdentityTransform = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// Creates and fills the vertex buffer, then the index buffer; the && chain stops at the first call
// that fails and returns false. Indices are 32-bit because unshared triangles soon pass the 16-bit
// limit: 50,000 of them need 150,000 indices.
template <class Vertex>
bool Upload(Direct3DDevice8* device, DWORD fvf, const std::vector<Vertex>& vertices,
            const std::vector<uint32_t>& indices, Ref<Direct3DVertexBuffer8>* vb, Ref<Direct3DIndexBuffer8>* ib) {
  const UINT vbytes = UINT(vertices.size() * sizeof(Vertex)), ibytes = UINT(indices.size() * 4);
  return SUCCEEDED(device->CreateVertexBuffer(vbytes, 0, fvf, D3DPOOL_MANAGED, vb)) &&
         SUCCEEDED(D3DVertexBuffer8SetData(vb->get(), 0, vbytes, 0, vertices.data())) &&
         SUCCEEDED(device->CreateIndexBuffer(ibytes, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, ib)) &&
         SUCCEEDED(D3DIndexBuffer8SetData(ib->get(), 0, ibytes, 0, indices.data()));
}

// Field order must follow the vertex format it is drawn with: position, diffuse colour, then one
// texture coordinate pair, 24 bytes in all.
struct ColorVertex {
  float x, y, z;
  D3DCOLOR color;
  float u, v;
};
struct LitVertex {
  float x, y, z;
  float nx, ny, nz;
};
struct LitTexturedVertex {
  float x, y, z;
  float nx, ny, nz;
  float u, v;
};
constexpr DWORD kLitTexturedFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

// A 256 x 256 texture with detail at every texel, so bilinear reads vary;
// with `alpha`, the alpha varies too.
Ref<Direct3DTexture8> NoiseTexture(bool alpha = false) {
  // The fixed seed gives the same texels on every run, which keeps timings comparable. The
  // generator relies on unsigned arithmetic wrapping at 32 bits.
  Ref<Direct3DTexture8> t = MakeRef<Direct3DTexture8>();
  t->levels.resize(1);
  t->levels[0].width = t->levels[0].height = 256;
  uint32_t seed = 7;
  for (int i = 0; i < 256 * 256; ++i) {
    seed = seed * 1664525u + 1013904223u;
    // With alpha, the whole word becomes the texel, so its top byte is a varying alpha. Otherwise
    // the upper 24 bits move down into the colour and alpha is forced to 0xFF.
    t->levels[0].texels.push_back(alpha ? seed : 0xFF000000u | (seed >> 8));
  }
  return t;
}

bool Lit(FillMode m) { return m == FillMode::kLit || m == FillMode::kSpecular || m == FillMode::kEightLights; }

// One directional light, or eight: four directional and four point lights.
void SetLights(Direct3DDevice8& dev, FillMode mode) {
  // The material and all eight light slots are written on each call, so nothing from an earlier
  // mode survives in them.
  D3DMATERIAL8 material{};
  material.Diffuse = material.Ambient = {0.8f, 0.6f, 0.4f, 1};
  material.Specular = {0.5f, 0.5f, 0.5f, 1};
  material.Power = 20;
  dev.SetMaterial(material);
  const int count = mode == FillMode::kEightLights ? 8 : 1;
  for (int i = 0; i < 8; ++i) {
    D3DLIGHT8 light{};
    light.Type = i < 4 ? D3DLIGHT_DIRECTIONAL : D3DLIGHT_POINT;
    // Each light gets an equal share, 1/8 = 0.125 with eight lights, so the sum stays at 1 and
    // extra lights add work rather than brightness.
    light.Diffuse = light.Specular = {1.0f / float(count), 1.0f / float(count), 1.0f / float(count), 1};
    light.Direction = {0.2f - 0.1f * float(i), -0.3f + 0.05f * float(i), 1.0f};
    // Only the point lights use this. Lights 4 to 7 land on (-0.5, -0.5), (0.5, -0.5), (-0.5, 0.5)
    // and (0.5, 0.5), in front of the quad at z 0.5.
    light.Position = {float(i % 2) - 0.5f, float(i / 2 % 2) - 0.5f, -1.0f};
    light.Range = 100;
    light.Attenuation0 = 1;
    light.Attenuation1 = 0.2f;
    dev.SetLight(DWORD(i), light);
    // Lights past the count are switched off explicitly; otherwise a one-light draw after an
    // eight-light one would keep the other seven.
    dev.LightEnable(DWORD(i), i < count);
  }
}

}  // namespace

// --- Device ------------------------------------------------------------------

BenchDevice::BenchDevice(int w, int h, int threads, bool colour32) : width(w), height(h) {
  host::WindowConfig config;
  config.headless = true;
  config.width = w;
  config.height = h;
  window = host::CreateWindow(config, &error);
  if (!window) return;
  if (colour32) {
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = UINT(w);
    p.BackBufferHeight = UINT(h);
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.Windowed = 1;
    p.hDeviceWindow = window.get();
    p.EnableAutoDepthStencil = 1;
    p.AutoDepthStencilFormat = D3DFMT_D24X8;
    CreateDirectX8()->Direct3DCreate()->CreateDevice(0, D3DDEVTYPE_HAL, window.get(), 0, &p, &device);
  } else {
    device = CreateOffscreenDevice(UINT(w), UINT(h), true, window.get());
  }
  // Both branches are judged by this one test: the result code of CreateDevice is not kept, only
  // whether a device came back.
  if (!device) {
    error = "device creation failed";
    return;
  }
  device->SetThreadCount(UINT(threads));
  d3dx = CreateD3DX8();
  font = MakeRef<StdFont>();
  font->Name = "Verdana";
  font->Size = 12;
  fontView = font->QueryIFont();
  if (!fontView || !fontView->hFont() || FAILED(d3dx->CreateFont(device.get(), fontView->hFont(), &overlay))) {
    error = "no overlay font";
    return;
  }
  ok = true;
}

void BenchDevice::EmptyFrame() {
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  device->BeginScene();
  device->EndScene();
  device->Present(nullptr, nullptr, nullptr, nullptr);
}

// Call between BeginScene and EndScene. The rectangles are stacked, rows 0 to 20 and 20 to 40, so
// the lines do not overlap.
void BenchDevice::Overlay(const char* first, const char* second) {
  RECT a{0, 0, 75, 20}, b{0, 20, 200, 40};
  d3dx->DrawText(overlay.get(), 0xFFFFCC00, first, &a, DT_TOP | DT_LEFT);
  d3dx->DrawText(overlay.get(), 0xFFFFCC00, second, &b, DT_TOP | DT_LEFT);
}

// --- Full-screen quads -------------------------------------------------------

FullScreenQuad::FullScreenQuad(BenchDevice& d, FillMode mode) : d_(d), mode_(mode) {
  // Corners run top left, top right, bottom left, bottom right. The two triangles share the
  // diagonal 1-2 and have the same winding.
  const std::vector<uint32_t> indices = {0, 1, 2, 2, 1, 3};
  const float x[4] = {-1, 1, -1, 1}, y[4] = {1, 1, -1, -1};
  if (Lit(mode)) {
    std::vector<LitVertex> v;
    // The normals lean outwards by 0.3 at the corners and face the viewer, so the lighting result
    // varies across the quad instead of being flat.
    for (int i = 0; i < 4; ++i) v.push_back({x[i], y[i], 0.5f, 0.3f * x[i], 0.3f * y[i], -1.0f});
    fvf_ = D3DFVF_XYZ | D3DFVF_NORMAL;
    stride_ = sizeof(LitVertex);
    Upload(d.device.get(), fvf_, v, indices, &vertices_, &indices_);
  } else {
    std::vector<ColorVertex> v;
    const D3DCOLOR colors[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    // Texture coordinates run from 0 to 4: x = -1 gives 0 and x = 1 gives (1 + 1) * 2 = 4. The
    // 256-texel texture thus spans 1024 texels each way under wrap addressing.
    for (int i = 0; i < 4; ++i) v.push_back({x[i], y[i], 0.5f, colors[i], (x[i] + 1) * 2, (1 - y[i]) * 2});
    fvf_ = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    stride_ = sizeof(ColorVertex);
    Upload(d.device.get(), fvf_, v, indices, &vertices_, &indices_);
    if (mode == FillMode::kTextured) texture_ = NoiseTexture();
    if (mode == FillMode::kBlended || mode == FillMode::kAlphaTested) texture_ = NoiseTexture(true);
  }
}

HRESULT FullScreenQuad::Draw() {
  Direct3DDevice8& dev = *d_.device;
  // With all three transforms at identity, the corners at -1 and 1 are already clip coordinates
  // and cover any back buffer size.
  dev.SetTransform(D3DTS_WORLD, kIdentityTransform);
  dev.SetTransform(D3DTS_VIEW, kIdentityTransform);
  dev.SetTransform(D3DTS_PROJECTION, kIdentityTransform);
  dev.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev.SetRenderState(D3DRS_LIGHTING, Lit(mode_));
  // In the untextured modes this is null, which also unbinds whatever an earlier scene left on
  // stage 0.
  dev.SetTexture(0, texture_.get());
  dev.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  dev.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  if (Lit(mode_)) SetLights(dev, mode_);
  // Blended: the texture's alpha (noise) over what is there; alpha tested:
  // about half the pixels kept.
  dev.SetRenderState(D3DRS_ALPHABLENDENABLE, mode_ == FillMode::kBlended);
  dev.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dev.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  dev.SetRenderState(D3DRS_ALPHATESTENABLE, mode_ == FillMode::kAlphaTested);
  // An alpha of 0x80 passes and 0x7F fails.
  dev.SetRenderState(D3DRS_ALPHAREF, 0x80);
  dev.SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  dev.SetRenderState(D3DRS_SPECULARENABLE, mode_ == FillMode::kSpecular);
  const HRESULT hr = dev.DrawIndexedWithFormat(vertices_.get(), stride_, fvf_, indices_.get(), 0, 4, 0, 2);
  // Confetti and the keyframe model never set these three states, so they must be off again before
  // those draw. The result is held in `hr` so that this happens even when the draw fails.
  dev.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
  dev.SetRenderState(D3DRS_ALPHATESTENABLE, 0);
  dev.SetRenderState(D3DRS_SPECULARENABLE, 0);
  return hr;
}

// --- Small triangles ---------------------------------------------------------

Confetti::Confetti(BenchDevice& d, int count, float size, bool texturedLit)
    : d_(d), count_(count), texturedLit_(texturedLit) {
  uint32_t seed = 99;
  // Keeps the top 24 bits, which a float holds exactly, so the result is at least 0 and always
  // below 1.
  auto next = [&seed] { return float((seed = seed * 1664525u + 1013904223u) >> 8) / float(1 << 24); };
  // Clip space is 2 units wide, so a pixel is 2 / width. At 640 x 480 a size of 4 gives 0.0125
  // across and 0.0167 down, a triangle of 4 * 4 / 2 = 8 pixels.
  const float sx = 2 * size / float(d.width), sy = 2 * size / float(d.height);
  std::vector<uint32_t> indices(size_t(count) * 3);
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint32_t(i);
  if (texturedLit) {
    std::vector<LitTexturedVertex> v;
    const float px = 2.0f / float(d.width), py = 2.0f / float(d.height);
    for (int t = 0; t < count; ++t) {
      // The order of the next() calls fixes the scene. Separate declarators are evaluated left to
      // right; moving the calls into function arguments would lose that guarantee.
      const float cx = next() * 2 - 1, cy = next() * 2 - 1, z = next(), side = 2 + 2 * next();
      // (c, s) and (-s, c) are perpendicular sides in pixels. They are scaled to clip space only
      // afterwards, so the right angle survives on a back buffer that is not square.
      const float turn = next() * 2 * kPi, c = std::cos(turn) * side, s = std::sin(turn) * side;
      const float nx = next() - 0.5f, ny = next() - 0.5f, u = next(), w = next();
      v.push_back({cx, cy, z, nx, ny, -1.0f, u, w});
      // A step of 0.02 is about 5 texels of the 256, spread over a side of 2 to 4 pixels.
      v.push_back({cx + c * px, cy + s * py, z, nx, ny, -1.0f, u + 0.02f, w});
      v.push_back({cx - s * px, cy + c * py, z, nx, ny, -1.0f, u, w + 0.02f});
    }
    Upload(d.device.get(), kLitTexturedFvf, v, indices, &vertices_, &indices_);
    texture_ = NoiseTexture();
    return;
  }
  std::vector<ColorVertex> v;
  for (int t = 0; t < count; ++t) {
    const float cx = next() * 2 - 1, cy = next() * 2 - 1, z = next();
    // The product stays within 24 bits, so it cannot disturb the opaque alpha byte.
    const D3DCOLOR color = 0xFF000000u | uint32_t(next() * 16777215.0f);
    v.push_back({cx, cy, z, color, 0, 0});
    v.push_back({cx + sx, cy, z, color, 0, 0});
    // Clip y points up, so subtracting moves down the screen. Triangles near the right or bottom
    // edge may hang partly outside it.
    v.push_back({cx, cy - sy, z, color, 0, 0});
  }
  Upload(d.device.get(), D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, v, indices, &vertices_, &indices_);
}

HRESULT Confetti::Draw() {
  Direct3DDevice8& dev = *d_.device;
  dev.SetTransform(D3DTS_WORLD, kIdentityTransform);
  dev.SetTransform(D3DTS_VIEW, kIdentityTransform);
  dev.SetTransform(D3DTS_PROJECTION, kIdentityTransform);
  dev.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev.SetRenderState(D3DRS_LIGHTING, texturedLit_);
  dev.SetTexture(0, texture_.get());
  if (texturedLit_) {
    dev.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    dev.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    SetLights(dev, FillMode::kLit);
    return dev.DrawIndexedWithFormat(vertices_.get(), sizeof(LitTexturedVertex), kLitTexturedFvf, indices_.get(), 0,
                                     UINT(count_ * 3), 0, UINT(count_));
  }
  return dev.DrawIndexedWithFormat(vertices_.get(), sizeof(ColorVertex), D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1,
                                   indices_.get(), 0, UINT(count_ * 3), 0, UINT(count_));
}

// --- Keyframe model ------------------------------------------------------------

KeyframeScene::KeyframeScene(BenchDevice& d, const std::string& dir) : d_(d) {
  const std::string prefix = dir + "/";
  // The poses split a 2500 ms cycle into thirds, rounded to whole milliseconds.
  const int32_t times[4] = {0, 833, 1667, 2500};
  for (int i = 0; i < 4; ++i) {
    std::string problem;
    frames_.push_back(LoadKeyFrame(d.d3dx.get(), d.device.get(), prefix + "frame" + std::to_string(i) + ".x", prefix,
                                   times[i], &problem));
    if (!problem.empty()) {
      error = dir + ": " + problem + " (build the model's target first)";
      return;
    }
    // Reached only after a clean load, so `usable_` never lists a pose that reported a problem.
    usable_.push_back(i);
  }
  std::string problem;
  // Frame 0 is loaded a second time because Blend overwrites these vertices on every call; the
  // source poses must stay unchanged.
  working_ = LoadKeyFrame(d.d3dx.get(), d.device.get(), prefix + "frame0.x", prefix, 0, &problem);
  if (!problem.empty() || !IsComplete(frames_[3], uint32_t(working_.Vertices.size()))) {
    error = dir + ": the poses do not match";
    return;
  }

  Direct3DDevice8& dev = *d.device;
  D3DMATRIX turn, scale, view, projection;
  D3DXMatrixRotationY(&turn, kPi);
  D3DXMatrixScaling(&scale, 0.3f, 0.3f, 0.3f);
  // Vectors are rows, so the left matrix applies first: turn, then scale. `away` is multiplied in
  // last, which keeps its offset in unscaled world units.
  D3DXMatrixMultiply(&world_, &turn, &scale);
  // Behind the camera: every vertex is processed, no triangle is drawn.
  D3DMATRIX away = kIdentityTransform;
  // The offset puts the model's origin at (0, 165, 180), which is (0, 90, 120) from the eye. The
  // view direction is (0, -0.6, -0.8), so its depth is -54 - 96 = -150, well behind the camera.
  away.m[3][1] = 165;
  away.m[3][2] = 180;
  D3DXMatrixMultiply(&hidden_, &world_, &away);
  const D3DVECTOR eye{0, 75, 60}, at{0, 30, 0}, up{0, 1, 0};
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovLH(&projection, kPi / 4, float(d.width) / float(d.height), 0.1f, 500.0f);
  // View, projection and light are set only here. Drawing a quad or confetti on the same device
  // replaces the transforms, and Frame does not put them back.
  dev.SetTransform(D3DTS_VIEW, view);
  dev.SetTransform(D3DTS_PROJECTION, projection);
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1, 1, 1, 1};
  const D3DVECTOR direction{0, -1, -0.1f};
  D3DXVec3Normalize(&light.Direction, &direction);
  dev.SetLight(0, light);
  dev.LightEnable(0, 1);
  ok = true;
}

void KeyframeScene::Blend(int32_t elapsed) {
  // The remainder loops the animation: 2516 ms is treated as 16 ms.
  const KeyFramePair pair = ChooseKeyFrames(elapsed % 2500, frames_.data(), usable_.data(), int(usable_.size()));
  const uint32_t n = VertexCount();
  BlendVertices(frames_[size_t(pair.lower)].Vertices.data(), frames_[size_t(pair.upper)].Vertices.data(), pair.factor,
                working_.Vertices.data(), n);
  // The blend runs in system memory, so the mesh still holds the previous pose until this upload.
  // It must come before DrawModel.
  D3DXMeshVertexBuffer8SetData(working_.Mesh.get(), 0, int32_t(sizeof(MeshVertex) * n), 0, working_.Vertices.data());
}

// The caller sets the world transform and opens the scene first; that transform is all that
// separates a visible draw from a hidden one.
void KeyframeScene::DrawModel() {
  Direct3DDevice8& dev = *d_.device;
  dev.SetRenderState(D3DRS_LIGHTING, 1);
  dev.SetRenderState(D3DRS_AMBIENT, 0x00404040);
  dev.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  dev.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  dev.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  // Material, texture and mesh subset share the index `i`, so both must be set before the subset
  // is drawn.
  for (int32_t i = 0; i < working_.MaterialCount; ++i) {
    dev.SetMaterial(working_.Materials[size_t(i)]);
    dev.SetTexture(0, working_.Textures[size_t(i)].get());
    working_.Mesh->DrawSubset(DWORD(i));
  }
}

void KeyframeScene::VertexWork(int32_t elapsed) {
  Blend(elapsed);
  d_.device->SetTransform(D3DTS_WORLD, hidden_);
  d_.device->BeginScene();
  DrawModel();
  d_.device->EndScene();
}

void KeyframeScene::Frame(int32_t elapsed) {
  Blend(elapsed);
  Direct3DDevice8& dev = *d_.device;
  dev.SetTransform(D3DTS_WORLD, world_);
  dev.Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  dev.BeginScene();
  DrawModel();
  // Drawn after the model and before EndScene, so the text lies on top. Both strings are
  // constants, which keeps the text work equal for every model.
  d_.Overlay("60fps", "Vertices In Model: 2982");
  dev.EndScene();
  dev.Present(nullptr, nullptr, nullptr, nullptr);
}
