// The root objects, device creation, buffers, and the frame-level calls:
// Clear, BeginScene/EndScene, Present and the draw entry points.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/device/cpu_limit.h"
#include "platform/device/device_impl.h"
#include "platform/device/fill_values.h"
#include "platform/device/fvf.h"
#include "platform/device/pixel.h"

// --- Root and Direct3D objects ------------------------------------------------

Ref<DirectX8> CreateDirectX8() { return Ref<DirectX8>::Adopt(new DirectX8()); }

Ref<Direct3D8> DirectX8::Direct3DCreate() { return Ref<Direct3D8>::Adopt(new Direct3D8()); }

namespace {

bool ColorFormatKnown(DWORD f) { return f == D3DFMT_R5G6B5 || f == D3DFMT_X8R8G8B8 || f == D3DFMT_A8R8G8B8; }
bool DepthFormatKnown(DWORD f) { return f == D3DFMT_D16 || f == D3DFMT_D24X8 || f == D3DFMT_D32; }

bool ValidSide(UINT side) { return side >= 1 && side <= kMaxBackBufferSide; }

bool ValidPresentParameters(const D3DPRESENT_PARAMETERS& p) {
  if (!ColorFormatKnown(p.BackBufferFormat) || !ValidSide(p.BackBufferWidth) || !ValidSide(p.BackBufferHeight))
    return false;
  return !p.EnableAutoDepthStencil || DepthFormatKnown(p.AutoDepthStencilFormat);
}

}  // namespace

// Depth buffers D16, D24X8 and D32, beside any of the back-buffer formats.
HRESULT Direct3D8::CheckDeviceFormat(UINT, DWORD, DWORD adapterFormat, DWORD usage, DWORD, DWORD checkFormat) {
  const bool depth = DepthFormatKnown(checkFormat) && usage == D3DUSAGE_DEPTHSTENCIL && ColorFormatKnown(adapterFormat);
  return depth ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D8::CreateDevice(UINT adapter, DWORD deviceType, HWND focusWindow, DWORD, D3DPRESENT_PARAMETERS* params,
                                Ref<Direct3DDevice8>* out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (adapter != 0 || deviceType != D3DDEVTYPE_HAL || !params || !ValidPresentParameters(*params))
    return D3DERR_INVALIDCALL;
  D3DPRESENT_PARAMETERS p = *params;
  if (!p.hDeviceWindow) p.hDeviceWindow = focusWindow;  // the platform presents to the focus window then
  try {
    *out = Ref<Direct3DDevice8>::Adopt(new Direct3DDevice8(p));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return D3D_OK;
}

// --- Device ------------------------------------------------------------------

// Parameters that CreateDevice would refuse give a device with no pixels,
// on which every draw is clipped away.
Direct3DDevice8::Direct3DDevice8(const D3DPRESENT_PARAMETERS& p) : impl_(std::make_unique<DeviceImpl>()) {
  DeviceImpl& d = *impl_;
  d.params = p;
  if (ValidPresentParameters(p)) {
    d.width = int(p.BackBufferWidth);
    d.height = int(p.BackBufferHeight);
  }
  d.pitch = (d.width + kBlockSize - 1) & ~(kBlockSize - 1);
  d.viewport = MakeViewport(d.width, d.height);
  const size_t pixels = size_t(d.pitch) * size_t(d.height);
  if (ValidPresentParameters(p)) d.colorFormat = p.BackBufferFormat;
  if (d.colorFormat == D3DFMT_R5G6B5)
    d.color.assign(pixels, 0);
  else
    d.color32.assign(pixels, 0);
  if (p.EnableAutoDepthStencil && DepthFormatKnown(p.AutoDepthStencilFormat)) {
    d.depthFormat = p.AutoDepthStencilFormat;
    if (d.depthFormat == D3DFMT_D16)
      d.depth.assign(pixels, 0xFFFF);
    else
      d.depth32.assign(pixels, kDepth24Max);
  } else {
    // Without a depth buffer the depth test starts off, as the platform has it.
    d.state.renderStates[D3DRS_ZENABLE] = D3DZB_FALSE;
    d.state.zEnable = false;
  }
  d.queue.Configure(d.width, d.height, d.pitch);
  d.pool.Resize(DefaultThreadCount());
}

Direct3DDevice8::~Direct3DDevice8() = default;

namespace {

// MC_THREADS as a count: 0 (one per CPU) when it is unset, empty or 0; -1
// when it is not a count.
long ThreadsVariable(const char** text) {
  const char* env = std::getenv("MC_THREADS");
  *text = env;
  if (!env || !*env) return 0;
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(env, &end, 10);
  return *end == '\0' && errno == 0 && n >= 0 && std::isdigit(static_cast<unsigned char>(env[0])) ? n : -1;
}

}  // namespace

int DefaultThreadCount() {
  const char* text = nullptr;
  if (const long n = ThreadsVariable(&text); n > 0) return int(std::min<long>(n, kMaxThreads));
  return std::min(AvailableCpus(), kMaxThreads);
}

std::string ThreadsVariableProblem() {
  const char* text = nullptr;
  if (ThreadsVariable(&text) >= 0) return {};
  return std::string("MC_THREADS='") + text +
         "' is not a thread count (0 for one per CPU, or 1 or more); using one per CPU";
}

HRESULT Direct3DDevice8::SetThreadCount(UINT count) {
  DeviceImpl& d = *impl_;
  const int wanted = count == 0 ? std::min(AvailableCpus(), kMaxThreads) : int(std::min<UINT>(count, kMaxThreads));
  if (wanted == d.pool.Threads()) return D3D_OK;
  d.Flush();
  d.pool.Resize(wanted);
  return d.pool.Threads() == wanted ? D3D_OK : E_OUTOFMEMORY;
}

UINT Direct3DDevice8::GetThreadCount() const { return UINT(impl_->pool.Threads()); }

uint64_t Direct3DDevice8::GetWorkerWakes() const { return impl_->pool.Wakes(); }

void Direct3DDevice8::RunJobs(UINT count, void (*job)(void* context, UINT index), void* context, UINT width) {
  const int threads = int(std::min<UINT>(width, INT32_MAX));
  for (UINT start = 0; start < count; start += INT32_MAX) {  // the pool counts jobs in an int
    const int jobs = int(std::min<UINT>(count - start, INT32_MAX));
    impl_->pool.Run(
        jobs, [&](int i) { job(context, start + UINT(i)); }, threads, &impl_->jobBudget);
  }
}

BackBufferView Direct3DDevice8::BackBuffer() {
  DeviceImpl& d = *impl_;
  d.Flush();
  d.queue.Written(true, false);
  const FrameBuffers b = d.Buffers();
  return {b.color, d.width, d.height, d.pitch, b.color32};
}

BackBufferView Direct3DDevice8::BackBuffer(const RECT& writes) {
  DeviceImpl& d = *impl_;
  d.Flush();
  d.queue.ColorWritten({writes.Left, writes.Top, writes.Right, writes.Bottom});
  const FrameBuffers b = d.Buffers();
  return {b.color, d.width, d.height, d.pitch, b.color32};
}

const uint16_t* Direct3DDevice8::DepthBuffer() {
  impl_->depthHandedOut = true;
  impl_->Flush();
  return impl_->depth.empty() ? nullptr : impl_->depth.data();
}

const uint32_t* Direct3DDevice8::DepthBuffer32() {
  impl_->depthHandedOut = true;
  impl_->Flush();
  return impl_->depth32.empty() ? nullptr : impl_->depth32.data();
}

bool Direct3DDevice8::InScene() const { return impl_->inScene; }

HRESULT Direct3DDevice8::BeginScene() {
  if (impl_->inScene) return D3DERR_INVALIDCALL;
  impl_->inScene = true;
  return D3D_OK;
}

HRESULT Direct3DDevice8::EndScene() {
  if (!impl_->inScene) return D3DERR_INVALIDCALL;
  impl_->inScene = false;
  impl_->Flush();
  return D3D_OK;
}

namespace {

// The calling thread clears small targets alone: the workers' caches would
// gain lines that its next read of the frame must fetch back. Large ones
// are cleared in bands of at least kClearBand pixels.
constexpr size_t kParallelClear = size_t(1) << 20;
// Likewise for the present: smaller frames go to the target whole.
constexpr size_t kParallelPresent = size_t(1) << 20;
constexpr size_t kClearBand = size_t(1) << 18;

// Clear values in the buffers' own formats.
struct ClearValues {
  uint32_t color;  // 5-6-5 or 0xAARRGGBB
  uint32_t depth;  // 16 or 24 bits
};

ClearValues ClearValuesFor(const DeviceImpl& d, D3DCOLOR color, float z) {
  ClearValues v;
  if (d.colorFormat == D3DFMT_R5G6B5)
    v.color = ColorTo565(color);
  else
    v.color = d.colorFormat == D3DFMT_X8R8G8B8 ? color | 0xFF000000u : color;
  v.depth = d.depthFormat == D3DFMT_D16 ? uint32_t(DepthToUnorm(z)) : uint32_t(DepthToUnorm24(z));
  return v;
}

template <class T, class A>
void FillRange(std::vector<T, A>& buffer, size_t begin, size_t end, uint32_t value) {
  if (!buffer.empty()) FillValues(buffer.data() + begin, end - begin, T(value));
}

void ClearWhole(DeviceImpl& d, bool target, bool depth, const ClearValues& v) {
  const size_t pixels = size_t(d.pitch) * size_t(d.height);
  const int bands = pixels < kParallelClear ? 1 : int(std::min<size_t>(size_t(d.pool.Threads()), pixels / kClearBand));
  d.pool.Run(bands, [&](int band) {
    const size_t begin = pixels * size_t(band) / size_t(bands), end = pixels * size_t(band + 1) / size_t(bands);
    if (target) FillRange(d.color, begin, end, v.color), FillRange(d.color32, begin, end, v.color);
    if (depth) FillRange(d.depth, begin, end, v.depth), FillRange(d.depth32, begin, end, v.depth);
  });
}

template <class T, class A>
void FillRect(std::vector<T, A>& buffer, int pitch, const D3DRECT& r, uint32_t value) {
  if (buffer.empty()) return;
  for (int y = r.y1; y < r.y2; ++y)
    FillValues(buffer.data() + size_t(y) * size_t(pitch) + size_t(r.x1), size_t(r.x2 - r.x1), T(value));
}

// The part of `r` inside the target; empty rectangles come back with x1 >= x2 or y1 >= y2.
D3DRECT Intersect(const D3DRECT& r, int width, int height) {
  return {std::max(r.x1, 0), std::max(r.y1, 0), std::min(r.x2, width), std::min(r.y2, height)};
}

}  // namespace

// A count of 0 clears the whole target, row padding included.
HRESULT Direct3DDevice8::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD) {
  DeviceImpl& d = *impl_;
  constexpr DWORD kKnown = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER;
  if (flags == 0 || (flags & ~kKnown) != 0 || (count > 0 && !rects)) return D3DERR_INVALIDCALL;
  const bool target = flags & D3DCLEAR_TARGET, depth = flags & D3DCLEAR_ZBUFFER;
  if (depth && (!d.HasDepth() || !(z >= 0.0f && z <= 1.0f))) return D3DERR_INVALIDCALL;
  const ClearValues v = ClearValuesFor(d, color, depth ? z : 1.0f);
  if (count == 0) {
    // After the draws still queued. Both buffers are cleared by each tile
    // just before it draws, in the drawing thread's cache, and not at all
    // where a tile still holds the value (frame_queue.h); everything that
    // reads the pixels flushes first. The depth is cleared at once once
    // DepthBuffer() has handed it out, so the pointer reads what Clear
    // wrote. Buffers too large for the caches gain nothing from tiles and
    // are cleared at once, in bands.
    d.Flush();
    const bool small = size_t(d.pitch) * size_t(d.height) < kParallelClear;
    const bool deferTarget = target && small, deferDepth = depth && !d.depthHandedOut && small;
    ClearWhole(d, target && !deferTarget, depth && !deferDepth, v);
    d.queue.Written(target && !deferTarget, depth && !deferDepth);
    if (deferTarget && d.queue.SharedLastFrame()) d.pool.WakeAhead();
    if (deferTarget) d.queue.SetColorClear(v.color);
    if (deferDepth) d.queue.SetDepthClear(v.depth);
    return D3D_OK;
  }
  d.Flush();
  for (DWORD i = 0; i < count; ++i) {
    const D3DRECT r = Intersect(rects[i], d.width, d.height);
    if (r.x1 >= r.x2 || r.y1 >= r.y2) continue;
    if (target) FillRect(d.color, d.pitch, r, v.color), FillRect(d.color32, d.pitch, r, v.color);
    if (depth) FillRect(d.depth, d.pitch, r, v.depth), FillRect(d.depth32, d.pitch, r, v.depth);
  }
  d.queue.Written(target, depth);
  return D3D_OK;
}

// The whole back buffer goes to the window; source and destination
// rectangles and dirty regions are not supported and are ignored.
HRESULT Direct3DDevice8::Present(const RECT*, const RECT*, HWND overrideWindow, const void*) {
  DeviceImpl& d = *impl_;
  PresentTarget* window = overrideWindow ? overrideWindow : d.params.hDeviceWindow;
  d.Flush();
  if (!window || d.width <= 0) return d.pool.Rest(), D3D_OK;
  if (!d.color32.empty()) {
    d.pool.Rest();  // the next frame is a while away: the workers sleep now
    window->PresentFrame32(d.color32.data(), d.width, d.height, d.pitch);
    return D3D_OK;
  }
  const size_t pixels = size_t(d.width) * size_t(d.height);
  // A small frame the caller and a worker drew by rows is widened by rows
  // the same way, while the worker still watches for the next run: each
  // thread's rows are in its own cache.
  const int split = d.queue.WorkerRowsFrom();
  if (pixels < kParallelPresent && split < d.height && window->BeginFrame(d.width, d.height)) {
    d.pool.RunFromBothEnds(
        2,
        [&](int band) {
          const int first = band == 0 ? 0 : split, last = band == 0 ? split : d.height;
          window->PresentRows(d.color.data() + size_t(first) * size_t(d.pitch), d.width, first, last - first, d.pitch);
        },
        &d.presentBudget);
    window->EndFrame();
    d.pool.Rest();
    return D3D_OK;
  }
  d.pool.Rest();
  if (pixels < kParallelPresent || d.pool.Threads() == 1 || !window->BeginFrame(d.width, d.height)) {
    window->PresentFrame(d.color.data(), d.width, d.height, d.pitch);
    return D3D_OK;
  }
  const int bands = int(std::min<size_t>(size_t(d.pool.Threads()) * 2, size_t(d.height)));
  d.pool.Run(bands, [&](int band) {
    const int first = d.height * band / bands, last = d.height * (band + 1) / bands;
    window->PresentRows(d.color.data() + size_t(first) * size_t(d.pitch), d.width, first, last - first, d.pitch);
  });
  window->EndFrame();
  d.pool.Rest();
  return D3D_OK;
}

HRESULT Direct3DDevice8::DrawIndexedPrimitive(DWORD type, UINT minIndex, UINT numVertices, UINT startIndex,
                                              UINT primCount) {
  if (type != D3DPT_TRIANGLELIST) return D3DERR_INVALIDCALL;
  const DeviceState& s = impl_->state;
  const DrawCall call{s.stream.get(), s.stride,    s.fvf,      s.indices.get(), s.baseVertex,
                      minIndex,       numVertices, startIndex, primCount};
  return ExecuteDraw(*impl_, call);
}

HRESULT Direct3DDevice8::DrawIndexedWithFormat(Direct3DVertexBuffer8* vertices, UINT stride, DWORD fvf,
                                               Direct3DIndexBuffer8* indices, UINT minIndex, UINT numVertices,
                                               UINT startIndex, UINT primCount) {
  const DrawCall call{vertices, stride, fvf, indices, 0, minIndex, numVertices, startIndex, primCount};
  return ExecuteDraw(*impl_, call);
}

// --- Buffers -----------------------------------------------------------------

HRESULT Direct3DDevice8::CreateVertexBuffer(UINT length, DWORD, DWORD fvf, DWORD, Ref<Direct3DVertexBuffer8>* out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (length == 0) return D3DERR_INVALIDCALL;
  try {
    *out = Ref<Direct3DVertexBuffer8>::Adopt(new Direct3DVertexBuffer8(length, fvf));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return D3D_OK;
}

HRESULT Direct3DDevice8::CreateIndexBuffer(UINT length, DWORD, DWORD format, DWORD, Ref<Direct3DIndexBuffer8>* out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) return D3DERR_INVALIDCALL;
  try {
    *out = Ref<Direct3DIndexBuffer8>::Adopt(new Direct3DIndexBuffer8(length, format));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return D3D_OK;
}

namespace {

HRESULT CopyInto(std::vector<uint8_t>& bytes, UINT offset, UINT size, const void* data) {
  if (offset > bytes.size() || size > bytes.size() - offset || (size > 0 && !data)) return D3DERR_INVALIDCALL;
  if (size > 0) std::memcpy(bytes.data() + offset, data, size);
  return D3D_OK;
}

}  // namespace

HRESULT D3DVertexBuffer8SetData(Direct3DVertexBuffer8* buffer, UINT offset, UINT size, DWORD, const void* data) {
  return buffer ? CopyInto(buffer->bytes, offset, size, data) : D3DERR_INVALIDCALL;
}

HRESULT D3DIndexBuffer8SetData(Direct3DIndexBuffer8* buffer, UINT offset, UINT size, DWORD, const void* data) {
  return buffer ? CopyInto(buffer->bytes, offset, size, data) : D3DERR_INVALIDCALL;
}
