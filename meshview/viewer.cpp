/*
 * Puts a loaded model on a software Direct3D 8 device and draws it a frame at a time, with
 * optional text on top. Start has to succeed before Draw, which uses the device without checking
 * it; calling Start again remakes the device, the model's buffers and the font for a new size.
 * Draw poses the model, sets the frame-wide states, draws the subsets in two passes and then the
 * overlay. SetState leaves culling, alpha testing, blending, depth writes and the alpha operation
 * alone, so DrawSubsets must put those back itself.
 */
#include "meshview/viewer.h"

#include <cstdio>
#include <new>

#include "platform/util/font.h"

namespace {

constexpr D3DCOLOR kOverlayColour = 0xFFFFCC00;
constexpr int kOverlayBottom = 70;  // of the file, counts and set lines; H's keys go below
constexpr const char* kKeys =
    "Left drag: orbit\nRight drag: pan\nWheel: zoom\nF: frame the model\nSpace: pause / resume\n"
    "N / P: next / previous set\nW: wireframe\nL: lighting\nB: bind pose\nH: hide the keys\nEscape: quit";
// Alpha-tested texels are kept from half way up, where a filtered edge
// between 0 and 255 lies.
constexpr DWORD kAlphaTestRef = 0x80;
// Put back after each masked or blended subset. Opaque subsets never set the alpha operation, so
// they rely on finding this one.
constexpr DWORD kDefaultAlphaOp = D3DTOP_SELECTARG1;

// The colour and depth formats to ask for, best first.
struct Formats {
  DWORD colour, depth;
};
// Tried as pairs: 16-bit colour comes only with 16-bit depth, never with the 24-bit one.
constexpr Formats kFormats[] = {{D3DFMT_X8R8G8B8, D3DFMT_D24X8}, {D3DFMT_R5G6B5, D3DFMT_D16}};

}  // namespace

// Takes the first format pair the device accepts. The Direct3D and D3DX objects are made once and
// kept across restarts; only the device is replaced. Reads width_ and height_, so they must be set
// before the call.
bool Viewer::CreateDevice(PresentTarget* window, std::string* reason) {
  if (!d3d_) d3d_ = CreateDirectX8()->Direct3DCreate();
  if (!d3dx_) d3dx_ = CreateD3DX8();
  device_.reset();
  for (const Formats& f : kFormats) {
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = UINT(width_);
    params.BackBufferHeight = UINT(height_);
    params.BackBufferFormat = f.colour;
    params.BackBufferCount = 1;
    params.SwapEffect = D3DSWAPEFFECT_FLIP;
    params.hDeviceWindow = window;
    params.Windowed = 1;
    params.EnableAutoDepthStencil = 1;
    params.AutoDepthStencilFormat = f.depth;
    if (SUCCEEDED(
            d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &device_)) &&
        device_)
      return true;
  }
  *reason = "no device for a " + std::to_string(width_) + " x " + std::to_string(height_) + " picture";
  return false;
}

bool Viewer::Start(PresentTarget* window, int width, int height, bool overlay, std::string* reason) {
  try {
    return StartWithin(window, width, height, overlay, reason);
  } catch (const std::bad_alloc&) {
    // The mesh and the device go first, which gives their memory back before the message below has
    // to allocate its strings.
    drawn_.mesh.reset();
    device_.reset();
    *reason =
        "out of memory putting the model on a " + std::to_string(width) + " x " + std::to_string(height) + " device";
    return false;
  }
}

// Does the work of Start and may throw std::bad_alloc, which Start turns into a reason. A failed
// device or model ends it with false, while a missing font only adds a warning.
bool Viewer::StartWithin(PresentTarget* window, int width, int height, bool overlay, std::string* reason) {
  width_ = width;
  height_ = height;
  // The mesh and the font were made on the old device, so they are let go before CreateDevice
  // replaces it.
  drawn_.mesh.reset();
  font_.reset();
  if (!CreateDevice(window, reason)) return false;
  if (const HRESULT hr = CreateDeviceModel(model_, device_.get(), &drawn_, &warnings_); FAILED(hr)) {
    *reason = hr == E_OUTOFMEMORY ? "out of memory putting the model's buffers on the device"
                                  : "the device refused the model's buffers";
    return false;
  }
  // font_ stays null on this path and when CreateFont fails, and Draw takes a null font as no
  // overlay.
  if (!overlay) return true;
  Ref<StdFont> face = MakeRef<StdFont>();
  face->Name = "Verdana";
  face->Size = 12;
  Ref<IFont> view = face->QueryIFont();
  const HFONT handle = view ? view->hFont() : nullptr;
  if (!handle || FAILED(d3dx_->CreateFont(device_.get(), handle, &font_)))
    warnings_.push_back("no font for the overlay");
  return true;
}

void Viewer::SetState(const ViewCamera& camera, const ViewState& state) {
  Direct3DDevice8* d = device_.get();
  d->SetRenderState(D3DRS_LIGHTING, model_.HasNormals() && state.lighting ? 1 : 0);
  d->SetRenderState(D3DRS_AMBIENT, kGlobalAmbient);
  d->SetRenderState(D3DRS_ZENABLE, 1);
  d->SetRenderState(D3DRS_FILLMODE, state.wireframe ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
  d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  d->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
  d->SetTransform(D3DTS_WORLD, camera.World());
  // A scaling world matrix stretches the normals too, and lighting needs them at unit length.
  // Without a scale the extra work is skipped.
  d->SetRenderState(D3DRS_NORMALIZENORMALS, camera.ScaleExponent() != 0 ? 1 : 0);
  d->SetTransform(D3DTS_VIEW, camera.View());
  // The division is done in doubles: 640 x 480 gives 1.333, where whole numbers would give 1 and a
  // distorted picture.
  d->SetTransform(D3DTS_PROJECTION, camera.Projection(double(width_) / double(height_)));
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1, 1, 1, 1};
  light.Specular = {1, 1, 1, 1};
  light.Direction = camera.LightDirection();
  d->SetLight(0, light);
  d->LightEnable(0, 1);
}

void Viewer::Draw(const ViewCamera& camera, const ViewState& state) {
  Direct3DDevice8* d = device_.get();
  // Worked out once and handed to both the pose and the overlay, so the time shown is the time
  // posed.
  const double intoSet = model_.pose->TimeIntoSet(state.set, state.timeMs);
  PoseModel(model_, state.bindPose ? -1 : state.set, intoSet, drawn_, d);
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
  d->BeginScene();
  SetState(camera, state);
  DrawSubsets(false);
  DrawSubsets(true);
  // The last subset leaves its texture bound and perhaps specular on; both are cleared before the
  // overlay and the next frame.
  d->SetTexture(0, nullptr);
  d->SetRenderState(D3DRS_SPECULARENABLE, 0);
  if (font_) DrawOverlay(state, intoSet);
  d->EndScene();
  d->Present(nullptr, nullptr, nullptr, nullptr);
}

// The opaque and alpha-tested subsets first (alpha-tested ones with both
// sides, which show through their holes), then the blended ones over them
// without writing depth, each twice: its back faces, then its front faces,
// so that the far side of a see-through closed surface shows behind its near
// side. The alpha comes from the texture (when there is one) times
// the material's.
void Viewer::DrawSubsets(bool blended) {
  Direct3DDevice8* d = device_.get();
  if (blended) {
    // Source alpha blending: a texel with alpha 0.25 gives a quarter of its own colour and three
    // quarters of what is already there.
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Depth is still tested, so opaque surfaces in front hide blended ones, but blended faces
    // cannot hide each other.
    d->SetRenderState(D3DRS_ZWRITEENABLE, 0);
  }
  // One index serves the materials, alpha modes, textures and mesh subsets, so those lists must
  // stay parallel.
  for (size_t i = 0; i < model_.materials.size(); ++i) {
    const AlphaMode mode = drawn_.alphaModes[i];
    // Lets each subset through in exactly one of the two passes: blended ones when `blended` is
    // true, opaque and masked ones when it is false.
    if ((mode == AlphaMode::kBlend) != blended) continue;
    Direct3DTexture8* texture = drawn_.textures[i].get();
    d->SetRenderState(D3DRS_SPECULARENABLE, model_.materials[i].Power > 0 ? 1 : 0);
    d->SetMaterial(model_.materials[i]);
    d->SetTexture(0, texture);
    // The texture's alpha (argument 1) times the diffuse one (argument 2).
    if (mode != AlphaMode::kOpaque)
      d->SetTextureStageState(0, D3DTSS_ALPHAOP, texture ? D3DTOP_MODULATE : D3DTOP_SELECTARG2);
    if (mode == AlphaMode::kMask) {
      d->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
      // With the reference at 128, a texel of alpha 127 is dropped and one of 128 is kept, whole
      // and with its depth written.
      d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
      d->SetRenderState(D3DRS_ALPHAREF, kAlphaTestRef);
      d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
      drawn_.mesh->DrawSubset(DWORD(i));
      d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
      d->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    } else if (mode == AlphaMode::kBlend) {
      // Culling clockwise faces removes the front ones and leaves the back; the counter-clockwise
      // setting after it does the reverse and is also the state later subsets expect.
      d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
      drawn_.mesh->DrawSubset(DWORD(i));
      d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
      drawn_.mesh->DrawSubset(DWORD(i));
    } else {
      drawn_.mesh->DrawSubset(DWORD(i));
    }
    if (mode != AlphaMode::kOpaque) d->SetTextureStageState(0, D3DTSS_ALPHAOP, kDefaultAlphaOp);
  }
  if (blended) {
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    d->SetRenderState(D3DRS_ZWRITEENABLE, 1);
  }
}

void Viewer::DrawOverlay(const ViewState& state, double intoSet) {
  if (!caption_.empty()) {
    RECT rect{4, 2, width_ - 4, 22};
    d3dx_->DrawText(font_.get(), kOverlayColour, caption_.c_str(), &rect, DT_TOP | DT_LEFT);
    return;
  }
  char text[512];
  // A set number outside the list gives null here, and the overlay then says there is no animation
  // instead of indexing past the end.
  const XAnimationSet* set =
      state.set >= 0 && size_t(state.set) < model_.scene.sets.size() ? &model_.scene.sets[size_t(state.set)] : nullptr;
  // Long names are cut to fit by snprintf, which still ends the text with a zero. Set index 0 of 3
  // reads "(1 of 3)", counted from one for the user.
  char animation[256];
  if (state.bindPose || !set)
    std::snprintf(animation, sizeof animation, "%s", set ? "bind pose" : "no animation");
  else
    std::snprintf(animation, sizeof animation, "%s (%d of %zu)  %.1f ms%s",
                  set->name.empty() ? "(unnamed)" : set->name.c_str(), state.set + 1, model_.scene.sets.size(), intoSet,
                  state.paused ? "  paused" : "");
  std::snprintf(text, sizeof text, "%s\n%u vertices, %u triangles\n%s", model_.fileName.c_str(),
                unsigned(model_.scene.mesh.vertexCount), unsigned(model_.scene.mesh.attributes.size()), animation);
  RECT rect{8, 4, width_ - 8, kOverlayBottom};
  d3dx_->DrawText(font_.get(), kOverlayColour, text, &rect, DT_TOP | DT_LEFT);
  if (!state.help) return;
  // Starts where the first block's rectangle ends, so the two texts do not overlap, and runs to
  // the bottom of the picture.
  RECT keys{8, kOverlayBottom, width_ - 8, height_};
  d3dx_->DrawText(font_.get(), kOverlayColour, kKeys, &keys, DT_TOP | DT_LEFT);
}
