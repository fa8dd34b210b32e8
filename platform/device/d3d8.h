// The software rendering device: the root object, the Direct3D object and
// the device with its buffers and textures.
//
// Usage, as the programs do it:
//   Ref<DirectX8> root = CreateDirectX8();
//   Ref<Direct3D8> d3d = root->Direct3DCreate();
//   d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &device);
//   device->Clear(...); device->BeginScene(); ...draw...; device->EndScene(); device->Present(...);
//
// The device renders into its own back buffer (R5G6B5, X8R8G8B8 or
// A8R8G8B8) and depth buffer (D16, D24X8 or D32) and hands the finished
// frame to the PresentTarget given as the device window. It never touches a
// window, a clock or a file (it reads only how many CPUs the system lets the
// process use). Draws are checked
// when they are made and drawn later, in parallel, before the frame is read
// (BackBuffer, DepthBuffer, EndScene, Present).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/device/d3d8types.h"
#include "platform/ref.h"

class Direct3DDevice8;
struct DeviceImpl;

class Direct3DVertexBuffer8 : public RefCounted {
 public:
  Direct3DVertexBuffer8(UINT length, DWORD fvf) : bytes(length), fvf(fvf) {}
  std::vector<uint8_t> bytes;
  DWORD fvf;
};

class Direct3DIndexBuffer8 : public RefCounted {
 public:
  Direct3DIndexBuffer8(UINT length, DWORD format) : bytes(length), format(format) {}
  std::vector<uint8_t> bytes;
  DWORD format;  // D3DFMT_INDEX16 or D3DFMT_INDEX32
};

class Direct3DBaseTexture8 : public RefCounted {};

// A texture: a chain of mip levels, each A8R8G8B8 (0xAARRGGBB per texel).
// Queued draws read the texels when the frame is drawn (BackBuffer,
// DepthBuffer, EndScene, Present), not when they are made: write a
// texture's levels only while no draw that reads it is pending (a replaced
// vector would leave such a draw reading freed memory).
class Direct3DTexture8 : public Direct3DBaseTexture8 {
 public:
  struct Level {
    int width = 0, height = 0;
    std::vector<uint32_t> texels;  // row-major, width * height
  };
  std::vector<Level> levels;
};

// Copies into a buffer; a write past the buffer's end is refused.
HRESULT D3DVertexBuffer8SetData(Direct3DVertexBuffer8* buffer, UINT offset, UINT size, DWORD flags, const void* data);
HRESULT D3DIndexBuffer8SetData(Direct3DIndexBuffer8* buffer, UINT offset, UINT size, DWORD flags, const void* data);

// The back buffer as the utility layer (text) sees it while a scene is open:
// exactly one of the two pixel pointers is set, by the buffer's format.
struct BackBufferView {
  uint16_t* pixels;  // R5G6B5
  int width, height, pitch;
  uint32_t* pixels32 = nullptr;  // X8R8G8B8 or A8R8G8B8 (0xAARRGGBB)
};

class Direct3DDevice8 : public RefCounted {
 public:
  explicit Direct3DDevice8(const D3DPRESENT_PARAMETERS& params);

  HRESULT SetVertexShader(DWORD fvf);
  // States this device does not draw, and values of a state it cannot draw,
  // are refused with D3DERR_INVALIDCALL; the Get* calls return what was set.
  HRESULT SetRenderState(DWORD state, DWORD value);
  HRESULT GetRenderState(DWORD state, DWORD* value) const;
  HRESULT SetTextureStageState(DWORD stage, DWORD type, DWORD value);
  HRESULT GetTextureStageState(DWORD stage, DWORD type, DWORD* value) const;
  HRESULT SetTransform(DWORD state, const D3DMATRIX& matrix);
  HRESULT SetLight(DWORD index, const D3DLIGHT8& light);
  HRESULT GetLight(DWORD index, D3DLIGHT8* light) const;
  // At most eight lights are enabled at once; a ninth is refused.
  HRESULT LightEnable(DWORD index, int32_t enable);
  HRESULT GetLightEnable(DWORD index, int32_t* enable) const;
  HRESULT SetMaterial(const D3DMATERIAL8& material);
  HRESULT GetMaterial(D3DMATERIAL8* material) const;
  HRESULT SetTexture(DWORD stage, Direct3DBaseTexture8* texture);
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, DWORD pool, Ref<Direct3DVertexBuffer8>* out);
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, DWORD format, DWORD pool, Ref<Direct3DIndexBuffer8>* out);
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil);
  HRESULT BeginScene();
  HRESULT EndScene();
  HRESULT SetStreamSource(UINT stream, Direct3DVertexBuffer8* buffer, UINT stride);
  HRESULT SetIndices(Direct3DIndexBuffer8* buffer, UINT baseVertexIndex);
  HRESULT DrawIndexedPrimitive(DWORD type, UINT minIndex, UINT numVertices, UINT startIndex, UINT primCount);
  HRESULT Present(const RECT* source, const RECT* dest, HWND overrideWindow, const void* dirtyRegion);

  // --- Entry points for the utility layer; the programs do not call these. ---

  // Draws `primCount` triangles from explicit buffers with the given vertex
  // format, in the current state, without changing the stream, index or
  // vertex-shader settings (a mesh subset draw).
  HRESULT DrawIndexedWithFormat(Direct3DVertexBuffer8* vertices, UINT stride, DWORD fvf, Direct3DIndexBuffer8* indices,
                                UINT minIndex, UINT numVertices, UINT startIndex, UINT primCount);
  // Both finish every pending draw first: draws are queued and drawn,
  // tile by tile on the device's threads, when the pixels are needed. The
  // pixels may be written until the next call to the device; a caller that
  // writes inside one rectangle only says so (the text layer), so that the
  // rest of the buffer still counts as cleared and the next clear skips it.
  BackBufferView BackBuffer();
  BackBufferView BackBuffer(const RECT& writes);
  // D16 only; null without a depth buffer. Handing the depth out makes every
  // later whole-buffer depth clear immediate, so the pointer always reads
  // what Clear wrote (clears are otherwise left to the tiles).
  const uint16_t* DepthBuffer();
  // The same for D24X8 and D32: depth z * (2^24 - 1) in the low 24 bits (a
  // float depth holds no more); null for other depth formats.
  const uint32_t* DepthBuffer32();
  bool InScene() const;

  // --- Jobs on the device's threads (for the utility layer and programs) ---
  // Runs job(0) ... job(count - 1) on the device's threads, the calling one
  // included, and returns when every one is done. Jobs run at the same time
  // and in any order and must not throw; nothing is allocated. At most
  // `width` threads are woken (the caller included): a caller that knows
  // its work is small keeps the workers asleep. Fewer are woken while the
  // workers have lately come too late to take a fair share (a busy machine). A call made from a job, or
  // from another thread while the device is running jobs, runs its jobs on
  // its own caller, one after another.
  //   device->RunJobs(parts, [&](UINT part) { ... });
  template <class Job>
  void RunJobs(UINT count, Job&& job, UINT width = 0xFFFFFFFFu) {
    RunJobs(
        count, [](void* context, UINT index) { (*static_cast<std::remove_reference_t<Job>*>(context))(index); }, &job,
        width);
  }
  void RunJobs(UINT count, void (*job)(void* context, UINT index), void* context, UINT width = 0xFFFFFFFFu);

  // --- Threads (for tests and benchmarks) ---
  // The threads that draw, the calling one included: 0 means one per CPU
  // the process may use (its affinity mask, lowered by its control group's
  // CPU quota); larger counts are capped. A new device takes MC_THREADS
  // from the environment when it is a count, 0 otherwise
  // (ThreadsVariableProblem says why not). Frames
  // are the same bits whatever the count; each frame wakes only as many
  // threads as its work pays for.
  HRESULT SetThreadCount(UINT count);
  UINT GetThreadCount() const;
  // Worker wake-ups since the device started: 0 while every frame has been
  // small enough for the calling thread alone.
  uint64_t GetWorkerWakes() const;

 private:
  ~Direct3DDevice8() override;
  std::unique_ptr<DeviceImpl> impl_;
};

class Direct3D8 : public RefCounted {
 public:
  // 0 (D3D_OK) when `checkFormat` can be used as `usage` with `adapterFormat`.
  HRESULT CheckDeviceFormat(UINT adapter, DWORD deviceType, DWORD adapterFormat, DWORD usage, DWORD resourceType,
                            DWORD checkFormat);
  HRESULT CreateDevice(UINT adapter, DWORD deviceType, HWND focusWindow, DWORD behaviorFlags,
                       D3DPRESENT_PARAMETERS* params, Ref<Direct3DDevice8>* out);
};

class DirectX8 : public RefCounted {
 public:
  Ref<Direct3D8> Direct3DCreate();
};

Ref<DirectX8> CreateDirectX8();

// What is wrong with MC_THREADS when it is set but not a thread count (new
// devices then take one thread per CPU); empty when it is unset, empty or a
// count (0: one per CPU). The device says nothing itself: the programs warn
// with it once.
std::string ThreadsVariableProblem();

// A device for tools and tests, without the programs' start-up: an R5G6B5
// back buffer of `width` x `height`, a 16-bit depth buffer when `depth`,
// presenting into `target` (or nowhere). Null when the device cannot be made.
Ref<Direct3DDevice8> CreateOffscreenDevice(UINT width, UINT height, bool depth = false,
                                           PresentTarget* target = nullptr);
