// Which pixels a triangle covers: the fill rule, shared edges, clipped
// shared edges, and independence from the rectangle (tile) being drawn.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "platform/device/clip.h"
#include "platform/device/raster.h"

namespace {

using Triangle = std::array<ScreenVertex, 3>;

constexpr int kSize = 64;

ScreenVertex Pt(float x, float y) {
  ScreenVertex v{};
  v.fx = int32_t(std::lround(x * kSubpixelScale));
  v.fy = int32_t(std::lround(y * kSubpixelScale));
  v.q = 1.0f;
  return v;
}

// How many times each pixel of a kSize x kSize screen is visited.
std::vector<int> Coverage(const std::vector<Triangle>& triangles, PixelRect rect = {0, 0, kSize, kSize}) {
  std::vector<int> count(kSize * kSize, 0);
  for (const Triangle& t : triangles) {
    TriangleSetup s;
    if (!SetupTriangle(t[0], t[1], t[2], D3DCULL_NONE, &s)) continue;
    WalkTriangle(s, rect, [&](int y, int x, uint32_t mask) {
      for (int k = 0; k < kBlockSize; ++k)
        if ((mask >> k) & 1u) ++count[y * kSize + x + k];
    });
  }
  return count;
}

// Pixels (i, j) with x0 <= i < x1 and y0 <= j < y1 once, the rest never:
// what the top-left rule gives for an axis-aligned rectangle.
void ExpectRectangleOnce(const std::vector<int>& count, float x0, float y0, float x1, float y1) {
  int wrong = 0;
  for (int j = 0; j < kSize; ++j)
    for (int i = 0; i < kSize; ++i) {
      const int expected = (i >= x0 && i < x1 && j >= y0 && j < y1) ? 1 : 0;
      if (count[j * kSize + i] != expected && wrong++ < 5)
        ADD_FAILURE() << "pixel (" << i << ", " << j << ") drawn " << count[j * kSize + i] << " times";
    }
  EXPECT_EQ(wrong, 0);
}

std::vector<Triangle> SplitSquare(float x0, float y0, float x1, float y1, bool otherDiagonal) {
  const ScreenVertex a = Pt(x0, y0), b = Pt(x1, y0), c = Pt(x1, y1), d = Pt(x0, y1);
  if (otherDiagonal) return {Triangle{a, b, d}, Triangle{b, c, d}};
  return {Triangle{a, b, c}, Triangle{a, c, d}};
}

struct SquareCase {
  const char* name;
  float x0, y0, x1, y1;
  bool otherDiagonal;
};

class SharedEdge : public ::testing::TestWithParam<SquareCase> {};

TEST_P(SharedEdge, SquareIsCoveredOnce) {
  const SquareCase& c = GetParam();
  ExpectRectangleOnce(Coverage(SplitSquare(c.x0, c.y0, c.x1, c.y1, c.otherDiagonal)), c.x0, c.y0, c.x1, c.y1);
}

INSTANTIATE_TEST_SUITE_P(Squares, SharedEdge,
                         ::testing::Values(SquareCase{"WholePixels", 4, 4, 20, 20, false},
                                           SquareCase{"WholePixelsOtherDiagonal", 4, 4, 20, 20, true},
                                           SquareCase{"Fractional", 3.5f, 2.25f, 17.75f, 19.5f, false},
                                           SquareCase{"FractionalOtherDiagonal", 3.5f, 2.25f, 17.75f, 19.5f, true},
                                           SquareCase{"CrossesBlocks", 5, 3, 61, 59, false},
                                           SquareCase{"PastTheScreen", -10, -7.5f, 80, 70, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A grid of quads whose inner corners are jittered by sub-pixel amounts and
// whose diagonals alternate: the square is still covered exactly once.
TEST(SharedEdges, JitteredMeshCoversItsSquareOnce) {
  constexpr int kCells = 6;
  constexpr float kLo = 8, kStep = 8;
  uint32_t seed = 12345;
  auto jitter = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return float(int((seed >> 16) % 13) - 6) / 16.0f;  // -6/16 .. 6/16 pixel
  };
  ScreenVertex grid[kCells + 1][kCells + 1];
  for (int r = 0; r <= kCells; ++r)
    for (int c = 0; c <= kCells; ++c) {
      const bool inner = r > 0 && r < kCells && c > 0 && c < kCells;
      const float jx = inner ? jitter() : 0.0f, jy = inner ? jitter() : 0.0f;
      grid[r][c] = Pt(kLo + kStep * float(c) + jx, kLo + kStep * float(r) + jy);
    }
  std::vector<Triangle> triangles;
  for (int r = 0; r < kCells; ++r)
    for (int c = 0; c < kCells; ++c) {
      const ScreenVertex &a = grid[r][c], &b = grid[r][c + 1], &d = grid[r + 1][c], &e = grid[r + 1][c + 1];
      if ((r + c) % 2) {
        triangles.push_back({a, b, e});
        triangles.push_back({a, d, e});  // counter-clockwise on purpose
      } else {
        triangles.push_back({a, b, d});
        triangles.push_back({b, e, d});
      }
    }
  const float hi = kLo + kStep * kCells;
  ExpectRectangleOnce(Coverage(triangles), kLo, kLo, hi, hi);
}

// Pixel centres exactly on an edge: drawn on the top and left edges only.
TEST(FillRule, CentresOnEdges) {
  const std::vector<int> count = Coverage({Triangle{Pt(0, 0), Pt(8, 0), Pt(0, 8)}});
  struct Probe {
    int x, y, expected;
  } probes[] = {
      {0, 0, 1}, {5, 0, 1}, {0, 5, 1},  // top edge, left edge, their corner
      {4, 4, 0}, {1, 7, 0}, {7, 1, 0},  // on the diagonal, a right-bottom edge
      {8, 0, 0}, {0, 8, 0},             // far vertices
      {3, 3, 1}, {6, 1, 1},             // inside
  };
  for (const Probe& p : probes) EXPECT_EQ(count[p.y * kSize + p.x], p.expected) << p.x << ", " << p.y;
}

TEST(FillRule, DegenerateAndTinyTrianglesCoverNothing) {
  const std::vector<int> count =
      Coverage({Triangle{Pt(2, 2), Pt(10, 10), Pt(20, 20)}, Triangle{Pt(5.2f, 5.2f), Pt(5.8f, 5.2f), Pt(5.2f, 5.8f)}});
  for (int n : count) ASSERT_EQ(n, 0);
}

// Pixel centres inside a triangle by the top-left rule, tested one by one:
// the oracle for the setup's drop of triangles that cover none.
int CentresInside(const Triangle& t) {
  const int64_t area =
      int64_t(t[1].fx - t[0].fx) * (t[2].fy - t[0].fy) - int64_t(t[2].fx - t[0].fx) * (t[1].fy - t[0].fy);
  if (area == 0) return 0;
  const ScreenVertex* v[3] = {&t[0], area > 0 ? &t[1] : &t[2], area > 0 ? &t[2] : &t[1]};
  int inside = 0;
  for (int j = -1; j <= kSize; ++j)
    for (int i = -1; i <= kSize; ++i) {
      bool in = true;
      for (int k = 0; k < 3; ++k) {
        const ScreenVertex &a = *v[k], &b = *v[(k + 1) % 3];
        const int64_t dx = b.fx - a.fx, dy = b.fy - a.fy;
        const int64_t e = dx * (int64_t(j) * kSubpixelScale - a.fy) - dy * (int64_t(i) * kSubpixelScale - a.fx);
        in = in && (e > 0 || (e == 0 && (dy < 0 || (dy == 0 && dx > 0))));
      }
      inside += in;
    }
  return inside;
}

// Triangles within 4 x 4 pixel centres at every sub-pixel offset the seed
// gives, many between the centres: set up exactly when they cover one, and
// then walked over exactly the centres they cover.
TEST(FillRule, TinyTrianglesAreSetUpExactlyWhenTheyCoverACentre) {
  uint32_t seed = 777;
  auto next = [&seed](int range) {
    seed = seed * 1664525u + 1013904223u;
    return int((seed >> 8) % uint32_t(range));
  };
  int kept = 0, dropped = 0;
  for (int n = 0; n < 4000; ++n) {
    ScreenVertex v[3];
    const int x = 16 * kSubpixelScale + next(16 * kSubpixelScale), y = 16 * kSubpixelScale + next(16 * kSubpixelScale);
    const int side = 1 + next(4 * kSubpixelScale);  // bounds of at most 4 x 4 centres
    for (ScreenVertex& p : v) p = Pt(float(x + next(side)) / kSubpixelScale, float(y + next(side)) / kSubpixelScale);
    const Triangle tri{v[0], v[1], v[2]};
    const int expected = CentresInside(tri);
    TriangleSetup s;
    ASSERT_EQ(SetupTriangle(tri[0], tri[1], tri[2], D3DCULL_NONE, &s), expected > 0) << "triangle " << n;
    const std::vector<int> count = Coverage({tri});
    int walked = 0;
    for (int c : count) walked += c;
    ASSERT_EQ(walked, expected) << "triangle " << n;
    ++(expected > 0 ? kept : dropped);
  }
  EXPECT_GT(kept, 1000);
  EXPECT_GT(dropped, 500);
}

// Drawing tile by tile, with tiles not aligned to blocks, visits exactly the
// pixels a whole-screen pass visits.
TEST(Tiles, TilesTogetherCoverWhatTheWholeScreenDoes) {
  const std::vector<Triangle> triangles = {Triangle{Pt(1.3f, 2.7f), Pt(60.2f, 9.1f), Pt(20.6f, 63.4f)},
                                           Triangle{Pt(40, 40), Pt(70, 30), Pt(50, 80)}};
  const std::vector<int> whole = Coverage(triangles);
  std::vector<int> tiled(kSize * kSize, 0);
  for (int y = 0; y < kSize; y += 11)
    for (int x = 0; x < kSize; x += 13) {
      const std::vector<int> part = Coverage(triangles, {x, y, std::min(x + 13, kSize), std::min(y + 11, kSize)});
      for (size_t i = 0; i < part.size(); ++i) tiled[i] += part[i];
    }
  EXPECT_EQ(tiled, whole);
}

// Each walk visits once exactly the pixels whose centres all three edge
// functions put inside, evaluated here in 64 bits, and nothing outside the
// rectangle: small, tile-sized and thin triangles, and triangles whose edges
// are too long for the walk's 32-bit values (vertices far beyond the guard
// band), drawn whole and in rectangles not aligned to blocks.
TEST(Walks, VisitThePixelsTheEdgesPutInside) {
  const Triangle triangles[] = {
      {Pt(3.3f, 4.1f), Pt(9.7f, 6.2f), Pt(5.1f, 10.8f)},
      {Pt(1.3f, 2.7f), Pt(60.2f, 9.1f), Pt(20.6f, 63.4f)},
      {Pt(0.2f, 0.4f), Pt(63.6f, 61.9f), Pt(62.9f, 63.3f)},
      {Pt(-150000, 32.3f), Pt(150000, 29.6f), Pt(0, 150000)},
      {Pt(-120000.5f, -90000), Pt(20.4f, 70), Pt(-100000, 125000.25f)},
  };
  const PixelRect rects[] = {{0, 0, kSize, kSize}, {32, 0, 64, 32}, {13, 3, 45, 40}};
  for (const Triangle& tri : triangles) {
    TriangleSetup s;
    ASSERT_TRUE(SetupTriangle(tri[0], tri[1], tri[2], D3DCULL_NONE, &s));
    for (const PixelRect& r : rects) {
      std::vector<int> expected(kSize * kSize, 0), rows(kSize * kSize, 0), quads(kSize * kSize, 0);
      for (int j = r.y0; j < r.y1; ++j)
        for (int i = r.x0; i < r.x1; ++i) {
          bool inside = true;
          for (const EdgeFunction& e : s.edges) inside = inside && e.a * i + e.b * j + e.c >= 0;
          expected[j * kSize + i] = inside;
        }
      bool onScreen = true;
      const auto visit = [&](std::vector<int>& count, int i, int j) {
        onScreen = onScreen && i >= 0 && i < kSize && j >= 0 && j < kSize;
        if (onScreen) ++count[j * kSize + i];
      };
      WalkTriangle(s, r, [&](int y, int x, uint32_t mask) {
        for (int k = 0; k < 8; ++k)
          if ((mask >> k) & 1u) visit(rows, x + k, y);
      });
      WalkTriangleQuads(
          s, r,
          [&](int y, int x, uint32_t mask) {
            for (int k = 0; k < 8; ++k)
              if ((mask >> k) & 1u) visit(quads, x + k, y);
          },
          [&](int y, int x, uint32_t mask) {
            for (int k = 0; k < 8; ++k)
              if ((mask >> k) & 1u) visit(quads, x + k % 4, y + k / 4);
          });
      EXPECT_EQ(rows, expected) << "rows, triangle " << (&tri - triangles) << ", rect x0 " << r.x0;
      EXPECT_EQ(quads, expected) << "quads, triangle " << (&tri - triangles) << ", rect x0 " << r.x0;
    }
  }
}

// The eight-lane walk, rows and 4 x 2 quads, visits the pixels the row walk
// visits, once each, and its vectors keep to the 8-pixel blocks the tile
// touches and (quads) to its rows: a vector across a tile's edge would write
// back pixels another thread draws. Triangles of 1-12 pixels a side, at every
// sub-pixel offset the seed gives, in tiles not aligned to blocks.
TEST(Tiles, QuadsCoverWhatRowsDoWithinTheTile) {
  uint32_t seed = 4242;
  auto next = [&seed](float range) {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1 << 24) * range;
  };
  const PixelRect rects[] = {{0, 0, kSize, kSize}, {8, 5, 24, 17}, {13, 3, 45, 40}, {32, 32, 64, 64}};
  for (int n = 0; n < 400; ++n) {
    const float x = next(kSize), y = next(kSize), side = 1 + next(11);
    const Triangle tri{Pt(x, y), Pt(x + next(side), y + side - next(2 * side)), Pt(x - next(side), y + next(side))};
    TriangleSetup s;
    if (!SetupTriangle(tri[0], tri[1], tri[2], D3DCULL_NONE, &s)) continue;
    for (const PixelRect& r : rects) {
      std::vector<int> rows(kSize * kSize, 0), quads(kSize * kSize, 0);
      WalkTriangle(s, r, [&](int y, int x, uint32_t mask) {
        for (int k = 0; k < 8; ++k) rows[y * kSize + x + k] += (mask >> k) & 1;
      });
      const int left = r.x0 & ~7, right = (r.x1 + 7) & ~7;
      bool inside = true;
      WalkTriangleQuads(
          s, r,
          [&](int y, int x, uint32_t mask) {
            inside = inside && x >= left && x + 8 <= right && y >= r.y0 && y < r.y1;
            for (int k = 0; k < 8; ++k) quads[y * kSize + x + k] += (mask >> k) & 1;
          },
          [&](int y, int x, uint32_t mask) {
            inside = inside && x >= left && x + 4 <= right && y >= r.y0 && y + 1 < r.y1;
            for (int k = 0; k < 8; ++k) quads[(y + k / 4) * kSize + x + k % 4] += (mask >> k) & 1;
          });
      ASSERT_TRUE(inside) << "triangle " << n << " in rect " << r.x0 << "," << r.y0;
      ASSERT_EQ(quads, rows) << "triangle " << n << " in rect " << r.x0 << "," << r.y0;
    }
  }
}

// --- Clipped shared edges ---------------------------------------------------

ClipVertex Clip(float x, float y, float z, float w) { return {x, y, z, w, {0, 0, 0, 0, 0}}; }

std::vector<Triangle> ClipAndProject(const ClipVertex (&tris)[2][3]) {
  const Viewport vp = MakeViewport(kSize, kSize);
  std::vector<Triangle> out;
  for (const auto& t : tris) {
    const uint32_t planes = Outcode(t[0], vp.guard) | Outcode(t[1], vp.guard) | Outcode(t[2], vp.guard);
    ClipVertex poly[kMaxClipVertices];
    const int n = ClipTriangle(t[0], t[1], t[2], planes, vp.guard, poly);
    ScreenVertex s[kMaxClipVertices];
    for (int i = 0; i < n; ++i) EXPECT_TRUE(ProjectVertex(poly[i], vp, &s[i]));
    for (int i = 1; i + 1 < n; ++i) out.push_back({s[0], s[i], s[i + 1]});
  }
  return out;
}

struct Point {
  double x, y;
};

// Where the edge p-q meets the near plane z = 0, on screen.
Point NearCrossing(const ClipVertex& p, const ClipVertex& q) {
  const double t = double(p.z) / (double(p.z) - double(q.z));
  const double x = p.x + t * (q.x - p.x), y = p.y + t * (q.y - p.y), w = p.w + t * (q.w - p.w);
  return {(x / w + 1) * kSize / 2, (1 - y / w) * kSize / 2};
}

Point OnScreen(const ClipVertex& v) { return {(v.x / v.w + 1) * kSize / 2, (1 - v.y / v.w) * kSize / 2}; }

// Signed distance of (x, y) inside the convex polygon: > 0 inside.
double Inside(const std::vector<Point>& polygon, double x, double y) {
  double area = 0;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const Point &p = polygon[i], &q = polygon[(i + 1) % polygon.size()];
    area += p.x * q.y - q.x * p.y;
  }
  double nearest = 1e30;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const Point &p = polygon[i], &q = polygon[(i + 1) % polygon.size()];
    const double len = std::hypot(q.x - p.x, q.y - p.y);
    const double d = ((q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x)) / len * (area > 0 ? 1 : -1);
    nearest = std::min(nearest, d);
  }
  return nearest;
}

// Camera-space point (x, y, z) through a 90-degree perspective with the
// near plane at z = 1 and the far plane at z = 100.
ClipVertex Camera(float x, float y, float z) { return Clip(x, y, (z - 1.0f) * (100.0f / 99.0f), z); }

// A floor quad that runs behind the camera's near plane, split into two
// triangles either way. Each split covers every pixel of the visible part
// once and nothing else; pixels within a tenth of a pixel of its outline
// may go either way.
TEST(ClippedEdges, QuadCutByTheNearPlaneIsCoveredOnce) {
  const ClipVertex a = Camera(-1.0f, -0.5f, 3.0f), b = Camera(4.0f, -0.5f, 3.0f);
  const ClipVertex c = Camera(1.0f, -0.5f, 0.2f), d = Camera(-1.5f, -0.5f, 0.5f);
  const std::vector<Point> visible = {OnScreen(a), OnScreen(b), NearCrossing(b, c), NearCrossing(d, a)};
  const ClipVertex splitA[2][3] = {{a, b, c}, {a, c, d}};
  const ClipVertex splitB[2][3] = {{a, b, d}, {b, c, d}};
  for (const auto* split : {&splitA, &splitB}) {
    const std::vector<int> count = Coverage(ClipAndProject(*split));
    int wrong = 0, inside = 0;
    for (int j = 0; j < kSize; ++j)
      for (int i = 0; i < kSize; ++i) {
        const double d = Inside(visible, i, j);
        const int n = count[j * kSize + i];
        inside += d > 0.1;
        if (n > 1 || (d > 0.1 && n != 1) || (d < -0.1 && n != 0)) ++wrong;
      }
    EXPECT_EQ(wrong, 0) << (split == &splitA ? "split a-c" : "split b-d");
    EXPECT_GT(inside, 300);
  }
}

}  // namespace
