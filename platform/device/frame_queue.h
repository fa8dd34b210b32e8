// The frame's deferred work (internal): the triangles drawn since the last
// flush, set up and sorted by screen tile.
//
//   queue.Configure(width, height, pitch);             // once per device
//   queue.AddBatch(batch, &b);                         // once per draw (or piece of one)
//   queue.AddChunks(b, triangles, perChunk, &first);   // chunks the draw's setup jobs fill
//   ... Chunk(first + j).Add(setup) ..., Chunk(first + j).Bin(queue.Grid());
//   queue.Flush(pool, buffers);                        // before anyone reads the buffers
//
// Flush draws every tile independently: each chunk's triangles for that
// tile in the order they were drawn. A pixel's result
// depends only on its position and that order, so the frame is the same
// whatever the number of threads or the order tiles are taken in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/device/d3d8.h"
#include "platform/device/raster.h"
#include "platform/device/worker_pool.h"

// Tiles are whole 8-pixel blocks wide (raster.h), so tiles drawn at the
// same time never share a block row.
constexpr int kTileSize = 32;
static_assert(kTileSize % kBlockSize == 0);

struct TileGrid {
  int columns = 0, rows = 0;
  int width = 0, height = 0;  // the drawable pixels
  int pitch = 0;
  int Count() const { return columns * rows; }
  PixelRect Tile(int index) const;
};

// The draw-time state the raster needs; the texture reference keeps the
// texels the raster state points at alive until the flush.
struct DrawBatch {
  RasterState raster{};
  bool depthTest = false;
  Ref<Direct3DBaseTexture8> texture;
  Ref<Direct3DBaseTexture8> texture1;  // the second stage's
};

// Triangles set up by one job of one draw, and their index by tile. Each
// chunk starts a cache line: setup jobs on two threads fill neighbouring
// chunks at once, and the ends of their arrays, in one line, went back and
// forth between the threads' caches on every triangle kept.
struct alignas(64) TriangleChunk {
  uint32_t batch = 0;
  std::vector<TriangleSetup> triangles;
  std::vector<ExtraPlanes> extras;  // one per triangle for full-pipeline batches, else empty
  std::vector<uint32_t> tileStart;  // grid.Count() + 1 offsets into `order`
  std::vector<uint32_t> order;      // triangle indices grouped by tile, in draw order within each
  std::vector<uint32_t> tileArea;   // per tile: the pixels of the triangles' bounds inside it
  uint64_t area = 0;                // sum of the triangles' on-screen bounds, an estimate of the work
  bool failed = false;              // out of memory while filling: the chunk is dropped

  // False when there is no memory for `inputTriangles`.
  bool Reset(uint32_t batchIndex, size_t inputTriangles);
  // Keeps a triangle that touches the screen.
  void Add(const TriangleSetup& t, const TileGrid& grid);
  void Add(const TriangleSetup& t, const ExtraPlanes& extra, const TileGrid& grid);
  // Sets the triangle up (with its extra planes when `full`) and keeps it.
  // Inline: it runs once per triangle, on the setup's hot path.
  void SetUpAndAdd(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, DWORD cullMode, bool full,
                   const TileGrid& grid) {
    TriangleSetup t;
    if (!full) {
      if (SetupTriangle(a, b, c, cullMode, &t)) Add(t, grid);
      return;
    }
    ExtraPlanes extra;
    if (SetupTriangle(a, b, c, cullMode, &t, &extra)) Add(t, extra, grid);
  }
  // Builds the tile index once every triangle is in.
  void Bin(const TileGrid& grid);
  // Keeps nothing: the flush skips the chunk, and `failed` is set.
  void Drop();

 private:
  size_t CountTiles(const TileGrid& grid);
};

// One colour buffer and at most one depth buffer are set, by format.
struct FrameBuffers {
  uint16_t* color;
  uint16_t* depth;  // null without a 16-bit depth buffer
  uint32_t* color32 = nullptr;
  uint32_t* depth32 = nullptr;
  bool HasDepth() const { return depth || depth32; }
};

class FrameQueue {
 public:
  void Configure(int width, int height, int pitch);
  const TileGrid& Grid() const { return grid_; }

  bool HasTriangles() const { return chunkCount_ > 0; }
  // Clears of the whole colour or depth buffer, row padding included, left
  // to the tiles: each tile clears just before it draws, in the cache of the
  // thread drawing it, and a tile that still holds the value it was last
  // cleared to (nothing drawn or written there since) is not cleared again.
  // Values are in the buffers' own formats. Only when no triangle is queued.
  void SetColorClear(uint32_t value) { color_.Set(value); }
  void SetDepthClear(uint32_t value) { depth_.Set(value); }
  // The buffers were written outside the tiles (an immediate or rectangle
  // clear, a caller's pixels) since the last flush: no tile of them is known
  // to hold its cleared value.
  void Written(bool color, bool depth);
  // The same for the colour inside `r` only.
  void ColorWritten(const PixelRect& r);
  // Input triangles handed to chunks since the last flush.
  size_t PendingInput() const { return pendingInput_; }

  // Both return false (and add nothing) when memory runs out.
  bool AddBatch(const DrawBatch& batch, uint32_t* index);
  // Chunks for `inputTriangles` of one batch, `perChunk` to a chunk.
  bool AddChunks(uint32_t batch, size_t inputTriangles, size_t perChunk, size_t* first);
  TriangleChunk& Chunk(size_t i) { return chunks_[i]; }

  // Draws everything pending into `buffers` and empties the queue.
  void Flush(WorkerPool& pool, const FrameBuffers& buffers);
  // The first pixel row a worker drew at the last flush, when the frame was
  // shared by rows between the caller and one worker (small frames); the
  // height when the caller drew every row. The present splits at the same
  // row, so that each thread widens the rows in its own cache.
  int WorkerRowsFrom() const { return workerRowsFrom_; }
  // Whether the last frame that drew was shared by rows with a worker: the
  // next is likely to be (Clear wakes the worker ahead).
  bool SharedLastFrame() const { return sharedLastFrame_; }

 private:
  // A whole-buffer clear left to the tiles, and which tiles hold its value.
  struct TileClears {
    std::vector<uint8_t> clean;  // per tile: every pixel, row padding included, holds `value`
    uint32_t value = 0;
    bool pending = false;  // a clear to `value` since the last flush
    void Set(uint32_t v);
  };
  enum : uint8_t { kClearColor = 1, kClearDepth = 2 };

  void DrawTile(int tile, const FrameBuffers& buffers) const;
  void DrawTileRow(int row, const FrameBuffers& buffers) const;
  void ClearTile(int tile, const FrameBuffers& buffers, uint8_t which) const;
  uint64_t SumTileWork();
  size_t OrderTiles(size_t* clearOnly, uint64_t* clearWork);
  void Reset();

  TileGrid grid_;
  std::vector<DrawBatch> batches_;
  size_t batchCount_ = 0;
  std::vector<TriangleChunk> chunks_;
  size_t chunkCount_ = 0;
  size_t pendingInput_ = 0;
  TileClears color_, depth_;
  std::vector<uint32_t> tileWork_;   // per tile, summed over the chunks at a flush
  std::vector<uint8_t> tileClears_;  // per tile: the buffers it clears at this flush (kClear*)
  std::vector<int> jobOrder_;        // the tiles to draw, well covered ones first
  std::vector<int> emptyTiles_;      // tiles with nothing to draw that have a clear to do
  RunBudget tileBudget_;             // how many threads the tiles have paid for lately
  RunBudget rowBudget_;              // whether the worker has paid for the small frames lately
  int workerRowsFrom_ = 0;
  bool sharedLastFrame_ = false;
};
