// The device's private half (internal): its buffers, its state, the scratch
// arrays a draw reuses, and the draw entry the public methods share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "platform/device/d3d8.h"
#include "platform/device/device_state.h"
#include "platform/device/frame_queue.h"
#include "platform/device/pipeline.h"
#include "platform/device/raster.h"
#include "platform/device/worker_pool.h"

constexpr UINT kMaxBackBufferSide = 8192;

// Buffers start on a cache line, so that threads drawing neighbouring
// tiles or bands share no line where the rows allow it.
template <class T>
struct CacheLineAllocator {
  using value_type = T;
  static constexpr std::align_val_t kAlign{64};
  CacheLineAllocator() = default;
  template <class U>
  CacheLineAllocator(const CacheLineAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), kAlign)); }
  void deallocate(T* p, size_t) { ::operator delete(p, kAlign); }
  template <class U>
  bool operator==(const CacheLineAllocator<U>&) const {
    return true;
  }
};
using PixelBuffer = std::vector<uint16_t, CacheLineAllocator<uint16_t>>;
using PixelBuffer32 = std::vector<uint32_t, CacheLineAllocator<uint32_t>>;

struct DeviceImpl {
  D3DPRESENT_PARAMETERS params{};
  int width = 0, height = 0;
  int pitch = 0;  // pixels per row of both buffers: width rounded up to 8
  // One colour and at most one depth buffer is allocated, by format.
  DWORD colorFormat = D3DFMT_R5G6B5;
  DWORD depthFormat = D3DFMT_UNKNOWN;  // without a depth buffer
  PixelBuffer color;                   // R5G6B5
  PixelBuffer32 color32;               // X8R8G8B8, A8R8G8B8
  PixelBuffer depth;                   // D16
  PixelBuffer32 depth32;               // D24X8, D32

  Viewport viewport{};
  bool inScene = false;
  DeviceState state;

  // Draw scratch, indexed by vertex index - minIndex. Grows to the largest
  // draw seen and is reused; `stamp` marks vertices already transformed by
  // the current draw, so each is transformed once.
  std::vector<PostVertex> post;
  std::vector<uint32_t> stamp;
  uint32_t drawSerial = 0;
  // Large draws: the slots each setup job's triangles name (draw.cpp).
  struct JobVertices {
    uint32_t lo = 0, hi = 0;  // slots (index - minIndex)
    bool local = false;       // close enough together for the job to transform them itself
  };
  std::vector<JobVertices> jobVertices;
  // The vertices a setup job transforms itself, in the scratch of the
  // thread that runs it (WorkerPool::ThreadIndex), which stays in that
  // thread's cache from frame to frame; a scratch per job went from thread
  // to thread as the jobs did.
  struct ThreadVertices {
    std::vector<PostVertex> post;
    std::vector<uint32_t> stamp;
    uint32_t serial = 0;
  };
  std::vector<ThreadVertices> threadVertices;

  // Draws wait in the queue until someone needs the pixels (Flush).
  WorkerPool pool;
  // Per kind of run, how many threads have paid for themselves lately.
  RunBudget indexBudget, vertexBudget, setupBudget, jobBudget, presentBudget;
  FrameQueue queue;
  // Once DepthBuffer() has handed the depth out, its clears are done at
  // once; until then they are left to the tiles.
  bool depthHandedOut = false;

  bool HasDepth() const { return !depth.empty() || !depth32.empty(); }
  FrameBuffers Buffers() {
    return {color.empty() ? nullptr : color.data(), depth.empty() ? nullptr : depth.data(),
            color32.empty() ? nullptr : color32.data(), depth32.empty() ? nullptr : depth32.data()};
  }
  void Flush() { queue.Flush(pool, Buffers()); }
};

// The thread count a new device starts with: MC_THREADS when it holds a
// positive number, otherwise one per CPU the process may use.
int DefaultThreadCount();
constexpr int kMaxThreads = 256;

struct DrawCall {
  Direct3DVertexBuffer8* vertices;
  UINT stride;
  DWORD fvf;
  Direct3DIndexBuffer8* indices;
  UINT baseVertex;
  UINT minIndex, numVertices, startIndex, primCount;
};

// Validates the whole call, then fetch -> vertex -> clip -> setup -> binning
// (draw.cpp); the raster runs at the next flush. Nothing is drawn when any
// index or byte range is out of bounds.
HRESULT ExecuteDraw(DeviceImpl& device, const DrawCall& call);
