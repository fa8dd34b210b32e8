// The deferred frame: triangle chunks indexed by tile, and the flush that
// draws the tiles on the worker pool.
#include "platform/device/frame_queue.h"

#include <algorithm>
#include <new>

#include "platform/device/fill_values.h"
#include "platform/device/worker_pool.h"
#include "platform/simd/simd.h"

namespace {

// The work that pays for waking one more thread: the triangles' bounds in
// pixels, weighted by what a pixel costs (a bilinear texel about four
// Gouraud pixels), about 65 us of drawing. A wake-up costs tens of
// microseconds of waiting, more on a busy machine, so a frame with less than
// twice that (a cube filling a third of 640 x 480) is drawn by the calling
// thread alone. Twice as much a thread woke 8 threads for keyframe_mesh's
// 1.6 ms of tiles and drew 14 % fewer frames on 15 CPUs.
constexpr uint64_t kWorkPerThread = 65536;
// What a triangle costs each tile it is listed in beyond its pixels (the
// walk's setup and its blocks), in the same units: about 60 ns. Counted by
// pixels alone, the 69,000 sub-pixel triangles of a 200,000-vertex model
// woke 4 threads for 4.4 ms of drawing.
constexpr uint64_t kWorkPerEntry = 64;
// A frame with less work than one more thread pays for, but at least this
// much (a cube filling a third of 640 x 480: 64,000-85,000), is drawn by
// the calling thread and one worker, each from its own end of the tile rows;
// the present then splits at the same row. Each thread's rows stay in its
// own cache from frame to frame (clear, draw, widen), where tiles taken in
// any order moved most lines between the caches twice a frame and made
// the sharing slower than one thread.
constexpr uint64_t kWorkShared = kWorkPerThread / 2;

uint64_t PixelCost(ShadeMode mode) { return mode == ShadeMode::kDiffuse ? 1 : mode == ShadeMode::kPoint ? 2 : 4; }

constexpr uint64_t kMaxWidth = 1 << 16;

// The lines of the triangle a chunk keeps this many after the next, fetched
// for writing: a chunk's array was last read by every thread that drew its
// tiles, and each store into a line the other threads still held waited
// for it (on two threads, keeping a triangle cost five times what it did
// on one).
constexpr size_t kPrefetchAhead = 8;
#if defined(__x86_64__) || defined(__i386__)
const bool kWritePrefetch = WritePrefetchAvailable();
#endif

void PrefetchForWrite(uintptr_t address) {
  for (size_t line = 0; line < (sizeof(TriangleSetup) + 63) / 64; ++line) {
    const char* p = reinterpret_cast<const char*>(address + line * 64);
#if defined(__x86_64__) || defined(__i386__)
    // The instruction itself: for the baseline processor __builtin_prefetch
    // emits a read prefetch, which leaves the line shared.
    if (kWritePrefetch) asm volatile("prefetchw %0" : : "m"(*p));
#else
    __builtin_prefetch(p, 1);
#endif
  }
}

// Pixel or tile bounds, inclusive on every side.
struct Bounds {
  int x0, y0, x1, y1;
};

// A triangle's bounds on screen, in pixels; false when it misses the screen.
bool ScreenBounds(const TriangleSetup& t, const TileGrid& g, Bounds* s) {
  *s = {std::max(t.minX, 0), std::max(t.minY, 0), std::min(t.maxX, g.width - 1), std::min(t.maxY, g.height - 1)};
  return s->x0 <= s->x1 && s->y0 <= s->y1;
}

// The tiles under a triangle that touches the screen.
Bounds TilesUnder(const TriangleSetup& t, const TileGrid& g) {
  Bounds s;
  ScreenBounds(t, g, &s);
  return {s.x0 / kTileSize, s.y0 / kTileSize, s.x1 / kTileSize, s.y1 / kTileSize};
}

}  // namespace

PixelRect TileGrid::Tile(int index) const {
  const int x = (index % columns) * kTileSize, y = (index / columns) * kTileSize;
  return {x, y, std::min(x + kTileSize, width), std::min(y + kTileSize, height)};
}

// --- Chunks -------------------------------------------------------------------

bool TriangleChunk::Reset(uint32_t batchIndex, size_t inputTriangles) {
  batch = batchIndex;
  triangles.clear();
  extras.clear();
  order.clear();
  tileStart.clear();
  tileArea.clear();
  area = 0;
  failed = false;
  // Room for every input triangle up front, so that setup jobs rarely grow
  // the array and frames soon stop allocating; clipping may still add more.
  try {
    if (triangles.capacity() < inputTriangles) triangles.reserve(inputTriangles + inputTriangles / 2 + 8);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void TriangleChunk::Add(const TriangleSetup& t, const TileGrid& grid) {
  Bounds s;
  if (failed || !ScreenBounds(t, grid, &s)) return;
  PrefetchForWrite(uintptr_t(triangles.data() + triangles.size()) + kPrefetchAhead * sizeof t);
  try {
    triangles.push_back(t);
  } catch (const std::bad_alloc&) {
    failed = true;
    return;
  }
  area += uint64_t(s.x1 - s.x0 + 1) * uint64_t(s.y1 - s.y0 + 1);
}

void TriangleChunk::Add(const TriangleSetup& t, const ExtraPlanes& extra, const TileGrid& grid) {
  const size_t before = triangles.size();
  Add(t, grid);
  if (triangles.size() == before) return;
  try {
    extras.push_back(extra);
  } catch (const std::bad_alloc&) {
    triangles.pop_back();
    failed = true;
  }
}

// Out of memory, or an index of its draw out of range: the chunk draws
// nothing (the flush skips it) and the draw reports the failure.
void TriangleChunk::Drop() {
  failed = true;
  area = 0;
  triangles.clear();
  extras.clear();
  tileStart.clear();
  tileArea.clear();
  order.clear();
}

// Counts the triangles and the pixels of their bounds in each tile; returns
// the number of (triangle, tile) entries. Counts go one place ahead in
// tileStart, ready for the prefix sum.
size_t TriangleChunk::CountTiles(const TileGrid& grid) {
  size_t total = 0;
  for (const TriangleSetup& t : triangles) {
    Bounds px;
    ScreenBounds(t, grid, &px);
    const Bounds s = TilesUnder(t, grid);
    for (int ty = s.y0; ty <= s.y1; ++ty) {
      const int rows = std::min(px.y1, ty * kTileSize + kTileSize - 1) - std::max(px.y0, ty * kTileSize) + 1;
      for (int tx = s.x0; tx <= s.x1; ++tx) {
        const size_t tile = size_t(ty) * size_t(grid.columns) + size_t(tx);
        const int columns = std::min(px.x1, tx * kTileSize + kTileSize - 1) - std::max(px.x0, tx * kTileSize) + 1;
        ++tileStart[tile + 1];
        tileArea[tile] += uint32_t(rows * columns);
      }
    }
    total += size_t(s.x1 - s.x0 + 1) * size_t(s.y1 - s.y0 + 1);
  }
  return total;
}

// A counting sort by tile: an exclusive prefix sum turns the counts into
// starts, and filling moves each start to its end, which is the next
// tile's start.
void TriangleChunk::Bin(const TileGrid& grid) {
  if (failed) return Drop();
  const size_t tiles = size_t(grid.Count());
  try {
    tileStart.assign(tiles + 1, 0);
    tileArea.assign(tiles, 0);
  } catch (const std::bad_alloc&) {
    return Drop();
  }
  const size_t total = CountTiles(grid);
  uint32_t sum = 0;
  for (size_t i = 1; i <= tiles; ++i) {
    const uint32_t count = tileStart[i];
    tileStart[i] = sum;
    sum += count;
  }
  try {
    // Headroom, so that a scene that moves soon stops growing the index.
    if (order.capacity() < total) order.reserve(std::max(total * 2, tiles * 2));
    order.resize(total);
  } catch (const std::bad_alloc&) {
    return Drop();
  }
  for (uint32_t i = 0; i < uint32_t(triangles.size()); ++i) {
    const Bounds s = TilesUnder(triangles[i], grid);
    for (int ty = s.y0; ty <= s.y1; ++ty)
      for (int tx = s.x0; tx <= s.x1; ++tx) order[tileStart[size_t(ty) * size_t(grid.columns) + size_t(tx) + 1]++] = i;
  }
}

// --- Queue --------------------------------------------------------------------

void FrameQueue::Configure(int width, int height, int pitch) {
  grid_.width = width;
  grid_.height = height;
  grid_.pitch = pitch;
  grid_.columns = (width + kTileSize - 1) / kTileSize;
  grid_.rows = (height + kTileSize - 1) / kTileSize;
  const size_t tiles = size_t(grid_.Count());
  tileWork_.assign(tiles, 0);
  tileClears_.assign(tiles, 0);
  jobOrder_.assign(tiles, 0);
  emptyTiles_.assign(tiles, 0);
  color_.clean.assign(tiles, 0);
  depth_.clean.assign(tiles, 0);
}

void FrameQueue::TileClears::Set(uint32_t v) {
  if (v != value) std::fill(clean.begin(), clean.end(), uint8_t(0));
  value = v;
  pending = true;
}

void FrameQueue::Written(bool color, bool depth) {
  if (color) std::fill(color_.clean.begin(), color_.clean.end(), uint8_t(0));
  if (depth) std::fill(depth_.clean.begin(), depth_.clean.end(), uint8_t(0));
}

void FrameQueue::ColorWritten(const PixelRect& r) {
  if (r.x0 >= r.x1 || r.y0 >= r.y1) return;
  const int x0 = std::max(r.x0, 0) / kTileSize, y0 = std::max(r.y0, 0) / kTileSize;
  const int x1 = std::min((r.x1 - 1) / kTileSize, grid_.columns - 1);
  const int y1 = std::min((r.y1 - 1) / kTileSize, grid_.rows - 1);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) color_.clean[size_t(y) * size_t(grid_.columns) + size_t(x)] = 0;
}

bool FrameQueue::AddBatch(const DrawBatch& batch, uint32_t* index) {
  try {
    if (batchCount_ == batches_.size()) batches_.emplace_back();
  } catch (const std::bad_alloc&) {
    return false;
  }
  batches_[batchCount_] = batch;
  *index = uint32_t(batchCount_++);
  return true;
}

bool FrameQueue::AddChunks(uint32_t batch, size_t inputTriangles, size_t perChunk, size_t* first) {
  const size_t count = (inputTriangles + perChunk - 1) / perChunk;
  try {
    if (chunkCount_ + count > chunks_.size()) chunks_.resize(chunkCount_ + count);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    const size_t input = std::min(inputTriangles - i * perChunk, perChunk);
    if (!chunks_[chunkCount_ + i].Reset(batch, input)) return false;
  }
  *first = chunkCount_;
  chunkCount_ += count;
  pendingInput_ += inputTriangles;
  return true;
}

namespace {

// Rows r.y0..r.y1 of `buffer` from r.x0 to x1. The buffer, pitch and value
// are read once, before the loop: read through the queue and the buffers on
// every row (the stores may alias them), they made the tile clears slower.
//
// A row is stored 16 bytes at a time: a tile's rows are short (32 pixels),
// and std::fill spent more on finding its way to an aligned loop than on
// the stores (the depth clears were a fifth of a cube_tween frame's
// instructions).
template <class T>
void FillRows(T* buffer, size_t pitch, const PixelRect& r, int x1, T value) {
  typedef T Vector __attribute__((vector_size(16)));
  constexpr int kPer = int(16 / sizeof(T));
  const Vector v = Vector{} + value;
  if (x1 - r.x0 == kTileSize) {  // most tiles: a fixed count the compiler unrolls
    for (int y = r.y0; y < r.y1; ++y) {
      T* row = buffer + size_t(y) * pitch + r.x0;
      for (int k = 0; k < kTileSize; k += kPer) __builtin_memcpy(row + k, &v, sizeof v);
    }
    return;
  }
  for (int y = r.y0; y < r.y1; ++y) FillValues(buffer + size_t(y) * pitch + r.x0, size_t(x1 - r.x0), value);
}

}  // namespace

void FrameQueue::ClearTile(int tile, const FrameBuffers& buffers, uint8_t which) const {
  const PixelRect r = grid_.Tile(tile);
  const int x1 = r.x1 == grid_.width ? grid_.pitch : r.x1;  // the last column takes the padding
  const size_t pitch = size_t(grid_.pitch);
  if ((which & kClearColor) && buffers.color32) FillRows(buffers.color32, pitch, r, x1, color_.value);
  if ((which & kClearColor) && buffers.color) FillRows(buffers.color, pitch, r, x1, uint16_t(color_.value));
  if ((which & kClearDepth) && buffers.depth32) FillRows(buffers.depth32, pitch, r, x1, depth_.value);
  if ((which & kClearDepth) && buffers.depth) FillRows(buffers.depth, pitch, r, x1, uint16_t(depth_.value));
}

void FrameQueue::DrawTile(int tile, const FrameBuffers& buffers) const {
  if (tileClears_[size_t(tile)]) ClearTile(tile, buffers, tileClears_[size_t(tile)]);
  const PixelRect drawn = grid_.Tile(tile);
  for (size_t c = 0; c < chunkCount_; ++c) {
    const TriangleChunk& chunk = chunks_[c];
    if (chunk.tileStart.empty()) continue;
    const uint32_t begin = chunk.tileStart[size_t(tile)], end = chunk.tileStart[size_t(tile) + 1];
    if (begin == end) continue;
    const DrawBatch& batch = batches_[chunk.batch];
    RasterTarget target{buffers.color, batch.depthTest ? buffers.depth : nullptr, grid_.width, grid_.height,
                        grid_.pitch};
    target.color32 = buffers.color32;
    target.depth32 = batch.depthTest ? buffers.depth32 : nullptr;
    const bool full = !chunk.extras.empty();
    for (uint32_t e = begin; e < end; ++e) {
      // A tile's setups lie anywhere in a large draw's: the next but one
      // is fetched while this one is drawn (its last byte's line too).
      if (e + 2 < end) {
        const char* next = reinterpret_cast<const char*>(&chunk.triangles[chunk.order[e + 2]]);
        for (size_t at = 0; at < sizeof(TriangleSetup); at += 64) __builtin_prefetch(next + at);
        __builtin_prefetch(next + sizeof(TriangleSetup) - 1);
      }
      const uint32_t i = chunk.order[e];
      RasteriseTriangle(target, batch.raster, drawn, chunk.triangles[i], full ? &chunk.extras[i] : nullptr);
    }
  }
}

// Every tile of one row of tiles: drawn, or cleared only.
void FrameQueue::DrawTileRow(int row, const FrameBuffers& buffers) const {
  for (int t = row * grid_.columns; t < (row + 1) * grid_.columns; ++t) {
    if (tileWork_[size_t(t)] > 0)
      DrawTile(t, buffers);
    else if (tileClears_[size_t(t)])
      ClearTile(t, buffers, tileClears_[size_t(t)]);
  }
}

// The work of each tile summed over the chunks; returns the whole frame's.
uint64_t FrameQueue::SumTileWork() {
  uint64_t work = 0;
  std::fill(tileWork_.begin(), tileWork_.end(), 0u);
  for (size_t c = 0; c < chunkCount_; ++c) {
    const TriangleChunk& chunk = chunks_[c];
    work += chunk.area * PixelCost(batches_[chunk.batch].raster.mode) + chunk.order.size() * kWorkPerEntry;
    if (chunk.tileArea.empty()) continue;
    for (size_t t = 0; t < tileWork_.size(); ++t) tileWork_[t] += chunk.tileArea[t];
  }
  return work;
}

// The tiles to draw: those at least half covered first, then the rest, each
// group in grid order, so that no thread starts a large tile when the others
// are done; tiles with nothing to draw are skipped, or, when they have a
// clear to do, listed apart to be cleared in groups. Each tile's clears are
// chosen here, and what the tiles will hold afterwards noted, before any
// job runs. Adds the clears' work to `clearWork`.
size_t FrameQueue::OrderTiles(size_t* clearOnly, uint64_t* clearWork) {
  size_t jobs = 0, empty = 0, cleared = 0;
  const uint32_t heavy = kTileSize * kTileSize / 2;
  for (size_t t = 0; t < tileWork_.size(); ++t) {
    const bool color = color_.pending && !color_.clean[t], depth = depth_.pending && !depth_.clean[t];
    tileClears_[t] = uint8_t((color ? kClearColor : 0) | (depth ? kClearDepth : 0));
    cleared += size_t(color) + size_t(depth);
    if (tileWork_[t] > 0) {
      color_.clean[t] = depth_.clean[t] = 0;
      if (tileWork_[t] >= heavy) jobOrder_[jobs++] = int(t);
      continue;
    }
    color_.clean[t] |= uint8_t(color);
    depth_.clean[t] |= uint8_t(depth);
    if (tileClears_[t]) emptyTiles_[empty++] = int(t);
  }
  for (size_t t = 0; t < tileWork_.size(); ++t)
    if (tileWork_[t] > 0 && tileWork_[t] < heavy) jobOrder_[jobs++] = int(t);
  *clearOnly = empty;
  *clearWork += cleared * kTileSize * kTileSize / 8;
  return jobs;
}

// Clear-only tiles are cleared in groups by one job each; a flush with
// nothing to draw clears on the calling thread alone (the buffers it defers
// are small: Clear does large ones at once, in bands).
void FrameQueue::Flush(WorkerPool& pool, const FrameBuffers& buffers) {
  if (chunkCount_ == 0 && !color_.pending && !depth_.pending) return;
  uint64_t work = SumTileWork();
  size_t empty = 0;
  const size_t jobs = OrderTiles(&empty, &work);
  constexpr size_t kClearGroup = 16;  // tiles cleared by one job
  const size_t groups = (empty + kClearGroup - 1) / kClearGroup;
  auto job = [&](size_t j) {
    if (j < jobs) return DrawTile(jobOrder_[j], buffers);
    const size_t first = (j - jobs) * kClearGroup, last = std::min(first + kClearGroup, empty);
    for (size_t k = first; k < last; ++k) ClearTile(emptyTiles_[k], buffers, tileClears_[size_t(emptyTiles_[k])]);
  };
  const uint64_t width = chunkCount_ == 0 ? 1 : std::max<uint64_t>(1, work / kWorkPerThread);
  workerRowsFrom_ = grid_.height;
  if (width == 1 && chunkCount_ > 0 && work >= kWorkShared && pool.Threads() > 1) {
    const int from = pool.RunFromBothEnds(
        grid_.rows, [&](int row) { DrawTileRow(row, buffers); }, &rowBudget_);
    workerRowsFrom_ = std::min(from * kTileSize, grid_.height);
    sharedLastFrame_ = workerRowsFrom_ < grid_.height;
    return Reset();
  }
  sharedLastFrame_ = false;
  pool.Run(
      int(jobs + groups), [&](int j) { job(size_t(j)); }, int(std::min<uint64_t>(width, kMaxWidth)), &tileBudget_);
  Reset();
}

void FrameQueue::Reset() {
  for (size_t i = 0; i < batchCount_; ++i) {
    batches_[i].texture.reset();
    batches_[i].texture1.reset();
  }
  batchCount_ = 0;
  chunkCount_ = 0;
  pendingInput_ = 0;
  color_.pending = depth_.pending = false;
}
