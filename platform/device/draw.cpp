// The pipeline of one indexed draw, in the order it runs:
//
//   ExecuteDraw          the entry (device.cpp's draw calls)
//   1. ValidateDraw      the call, its buffers and its index range; then the
//                        vertex scratch is sized (ReserveScratch)
//   2. Transform         fetch + vertex stage (vertex.h): every vertex the
//                        indices name, once; large draws in parallel jobs
//   3. QueueTriangles    setup jobs: clipping where needed (clip.h), triangle
//                        setup and culling (raster.h) or outlines (fill.h),
//                        binning by tile (frame_queue.h)
//   or, for large draws whose triangles name nearby vertices, DrawLocal:
//   the indices checked in the setup jobs' slices, then each setup job
//   transforms the vertices its own triangles name (2 and 3 in one job)
//   at the next flush    tile by tile on the workers (frame_queue.cpp): the
//                        raster's block walk (raster.h), span shading
//                        (span_shade.h) and the pixel stage (pixel.h), or
//                        the full pixel pipeline (span_full.h, pixel_state.h)
//
// Nothing is queued when any index or byte range is out of bounds.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <new>

#include "platform/device/clip.h"
#include "platform/device/device_impl.h"
#include "platform/device/fill.h"
#include "platform/device/fvf.h"
#include "platform/device/pixel_state_build.h"
#include "platform/device/setup_lanes.h"
#include "platform/device/vertex.h"

namespace {

// Work sizes: vertices per transform job, indices per check job, the
// triangles of a setup job (one chunk) and the input triangles the queue
// holds before it is flushed, which bounds its memory. Setup jobs are
// sized to give each thread a few, within limits: every chunk costs each
// tile a look at the flush.
constexpr uint32_t kVertexJob = 512;
constexpr uint32_t kParallelVertices = 1024;  // fewer are transformed by the calling thread
constexpr size_t kIndexJob = 8192;
// The work that pays for waking one more thread, about 50 us of it each.
constexpr uint32_t kVerticesPerThread = 2048;
constexpr size_t kIndicesPerThread = 32768;

int Width(size_t work, size_t perThread) { return int(std::min<size_t>(1 + work / perThread, 1 << 16)); }
constexpr size_t kMinTriangleJob = 256, kMaxTriangleJob = 8192;
// Triangles per setup job: a few jobs for each thread.
size_t TriangleJob(const DeviceImpl& d, size_t triangles) {
  return std::clamp(triangles / (size_t(d.pool.Threads()) * 4), kMinTriangleJob, kMaxTriangleJob);
}
constexpr size_t kMaxPendingTriangles = size_t(1) << 18;

// Draws large enough to transform in jobs, and to transform on the workers.
bool LargeDraw(const DrawCall& c) {
  return c.numVertices >= kParallelVertices && uint64_t(c.primCount) * 3 >= c.numVertices;
}
bool WideDraw(const DeviceImpl& d, const DrawCall& c) { return d.pool.Threads() > 1 && LargeDraw(c); }

HRESULT ValidateDraw(const DeviceImpl& d, const DrawCall& c, FvfLayout* layout);
HRESULT ReserveScratch(DeviceImpl& d, UINT vertexCount);
void PrepareBatch(const DeviceImpl& d, bool plain, DrawBatch* batch);
template <class Index>
HRESULT Draw(DeviceImpl& d, const DrawCall& call, const VertexStage& stage, const DrawBatch& batch);

}  // namespace

HRESULT ExecuteDraw(DeviceImpl& d, const DrawCall& call) {
  FvfLayout layout;
  HRESULT hr = ValidateDraw(d, call, &layout);
  if (FAILED(hr) || call.primCount == 0) return hr;
  if (FAILED(hr = ReserveScratch(d, call.numVertices))) return hr;

  // The plain pixel paths where they draw the state exactly, else the full
  // pipeline, whose pixels read every vertex attribute.
  const bool plain = PlainPixelPath(d.state, d.colorFormat, d.depthFormat);
  DrawBatch batch;
  PrepareBatch(d, plain, &batch);
  VertexStage stage;
  PrepareVertexStage(d.state, layout, d.viewport, !plain, &stage);
  return call.indices->format == D3DFMT_INDEX32 ? Draw<uint32_t>(d, call, stage, batch)
                                                : Draw<uint16_t>(d, call, stage, batch);
}

namespace {

// --- 1. Validation, and the scratch it sizes ---------------------------------

uint32_t IndexSize(const Direct3DIndexBuffer8& b) {
  return b.format == D3DFMT_INDEX16 ? 2 : b.format == D3DFMT_INDEX32 ? 4 : 0;
}

// Everything that can be checked before looking at the indices themselves.
HRESULT ValidateDraw(const DeviceImpl& d, const DrawCall& c, FvfLayout* layout) {
  if (!d.inScene || !c.vertices || !c.indices) return D3DERR_INVALIDCALL;
  if (!FvfLayoutOf(c.fvf, layout) || c.stride < layout->size) return D3DERR_INVALIDCALL;
  const uint32_t indexSize = IndexSize(*c.indices);
  if (indexSize == 0) return D3DERR_INVALIDCALL;
  const uint64_t indexCount = c.indices->bytes.size() / indexSize;
  if (uint64_t(c.startIndex) + uint64_t(c.primCount) * 3 > indexCount) return D3DERR_INVALIDCALL;
  if (c.primCount == 0) return D3D_OK;
  if (c.numVertices == 0) return D3DERR_INVALIDCALL;
  // The last vertex the index range allows must lie wholly inside the buffer.
  const uint64_t last = uint64_t(c.baseVertex) + c.minIndex + c.numVertices - 1;
  const uint64_t bytes = c.vertices->bytes.size();
  if (bytes < layout->size || last > (bytes - layout->size) / c.stride) return D3DERR_INVALIDCALL;
  return D3D_OK;
}

HRESULT ReserveScratch(DeviceImpl& d, UINT vertexCount) {
  if (d.post.size() >= vertexCount) return D3D_OK;
  try {
    d.post.resize(vertexCount);
    d.stamp.resize(vertexCount, 0);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return D3D_OK;
}

// --- The draw: its vertices (2), then its triangles (3) ----------------------

template <class Index>
HRESULT Transform(DeviceImpl& d, const DrawCall& c, const VertexStage& stage);
template <class Index>
HRESULT QueueTriangles(DeviceImpl& d, const DrawCall& c, const DrawBatch& batch);

template <class Index>
HRESULT DrawLocal(DeviceImpl& d, const DrawCall& c, const VertexStage& stage, const DrawBatch& batch, bool* done);

template <class Index>
HRESULT DrawInJobs(DeviceImpl& d, const DrawCall& c, const VertexStage& stage, const DrawBatch& batch);

template <class Index>
HRESULT Draw(DeviceImpl& d, const DrawCall& call, const VertexStage& stage, const DrawBatch& batch) {
  if (d.pool.Threads() == 1 && LargeDraw(call) && call.primCount <= kMaxPendingTriangles)
    return DrawInJobs<Index>(d, call, stage, batch);
  bool done = false;
  const HRESULT local = DrawLocal<Index>(d, call, stage, batch, &done);
  if (done) return local;
  const HRESULT hr = Transform<Index>(d, call, stage);
  return FAILED(hr) ? hr : QueueTriangles<Index>(d, call, batch);
}

// The raster state of the draw and the textures it reads, which the batch
// keeps alive until the flush.
void PrepareBatch(const DeviceImpl& d, bool plain, DrawBatch* batch) {
  const DeviceState& s = d.state;
  if (plain) {
    batch->raster = MakeRasterState(s.cullMode, s.textures[0].get(), s.magFilter, s.minFilter);
    if (batch->raster.mode != ShadeMode::kDiffuse) batch->texture = s.textures[0];
  } else {
    PixelState pixel;
    MakePixelState(s, d.colorFormat, d.depthFormat, &pixel);
    batch->raster = MakeFullRasterState(s.cullMode, pixel);
    batch->texture = s.textures[0];
    batch->texture1 = s.textures[1];
  }
  batch->depthTest = s.zEnable && d.HasDepth();
}

// --- 2. Fetch and vertex stage ---------------------------------------------

template <class Index>
HRESULT FetchAndTransform(DeviceImpl& d, const DrawCall& c, const VertexStage& stage);
template <class Index>
HRESULT TransformRange(DeviceImpl& d, const DrawCall& c, const VertexStage& stage);
void TransformStamped(DeviceImpl& d, const DrawCall& c, const VertexStage& stage, uint32_t serial);

template <class Index>
HRESULT Transform(DeviceImpl& d, const DrawCall& c, const VertexStage& stage) {
  return WideDraw(d, c) ? TransformRange<Index>(d, c, stage) : FetchAndTransform<Index>(d, c, stage);
}

uint32_t NextSerial(DeviceImpl& d) {
  if (++d.drawSerial == 0) {
    std::memset(d.stamp.data(), 0, d.stamp.size() * sizeof d.stamp[0]);
    d.drawSerial = 1;
  }
  return d.drawSerial;
}

template <class Index>
uint32_t IndexAt(const uint8_t* indices, size_t i) {
  Index v;
  std::memcpy(&v, indices + i * sizeof(Index), sizeof v);
  return v;
}

// An index inside the range the call declared; `slot` is its scratch slot.
bool InRange(const DrawCall& c, uint32_t index, uint32_t* slot) {
  *slot = index - c.minIndex;
  return index >= c.minIndex && *slot < c.numVertices;
}

// Checks indices [from, to) of the draw against the range the call
// declared, transforming each vertex they name once (stamped `serial`) on
// the way; false at the first index out of range.
template <class Index>
bool TransformNamed(DeviceImpl& d, const DrawCall& c, const VertexStage& stage, size_t from, size_t to,
                    uint32_t serial) {
  const uint8_t* indices = c.indices->bytes.data() + size_t(c.startIndex) * sizeof(Index);
  const uint8_t* vertices = c.vertices->bytes.data();
  VertexBatch batch(stage);
  for (size_t i = from; i < to; ++i) {
    const uint32_t index = IndexAt<Index>(indices, i);
    uint32_t slot;
    if (!InRange(c, index, &slot)) return false;
    if (d.stamp[slot] == serial) continue;
    d.stamp[slot] = serial;
    batch.Add(vertices + (uint64_t(c.baseVertex) + index) * c.stride, &d.post[slot]);
  }
  batch.Finish();
  return true;
}

// The whole draw's indices checked and their vertices transformed.
template <class Index>
HRESULT FetchAndTransform(DeviceImpl& d, const DrawCall& c, const VertexStage& stage) {
  return TransformNamed<Index>(d, c, stage, 0, size_t(c.primCount) * 3, NextSerial(d)) ? D3D_OK : D3DERR_INVALIDCALL;
}

// Large draws, in two passes spread over the workers: index jobs check the
// indices and stamp the vertices they name, then vertex jobs transform the
// stamped vertices of their slice of the range. Subsets of one mesh often
// declare overlapping ranges, so only named vertices are transformed.
template <class Index>
HRESULT TransformRange(DeviceImpl& d, const DrawCall& c, const VertexStage& stage) {
  const uint8_t* indices = c.indices->bytes.data() + size_t(c.startIndex) * sizeof(Index);
  const size_t count = size_t(c.primCount) * 3;
  const uint32_t serial = NextSerial(d);
  std::atomic<bool> bad{false};
  d.pool.Run(
      int((count + kIndexJob - 1) / kIndexJob),
      [&](int job) {
        const size_t begin = size_t(job) * kIndexJob, end = std::min(begin + kIndexJob, count);
        for (size_t i = begin; i < end; ++i) {
          uint32_t slot;
          if (!InRange(c, IndexAt<Index>(indices, i), &slot)) {
            bad.store(true, std::memory_order_relaxed);
            return;
          }
          // What std::atomic_ref does, through the builtin: the browser's C++
          // library has no atomic_ref yet.
          __atomic_store_n(&d.stamp[slot], serial, __ATOMIC_RELAXED);
        }
      },
      Width(count, kIndicesPerThread), &d.indexBudget);
  if (bad.load()) return D3DERR_INVALIDCALL;
  TransformStamped(d, c, stage, serial);
  return D3D_OK;
}

// The vertices stamped with `serial`, in slices of the range on the workers.
void TransformStamped(DeviceImpl& d, const DrawCall& c, const VertexStage& stage, uint32_t serial) {
  const uint8_t* first = c.vertices->bytes.data() + (uint64_t(c.baseVertex) + c.minIndex) * c.stride;
  d.pool.Run(
      int((c.numVertices + kVertexJob - 1) / kVertexJob),
      [&](int job) {
        const uint32_t begin = uint32_t(job) * kVertexJob, end = std::min(begin + kVertexJob, c.numVertices);
        VertexBatch batch(stage);
        for (uint32_t v = begin; v < end; ++v)
          if (d.stamp[v] == serial) batch.Add(first + uint64_t(v) * c.stride, &d.post[v]);
        batch.Finish();
      },
      Width(c.numVertices, kVerticesPerThread), &d.vertexBudget);
}

// --- 3. Clipping, setup and binning ----------------------------------------

// Solid triangles as the fan of their polygon; wireframe and point fill as
// the polygon's outline (the clipped polygon's edges, not the fan's).
struct FillSetup {
  DWORD cullMode;
  DWORD fillMode;
  bool full;  // the raster reads the extra planes (the full pipeline)
  bool flat;  // D3DSHADE_FLAT: every vertex takes the first one's colours
};

FillSetup FillSetupOf(const DeviceImpl& d, const DrawBatch& batch) {
  return {batch.raster.cullMode, d.state.fillMode, ReadsExtraPlanes(batch.raster.mode),
          d.state.Render(D3DRS_SHADEMODE) == D3DSHADE_FLAT};
}

// Triangles [begin, end) of the draw into one chunk; their vertices are
// post[index - base].
template <class Index>
void SetupTriangles(const DeviceImpl& d, const DrawCall& c, const FillSetup& fill, size_t begin, size_t end,
                    const PostVertex* post, uint32_t base, TriangleChunk* chunk);
// Forced inline into SetupTriangles' loop: as a call per triangle (with
// SetUpAndAdd's) the setup of the plain draws took 14% more instructions.
[[gnu::always_inline]] inline void SetupOne(const Viewport& vp, const FillSetup& fill, const PostVertex& a,
                                            const PostVertex& b, const PostVertex& e, const TileGrid& grid,
                                            TriangleChunk* chunk);
template <class Index>
[[gnu::always_inline]] inline void SetupFour(const Viewport& vp, const FillSetup& fill, const uint8_t* indices,
                                             size_t i, const PostVertex* post, uint32_t base, const TileGrid& grid,
                                             TriangleChunk* chunk);
void SetupClipped(const Viewport& vp, const FillSetup& fill, const PostVertex& a, const PostVertex& b,
                  const PostVertex& c, uint32_t planes, const TileGrid& grid, TriangleChunk* chunk);
void AddPolygon(const ScreenVertex* polygon, int count, const FillSetup& fill, const TileGrid& grid,
                TriangleChunk* chunk);

// Queues the draw's triangles in pieces the queue can hold, flushing in
// between; each piece is one batch of chunks set up in parallel.
template <class Index>
HRESULT QueueTriangles(DeviceImpl& d, const DrawCall& c, const DrawBatch& batch) {
  const FillSetup fill = FillSetupOf(d, batch);
  for (size_t start = 0; start < c.primCount; start += kMaxPendingTriangles) {
    const size_t piece = std::min(size_t(c.primCount) - start, kMaxPendingTriangles);
    if (d.queue.PendingInput() + piece > kMaxPendingTriangles) d.Flush();
    uint32_t index;
    size_t first;
    const size_t perJob = TriangleJob(d, piece);
    const size_t chunks = (piece + perJob - 1) / perJob;
    if (!d.queue.AddBatch(batch, &index) || !d.queue.AddChunks(index, piece, perJob, &first)) return E_OUTOFMEMORY;
    d.pool.Run(
        int(chunks),
        [&](int j) {
          const size_t begin = start + size_t(j) * perJob, end = std::min(begin + perJob, start + piece);
          SetupTriangles<Index>(d, c, fill, begin, end, d.post.data(), c.minIndex, &d.queue.Chunk(first + size_t(j)));
        },
        INT_MAX, &d.setupBudget);
    for (size_t j = 0; j < chunks; ++j)
      if (d.queue.Chunk(first + j).failed) return E_OUTOFMEMORY;
  }
  return D3D_OK;
}

// --- 2 and 3 in one job: large draws with compact vertex ranges ------------

// A job's triangles may name slots at most this far apart (per triangle,
// plus the slack), or its scratch would hold mostly vertices it never reads.
constexpr size_t kLocalSpanPerTriangle = 3, kLocalSpanSlack = 256;

// The indices are checked in the slices the setup jobs will take, each
// noting the slots its slice names; where a slice's are close together, its
// setup job transforms them into its own scratch and sets its triangles up
// from there, so that no vertex goes from one thread's cache to another's
// (which made the setup of a 200,000-vertex model 2.7 times dearer on 4
// threads than on one). Sets *done unless the draw is left to Transform and
// QueueTriangles: small draws, more than a quarter of the slices
// scattered, no memory for the scratch.
template <class Index>
HRESULT DrawLocal(DeviceImpl& d, const DrawCall& c, const VertexStage& stage, const DrawBatch& batch, bool* done) {
  const size_t count = c.primCount;
  if (!WideDraw(d, c) || count > kMaxPendingTriangles) return D3D_OK;
  const size_t perJob = TriangleJob(d, count), jobs = (count + perJob - 1) / perJob;
  const uint8_t* indices = c.indices->bytes.data() + size_t(c.startIndex) * sizeof(Index);
  try {
    if (d.jobVertices.size() < jobs) d.jobVertices.resize(jobs);
  } catch (const std::bad_alloc&) {
    return D3D_OK;
  }
  std::atomic<bool> bad{false};
  d.pool.Run(
      int(jobs),
      [&](int j) {
        const size_t begin = size_t(j) * perJob * 3, end = std::min(begin + perJob * 3, count * 3);
        // The slice's smallest and largest index, in a loop the compiler
        // puts in lanes; every index is in range when both are.
        uint32_t lo = UINT32_MAX, hi = 0;
        for (size_t i = begin; i < end; ++i) {
          const uint32_t index = IndexAt<Index>(indices, i);
          lo = std::min(lo, index);
          hi = std::max(hi, index);
        }
        uint32_t loSlot, hiSlot;
        if (!InRange(c, lo, &loSlot) || !InRange(c, hi, &hiSlot)) {
          bad.store(true, std::memory_order_relaxed);
          return;
        }
        d.jobVertices[size_t(j)].lo = loSlot;
        d.jobVertices[size_t(j)].hi = hiSlot;
      },
      Width(count * 3, kIndicesPerThread), &d.indexBudget);
  if (bad.load()) return *done = true, D3DERR_INVALIDCALL;
  const size_t limit = perJob * kLocalSpanPerTriangle + kLocalSpanSlack;
  size_t scattered = 0, span = 0;  // span: the most slots a local job names
  for (size_t j = 0; j < jobs; ++j) {
    DeviceImpl::JobVertices& v = d.jobVertices[j];
    v.local = size_t(v.hi - v.lo) < limit;
    if (v.local)
      span = std::max(span, size_t(v.hi - v.lo) + 1);
    else
      ++scattered;
  }
  if (scattered * 4 > jobs) return D3D_OK;
  // Every thread's scratch is sized here, so that jobs never allocate.
  try {
    d.threadVertices.resize(size_t(d.pool.Threads()));
    for (DeviceImpl::ThreadVertices& t : d.threadVertices)
      if (t.post.size() < span) t.post.resize(span), t.stamp.resize(span, 0);
  } catch (const std::bad_alloc&) {
    return D3D_OK;
  }
  *done = true;
  if (d.queue.PendingInput() + count > kMaxPendingTriangles) d.Flush();
  uint32_t index;
  size_t first;
  if (!d.queue.AddBatch(batch, &index) || !d.queue.AddChunks(index, count, perJob, &first)) return E_OUTOFMEMORY;
  const FillSetup fill = FillSetupOf(d, batch);
  const uint32_t serial = NextSerial(d);
  // The few jobs whose slots lie far apart read the shared scratch, which
  // the usual vertex pass fills with the vertices they name.
  if (scattered > 0) {
    for (size_t j = 0; j < jobs; ++j) {
      if (d.jobVertices[j].local) continue;
      for (size_t i = 3 * j * perJob; i < 3 * std::min((j + 1) * perJob, count); ++i)
        d.stamp[IndexAt<Index>(indices, i) - c.minIndex] = serial;
    }
    TransformStamped(d, c, stage, serial);
  }
  d.pool.Run(
      int(jobs),
      [&](int j) {
        DeviceImpl::JobVertices& v = d.jobVertices[size_t(j)];
        const size_t begin = size_t(j) * perJob, end = std::min(begin + perJob, count);
        if (!v.local) {
          SetupTriangles<Index>(d, c, fill, begin, end, d.post.data(), c.minIndex, &d.queue.Chunk(first + size_t(j)));
          return;
        }
        DeviceImpl::ThreadVertices& t = d.threadVertices[size_t(d.pool.ThreadIndex())];
        if (++t.serial == 0) {
          std::fill(t.stamp.begin(), t.stamp.end(), 0u);
          t.serial = 1;
        }
        const uint8_t* vertices = c.vertices->bytes.data() + (uint64_t(c.baseVertex) + c.minIndex + v.lo) * c.stride;
        VertexBatch batch(stage);
        for (size_t i = 3 * begin; i < 3 * end; ++i) {
          const uint32_t slot = IndexAt<Index>(indices, i) - c.minIndex - v.lo;
          if (t.stamp[slot] == t.serial) continue;
          t.stamp[slot] = t.serial;
          batch.Add(vertices + uint64_t(slot) * c.stride, &t.post[slot]);
        }
        batch.Finish();
        SetupTriangles<Index>(d, c, fill, begin, end, t.post.data(), c.minIndex + v.lo,
                              &d.queue.Chunk(first + size_t(j)));
      },
      INT_MAX, &d.setupBudget);
  for (size_t j = 0; j < jobs; ++j)
    if (d.queue.Chunk(first + j).failed) return E_OUTOFMEMORY;
  return D3D_OK;
}

// One thread, a large draw: job by job, the vertices the job's triangles
// name are transformed (their indices checked on the way), then its
// triangles set up while those vertices are still in the cache; a whole
// draw's vertices, transformed first, were not. An index out of range
// drops the chunks already filled: the draw draws nothing.
template <class Index>
HRESULT DrawInJobs(DeviceImpl& d, const DrawCall& c, const VertexStage& stage, const DrawBatch& batch) {
  const size_t count = c.primCount;
  if (d.queue.PendingInput() + count > kMaxPendingTriangles) d.Flush();
  const size_t perJob = TriangleJob(d, count), jobs = (count + perJob - 1) / perJob;
  uint32_t index;
  size_t first;
  if (!d.queue.AddBatch(batch, &index) || !d.queue.AddChunks(index, count, perJob, &first)) return E_OUTOFMEMORY;
  const FillSetup fill = FillSetupOf(d, batch);
  const uint32_t serial = NextSerial(d);
  for (size_t j = 0; j < jobs; ++j) {
    const size_t begin = j * perJob, end = std::min(begin + perJob, count);
    if (!TransformNamed<Index>(d, c, stage, 3 * begin, 3 * end, serial)) {
      for (size_t k = 0; k < j; ++k) d.queue.Chunk(first + k).Drop();
      return D3DERR_INVALIDCALL;
    }
    TriangleChunk& chunk = d.queue.Chunk(first + j);
    SetupTriangles<Index>(d, c, fill, begin, end, d.post.data(), c.minIndex, &chunk);
    if (chunk.failed) return E_OUTOFMEMORY;
  }
  return D3D_OK;
}

// Sets up triangles [begin, end) of the draw into one chunk and bins it.
// The colour attributes of flat shading: both colours, alpha included.
constexpr int kFlatAttrs[] = {kAttrR, kAttrG, kAttrB, kAttrA, kAttrSpecR, kAttrSpecG, kAttrSpecB};

PostVertex FlatCopy(const PostVertex& v, const PostVertex& first) {
  PostVertex out = v;
  for (int a : kFlatAttrs) out.clip.attr[a] = out.screen.attr[a] = first.clip.attr[a];
  return out;
}

template <class Index>
void SetupTriangles(const DeviceImpl& d, const DrawCall& c, const FillSetup& fill, size_t begin, size_t end,
                    const PostVertex* post, uint32_t base, TriangleChunk* chunk) {
  const TileGrid& grid = d.queue.Grid();
  const uint8_t* indices = c.indices->bytes.data() + size_t(c.startIndex) * sizeof(Index);
  size_t i = begin;
  if (!fill.flat && fill.fillMode == D3DFILL_SOLID)
    for (; i + 4 <= end; i += 4) SetupFour<Index>(d.viewport, fill, indices, i, post, base, grid, chunk);
  for (; i < end; ++i) {
    const PostVertex& a = post[IndexAt<Index>(indices, 3 * i) - base];
    const PostVertex* b = &post[IndexAt<Index>(indices, 3 * i + 1) - base];
    const PostVertex* e = &post[IndexAt<Index>(indices, 3 * i + 2) - base];
    PostVertex flatB, flatE;
    if (fill.flat) {
      flatB = FlatCopy(*b, a);
      flatE = FlatCopy(*e, a);
      b = &flatB;
      e = &flatE;
    }
    SetupOne(d.viewport, fill, a, *b, *e, grid, chunk);
  }
  chunk->Bin(grid);
}

// Solid, smooth-shaded triangles i .. i + 3: the front of their setup in
// lanes (setup_lanes.h), then in order each one that survives it, or the
// general path for those it leaves.
template <class Index>
[[gnu::always_inline]] inline void SetupFour(const Viewport& vp, const FillSetup& fill, const uint8_t* indices,
                                             size_t i, const PostVertex* post, uint32_t base, const TileGrid& grid,
                                             TriangleChunk* chunk) {
  const PostVertex* v[4][3];
  for (int k = 0; k < 4; ++k)
    for (int m = 0; m < 3; ++m) v[k][m] = &post[IndexAt<Index>(indices, 3 * (i + size_t(k)) + size_t(m)) - base];
  const auto lanes = [&](int m, bool y) {
    const auto at = [&](int k) { return y ? v[k][m]->screen.fy : v[k][m]->screen.fx; };
    return I4{at(0), at(1), at(2), at(3)};
  };
  const auto codes = [&](int k) { return int32_t(v[k][0]->outcode | v[k][1]->outcode | v[k][2]->outcode); };
  const I4 general = I4{codes(0), codes(1), codes(2), codes(3)} != 0;
  const FrontLanes f = TriangleFront(lanes(0, false), lanes(0, true), lanes(1, false), lanes(1, true), lanes(2, false),
                                     lanes(2, true), general, fill.cullMode);
  for (uint32_t todo = f.facing | f.general; todo != 0; todo &= todo - 1) {
    const int k = __builtin_ctz(todo);
    if (f.general >> k & 1) {
      SetupOne(vp, fill, *v[k][0], *v[k][1], *v[k][2], grid, chunk);
      continue;
    }
    const bool clockwise = f.clockwise >> k & 1;
    const ScreenVertex& a = v[k][0]->screen;
    const ScreenVertex& b = v[k][clockwise ? 1 : 2]->screen;
    const ScreenVertex& e = v[k][clockwise ? 2 : 1]->screen;
    TriangleSetup t;
    t.minX = f.minX[k];
    t.maxX = f.maxX[k];
    t.minY = f.minY[k];
    t.maxY = f.maxY[k];
    if (!fill.full) {
      SetupCovering(a, b, e, &t);
      chunk->Add(t, grid);
      continue;
    }
    ExtraPlanes extra;
    SetupCovering(a, b, e, &t, &extra);
    chunk->Add(t, extra, grid);
  }
}

// One triangle of the draw: dropped, clipped or set up.
inline void SetupOne(const Viewport& vp, const FillSetup& fill, const PostVertex& a, const PostVertex& b,
                     const PostVertex& e, const TileGrid& grid, TriangleChunk* chunk) {
  if (a.outcode & b.outcode & e.outcode & kOutsideView) return;
  const uint32_t any = a.outcode | b.outcode | e.outcode;
  if (any & kOutInvalid) return;
  if (any & kNeedsClip) {
    SetupClipped(vp, fill, a, b, e, any, grid, chunk);
  } else if (fill.fillMode != D3DFILL_SOLID) {
    const ScreenVertex polygon[3] = {a.screen, b.screen, e.screen};
    AddPolygon(polygon, 3, fill, grid, chunk);
  } else {
    chunk->SetUpAndAdd(a.screen, b.screen, e.screen, fill.cullMode, fill.full, grid);
  }
}

void SetupClipped(const Viewport& vp, const FillSetup& fill, const PostVertex& a, const PostVertex& b,
                  const PostVertex& c, uint32_t planes, const TileGrid& grid, TriangleChunk* chunk) {
  ClipVertex polygon[kMaxClipVertices];
  const int count = ClipTriangle(a.clip, b.clip, c.clip, planes, vp.guard, polygon);
  ScreenVertex screen[kMaxClipVertices];
  for (int i = 0; i < count; ++i)
    if (!ProjectVertex(polygon[i], vp, &screen[i])) return;
  AddPolygon(screen, count, fill, grid, chunk);
}

void AddPolygon(const ScreenVertex* polygon, int count, const FillSetup& fill, const TileGrid& grid,
                TriangleChunk* chunk) {
  if (fill.fillMode != D3DFILL_SOLID) {
    if (PolygonFaces(polygon, count, fill.cullMode)) AddOutline(polygon, count, fill.fillMode, fill.full, grid, chunk);
    return;
  }
  for (int i = 1; i + 1 < count; ++i)
    chunk->SetUpAndAdd(polygon[0], polygon[i], polygon[i + 1], fill.cullMode, fill.full, grid);
}

}  // namespace
