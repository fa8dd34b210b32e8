// The reference on its own, against pictures worked out by hand from our
// platform's conventions (pixel centres at integer coordinates, depth 0..1,
// counter-clockwise culled, unnormalised lighting, top-left texture origin).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "reference/gl_reference.h"

namespace {

constexpr DWORD kColourFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;
struct ColourVertex {
  float x, y, z;
  D3DCOLOR diffuse;
};

D3DMATRIX Identity() {
  D3DMATRIX m{};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
  return m;
}

D3DMATRIX Scaling(float s) {
  D3DMATRIX m = Identity();
  m.m[0][0] = m.m[1][1] = m.m[2][2] = s;
  return m;
}

// Row-vector rotation about y (left-handed, as the utility layer builds it).
D3DMATRIX RotationY(float a) {
  D3DMATRIX m = Identity();
  m.m[0][0] = m.m[2][2] = std::cos(a);
  m.m[0][2] = -std::sin(a);
  m.m[2][0] = std::sin(a);
  return m;
}

D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX m{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < 4; ++k) m.m[r][c] += a.m[r][k] * b.m[k][c];
  return m;
}

D3DVECTOR TransformDirection(const D3DVECTOR& v, const D3DMATRIX& m) {
  return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0], v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
          v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

int Red(uint32_t c) { return int((c >> 16) & 0xFF); }
int Green(uint32_t c) { return int((c >> 8) & 0xFF); }
int Blue(uint32_t c) { return int(c & 0xFF); }

testing::AssertionResult Near(uint32_t actual, int r, int g, int b, int tolerance) {
  if (std::abs(Red(actual) - r) <= tolerance && std::abs(Green(actual) - g) <= tolerance &&
      std::abs(Blue(actual) - b) <= tolerance)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "got (" << Red(actual) << ", " << Green(actual) << ", " << Blue(actual)
                                     << "), expected (" << r << ", " << g << ", " << b << ") within " << tolerance;
}

// The checker texel a pixel shows: upper case at full intensity, lower case
// at half, '?' for anything else.
char TexelName(uint32_t c) {
  const struct {
    char name;
    int r, g, b;
  } texels[] = {{'R', 255, 0, 0}, {'G', 0, 255, 0}, {'B', 0, 0, 255}, {'W', 255, 255, 255}};
  for (const auto& t : texels) {
    if (Near(c, t.r, t.g, t.b, 1)) return t.name;
    if (Near(c, t.r / 2 + t.r % 2, t.g / 2 + t.g % 2, t.b / 2 + t.b % 2, 1)) return char(t.name - 'A' + 'a');
  }
  return '?';
}

Ref<Direct3DTexture8> Checker() {
  Ref<Direct3DTexture8> texture = MakeRef<Direct3DTexture8>();
  texture->levels.push_back({2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}});
  return texture;
}

class GlReferenceTest : public testing::Test {
 protected:
  void Start(int width, int height) {
    std::string error;
    ASSERT_TRUE(gl.Init(width, height, &error)) << error;
    gl.Clear(0xFF000000, 1.0f);
  }

  // Clip-space position (w = 1) of a point given in our screen coordinates.
  float ClipX(float sx) const { return 2.0f * sx / float(gl.Width()) - 1.0f; }
  float ClipY(float sy) const { return 1.0f - 2.0f * sy / float(gl.Height()); }

  // An axis-aligned screen rectangle as two clockwise triangles.
  void DrawRect(float left, float top, float right, float bottom, float z, const D3DCOLOR colour[4]) {
    const ColourVertex v[4] = {{ClipX(left), ClipY(top), z, colour[0]},
                               {ClipX(right), ClipY(top), z, colour[1]},
                               {ClipX(left), ClipY(bottom), z, colour[2]},
                               {ClipX(right), ClipY(bottom), z, colour[3]}};
    const uint32_t indices[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_TRUE(gl.DrawIndexed(v, sizeof v[0], kColourFvf, 4, indices, 2));
  }

  // The whole frame covered with edges half a pixel outside it, so pixel i
  // samples u = (i + 0.5) / width * uvScale, likewise v down the rows.
  void DrawTexturedFrame(float uvScale, D3DCOLOR diffuse) {
    struct TexturedVertex {
      float x, y, z;
      D3DCOLOR diffuse;
      float u, v;
    };
    const float l = ClipX(-0.5f), t = ClipY(-0.5f);
    const float r = ClipX(float(gl.Width()) - 0.5f), b = ClipY(float(gl.Height()) - 0.5f);
    const TexturedVertex v[4] = {{l, t, 0.5f, diffuse, 0, 0},
                                 {r, t, 0.5f, diffuse, uvScale, 0},
                                 {l, b, 0.5f, diffuse, 0, uvScale},
                                 {r, b, 0.5f, diffuse, uvScale, uvScale}};
    const uint32_t indices[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_TRUE(gl.DrawIndexed(v, sizeof v[0], D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, 4, indices, 2));
  }

  uint32_t At(int x, int y) {
    gl.Read(&frame);
    return frame[size_t(y) * size_t(gl.Width()) + size_t(x)];
  }

  // One character per pixel, top row first: '.' for the clear colour (black), else `mark`.
  std::string Picture(char mark = 'X') {
    gl.Read(&frame);
    std::string out;
    for (int y = 0; y < gl.Height(); ++y) {
      for (int x = 0; x < gl.Width(); ++x) out += frame[size_t(y) * size_t(gl.Width()) + size_t(x)] ? mark : '.';
      out += '\n';
    }
    return out;
  }

  GlReference gl;
  std::vector<uint32_t> frame;
};

// A linear colour ramp: red grows with x, green with y, so any triangulation
// shows the same picture and each pixel's value says where it was sampled.
TEST_F(GlReferenceTest, VertexColoursAreSampledAtIntegerPixelCentres) {
  Start(16, 8);
  const D3DCOLOR ramp[4] = {0xFF000040, 0xFFFF0040, 0xFF00FF40, 0xFFFFFF40};
  DrawRect(-0.5f, -0.5f, 15.5f, 7.5f, 0.5f, ramp);
  gl.Read(&frame);
  ASSERT_EQ(frame.size(), 16u * 8u);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) {
      const int r = int(std::lround(255.0 * (x + 0.5) / 16.0));
      const int g = int(std::lround(255.0 * (y + 0.5) / 8.0));
      EXPECT_TRUE(Near(frame[size_t(y) * 16 + size_t(x)], r, g, 0x40, 1)) << "pixel " << x << ", " << y;
    }
  }
}

// Screen corners (clockwise) and the pixel centres inside, worked out by hand:
// a centre exactly on an edge counts only on a top or left edge. The vertices
// carry padding past their format.
TEST_F(GlReferenceTest, TrianglesCoverThePixelCentresInsideThem) {
  struct Case {
    const char* name;
    std::vector<float> corners;  // x, y per corner, three per triangle
    const char* picture;
  };
  const Case cases[] = {
      {"no centre on an edge: x >= 2, y >= 1, x + y <= 7.25",
       {1.5f, 0.5f, 6.75f, 0.5f, 1.5f, 5.75f},
       "........\n..XXXXX.\n..XXXX..\n..XXX...\n..XX....\n..X.....\n........\n........\n"},
      {"rectangle 2..5 x 1..4: top and left rows in, bottom and right out",
       {2, 1, 5, 1, 2, 4, 2, 4, 5, 1, 5, 4},
       "........\n..XXX...\n..XXX...\n..XXX...\n........\n........\n........\n........\n"},
      {"hypotenuse x + y = 7 through centres: a right edge, left out",
       {1, 1, 6, 1, 1, 6},
       "........\n.XXXXX..\n.XXXX...\n.XXX....\n.XX.....\n.X......\n........\n........\n"},
      {"slanted left edge through (2, 3) in, right edge through (4, 2) (5, 3) (6, 4) out",
       {3, 1, 7, 5, 1, 5},
       "........\n........\n...X....\n..XXX...\n..XXXX..\n........\n........\n........\n"},
  };
  Start(8, 8);
  struct Padded {
    ColourVertex v;
    float unused[3];
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gl.Clear(0xFF000000, 1.0f);
    std::vector<Padded> v;
    std::vector<uint16_t> indices;
    for (size_t i = 0; i + 1 < c.corners.size(); i += 2) {
      v.push_back({{ClipX(c.corners[i]), ClipY(c.corners[i + 1]), 0.5f, 0xFFFFFFFF}, {}});
      indices.push_back(uint16_t(indices.size()));
    }
    ASSERT_TRUE(gl.DrawIndexed16(v.data(), sizeof v[0], kColourFvf, v.size(), indices.data(), indices.size() / 3));
    EXPECT_EQ(Picture(), c.picture);
  }
}

TEST(GlReferenceCulling, FollowsTheWindingOnScreen) {
  struct Case {
    const char* name;
    DWORD mode;  // 0: as a new reference starts
    bool clockwise;
    bool drawn;
  };
  const Case cases[] = {
      {"new, clockwise", 0, true, true},
      {"new, counter-clockwise", 0, false, false},
      {"cull none, counter-clockwise", D3DCULL_NONE, false, true},
      {"cull clockwise, clockwise", D3DCULL_CW, true, false},
      {"cull clockwise, counter-clockwise", D3DCULL_CW, false, true},
      {"cull counter-clockwise, counter-clockwise", D3DCULL_CCW, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GlReference gl;
    std::string error;
    ASSERT_TRUE(gl.Init(8, 8, &error)) << error;
    gl.Clear(0xFF000000, 1.0f);
    if (c.mode) {
      ASSERT_TRUE(gl.SetCullMode(c.mode));
    }
    // Screen (1, 1), (7, 1), (1, 7): right, then down-left, is clockwise.
    const ColourVertex v[3] = {
        {-0.75f, 0.75f, 0.5f, 0xFFFFFFFF}, {0.75f, 0.75f, 0.5f, 0xFFFFFFFF}, {-0.75f, -0.75f, 0.5f, 0xFFFFFFFF}};
    const uint32_t clockwise[3] = {0, 1, 2}, counter[3] = {0, 2, 1};
    ASSERT_TRUE(gl.DrawIndexed(v, sizeof v[0], kColourFvf, 3, c.clockwise ? clockwise : counter, 1));
    std::vector<uint32_t> frame;
    gl.Read(&frame);
    EXPECT_EQ(frame[3 * 8 + 3] != 0, c.drawn);
  }
}

// Depth is z/w from 0 at the near plane to 1 at the far plane, clipped
// outside 0..w, tested less-or-equal against the cleared value.
TEST_F(GlReferenceTest, DepthRunsFromZeroAtNearToOneAtFar) {
  struct Case {
    const char* name;
    bool perspective;
    float z;  // clip z with w = 1, or the view distance in perspective
    float clearDepth;
    bool visible;
  };
  const float zn = 1.0f, zf = 10.0f;
  const float depthAt5 = zf / (zf - zn) * (5.0f - zn) / 5.0f;
  const Case cases[] = {
      {"before the near plane", false, -0.001f, 1.0f, false},
      {"just past the near plane", false, 0.001f, 1.0f, true},
      {"nearer than the cleared depth", false, 0.4f, 0.5f, true},
      {"farther than the cleared depth", false, 0.6f, 0.5f, false},
      {"equal to the cleared depth", false, 0.5f, 0.5f, true},
      {"beyond the far plane", false, 1.001f, 1.0f, false},
      {"perspective, before the near plane", true, 0.99f, 1.0f, false},
      {"perspective, past the near plane", true, 1.01f, 1.0f, true},
      {"perspective, nearer than the cleared depth", true, 4.9f, depthAt5, true},
      {"perspective, farther than the cleared depth", true, 5.1f, depthAt5, false},
  };
  Start(8, 8);
  // A 90-degree field of view with aspect 1, depth zf / (zf - zn) * (1 - zn / z).
  D3DMATRIX projection{};
  projection.m[0][0] = projection.m[1][1] = 1.0f;
  projection.m[2][2] = zf / (zf - zn);
  projection.m[2][3] = 1.0f;
  projection.m[3][2] = -zn * zf / (zf - zn);
  const D3DCOLOR white[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gl.Clear(0xFF000000, c.clearDepth);
    gl.SetTransforms(Identity(), Identity(), c.perspective ? projection : Identity());
    // In perspective the rectangle spans +-z at distance z: the whole view.
    const float half = c.perspective ? c.z : 1.0f;
    const ColourVertex v[4] = {{-half, half, c.z, white[0]},
                               {half, half, c.z, white[1]},
                               {-half, -half, c.z, white[2]},
                               {half, -half, c.z, white[3]}};
    const uint32_t indices[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_TRUE(gl.DrawIndexed(v, sizeof v[0], kColourFvf, 4, indices, 2));
    EXPECT_EQ(At(4, 4) != 0, c.visible);
  }
}

// A quad facing -z in object space, seen through a view turned 90 degrees
// and a world turned back (so a light left untransformed by the view would
// hit it side-on), scaled by `scale` in the world and back in the projection.
TEST_F(GlReferenceTest, LightingMatchesTheHandComputedColour) {
  struct Case {
    const char* name;
    bool lighting;
    float scale;
    D3DVECTOR towardLight;  // in camera space, unit
    bool vertexDiffuse;
    float expected[3];
  };
  // Me = (0.05, 0, 0), Ma = (0.1, 0.1, 0.1), Md = (0.6, 0.2, 0.1) or the vertex's
  // (0.4, 0.4, 0.4) = 0x66; Ga = 0x40 / 255; La = 0.2; Ld = (1, 0.5, 1).
  // Each colour = Me + Ma Ga + Ma La + Md Ld (N.L), N.L as noted.
  const float base[3] = {0.05f + 0.1f * 0x40 / 255.0f + 0.02f, 0.1f * 0x40 / 255.0f + 0.02f,
                         0.1f * 0x40 / 255.0f + 0.02f};
  const float s60 = std::sqrt(3.0f) / 2.0f;
  const Case cases[] = {
      {"facing the light, N.L = 1", true, 1.0f, {0, 0, -1}, false, {base[0] + 0.6f, base[1] + 0.1f, base[2] + 0.1f}},
      {"60 degrees off, N.L = 0.5",
       true,
       1.0f,
       {s60, 0, -0.5f},
       false,
       {base[0] + 0.3f, base[1] + 0.05f, base[2] + 0.05f}},
      {"lit from behind, N.L < 0", true, 1.0f, {0, 0, 1}, false, {base[0], base[1], base[2]}},
      {"world scale 0.5, normal not renormalised, N.L = 2",
       true,
       0.5f,
       {0, 0, -1},
       false,
       {1.0f, base[1] + 0.2f, base[2] + 0.2f}},
      {"vertex diffuse replaces the material's",
       true,
       1.0f,
       {0, 0, -1},
       true,
       {base[0] + 0.4f, base[1] + 0.2f, base[2] + 0.4f}},
      {"lighting off, vertex colour", false, 1.0f, {0, 0, -1}, true, {0.4f, 0.4f, 0.4f}},
      {"lighting off, no vertex colour: white", false, 1.0f, {0, 0, -1}, false, {1.0f, 1.0f, 1.0f}},
  };
  Start(4, 4);
  const float turn = 1.5707963f;
  D3DMATERIAL8 material{};
  material.Diffuse = {0.6f, 0.2f, 0.1f, 1.0f};
  material.Ambient = {0.1f, 0.1f, 0.1f, 1.0f};
  material.Emissive = {0.05f, 0.0f, 0.0f, 1.0f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const D3DMATRIX view = RotationY(turn);
    gl.SetTransforms(Multiply(Scaling(c.scale), RotationY(-turn)), view, Scaling(1.0f / c.scale));
    // Direction is the way the light travels, in world space.
    const D3DVECTOR away = TransformDirection(c.towardLight, RotationY(-turn));
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 0.5f, 1.0f, 1.0f};
    light.Ambient = {0.2f, 0.2f, 0.2f, 1.0f};
    light.Direction = {-away.x, -away.y, -away.z};
    ASSERT_TRUE(gl.SetLighting(c.lighting, 0xFF404040, &light, material));
    gl.Clear(0xFF000000, 1.0f);

    struct LitVertex {
      float x, y, z, nx, ny, nz;
      D3DCOLOR diffuse;
    };
    const float e = 2.0f;  // past every edge
    const LitVertex v[4] = {{-e, e, 0.5f, 0, 0, -1, 0xFF666666},
                            {e, e, 0.5f, 0, 0, -1, 0xFF666666},
                            {-e, -e, 0.5f, 0, 0, -1, 0xFF666666},
                            {e, -e, 0.5f, 0, 0, -1, 0xFF666666}};
    const uint32_t indices[6] = {0, 1, 2, 2, 1, 3};
    const DWORD fvf = c.vertexDiffuse ? D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE : D3DFVF_XYZ | D3DFVF_NORMAL;
    ASSERT_TRUE(gl.DrawIndexed(v, sizeof v[0], fvf, 4, indices, 2));
    auto level = [](float f) { return int(std::lround(255.0f * std::fmin(1.0f, f))); };
    EXPECT_TRUE(Near(At(2, 2), level(c.expected[0]), level(c.expected[1]), level(c.expected[2]), 1));
  }
}

// A 2 x 2 checker, red and green over blue and white, on a quad whose edges
// sit half a pixel outside the 8 x 8 frame, so pixel i samples u = (i + 0.5) / 8.
TEST_F(GlReferenceTest, TexturesAreSampledFromTheTopLeftAndWrap) {
  struct Case {
    const char* name;
    float uvScale;
    D3DCOLOR diffuse;
    const char* picture;  // R, G, B, W: the texel shown; lower case at half intensity
  };
  const Case cases[] = {
      {"one repeat", 1.0f, 0xFFFFFFFF,
       "RRRRGGGG\nRRRRGGGG\nRRRRGGGG\nRRRRGGGG\nBBBBWWWW\nBBBBWWWW\nBBBBWWWW\nBBBBWWWW\n"},
      {"two repeats wrap", 2.0f, 0xFFFFFFFF,
       "RRGGRRGG\nRRGGRRGG\nBBWWBBWW\nBBWWBBWW\nRRGGRRGG\nRRGGRRGG\nBBWWBBWW\nBBWWBBWW\n"},
      {"modulated by the vertex colour", 1.0f, 0xFF808080,
       "rrrrgggg\nrrrrgggg\nrrrrgggg\nrrrrgggg\nbbbbwwww\nbbbbwwww\nbbbbwwww\nbbbbwwww\n"},
  };
  Start(8, 8);
  const Ref<Direct3DTexture8> checker = Checker();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gl.Clear(0xFF000000, 1.0f);
    ASSERT_TRUE(gl.SetTexture(checker.get(), false));
    DrawTexturedFrame(c.uvScale, c.diffuse);
    gl.Read(&frame);
    std::string picture;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) picture += TexelName(frame[size_t(y) * 8 + size_t(x)]);
      picture += '\n';
    }
    EXPECT_EQ(picture, c.picture);
  }
}

// Texel address u * width - 0.5, the 2 x 2 texels around it blended and
// wrapped: at pixel 1, u = 0.1875 puts 1/8 of the weight on texel -1, which
// wraps to the far column (clamping would show pure red).
TEST_F(GlReferenceTest, LinearFilterBlendsTheWrappedNeighbours) {
  struct Case {
    int pixel;           // on the diagonal
    float texel0Weight;  // for both u and v: weight of column 0 and of row 0
  };
  const Case cases[] = {{1, 0.875f}, {3, 0.625f}, {5, 0.125f}};
  Start(8, 8);
  const Ref<Direct3DTexture8> checker = Checker();
  ASSERT_TRUE(gl.SetTexture(checker.get(), true));
  DrawTexturedFrame(1.0f, 0xFFFFFFFF);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pixel);
    const float near = c.texel0Weight, far = 1.0f - near;
    const float red = near * near, green = far * near, blue = near * far, white = far * far;
    const auto level = [](float f) { return int(std::lround(255.0f * f)); };
    EXPECT_TRUE(Near(At(c.pixel, c.pixel), level(red + white), level(green + white), level(blue + white), 2));
  }
}

TEST_F(GlReferenceTest, RefusesDrawsThatWouldReadPastTheVertices) {
  struct Case {
    const char* name;
    DWORD fvf;
    size_t stride;
    uint32_t index;
  };
  const Case cases[] = {
      {"index at the vertex count", kColourFvf, sizeof(ColourVertex), 3},
      {"stride short of the format", kColourFvf, 12, 0},
      {"no position", D3DFVF_DIFFUSE, sizeof(ColourVertex), 0},
      {"transformed positions", 0x004 | D3DFVF_DIFFUSE, sizeof(ColourVertex), 0},
      {"a second texture coordinate set", kColourFvf | 0x200, 64, 0},
  };
  Start(8, 8);
  const ColourVertex v[3] = {{ClipX(1), ClipY(1), 0.5f, 0xFFFFFFFF},
                             {ClipX(7), ClipY(1), 0.5f, 0xFFFFFFFF},
                             {ClipX(1), ClipY(7), 0.5f, 0xFFFFFFFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t indices[3] = {0, 1, c.index};
    EXPECT_FALSE(gl.DrawIndexed(v, c.stride, c.fvf, 3, indices, 1));
    const uint16_t indices16[3] = {0, 1, uint16_t(c.index)};
    EXPECT_FALSE(gl.DrawIndexed16(v, c.stride, c.fvf, 3, indices16, 1));
  }
  std::string blank;
  for (int y = 0; y < 8; ++y) blank += "........\n";
  EXPECT_EQ(Picture(), blank);
}

TEST(GlReferenceContexts, TwoReferencesKeepTheirOwnFrames) {
  GlReference a, b;
  std::string error;
  ASSERT_TRUE(a.Init(4, 2, &error)) << error;
  ASSERT_TRUE(b.Init(2, 3, &error)) << error;
  a.Clear(0xFF112233, 1.0f);
  b.Clear(0xFF445566, 1.0f);
  std::vector<uint32_t> pa, pb;
  a.Read(&pa);
  b.Read(&pb);
  EXPECT_EQ(pa, std::vector<uint32_t>(8, 0x112233u));
  EXPECT_EQ(pb, std::vector<uint32_t>(6, 0x445566u));
}

TEST(GlReferenceContexts, RefusesBadSizesAndUnusableTextures) {
  GlReference gl;
  std::string error;
  EXPECT_FALSE(gl.Init(0, 8, &error));
  ASSERT_TRUE(gl.Init(8, 8, &error)) << error;
  EXPECT_FALSE(gl.Init(8, 8, &error));
  Ref<Direct3DTexture8> empty = MakeRef<Direct3DTexture8>();
  EXPECT_FALSE(gl.SetTexture(empty.get(), false));
  Ref<Direct3DTexture8> short_ = MakeRef<Direct3DTexture8>();
  short_->levels.push_back({4, 4, {0xFFFFFFFF}});
  EXPECT_FALSE(gl.SetTexture(short_.get(), false));
  D3DLIGHT8 point{};
  point.Type = D3DLIGHT_POINT;
  EXPECT_FALSE(gl.SetLighting(true, 0, &point, D3DMATERIAL8{}));
}

}  // namespace
