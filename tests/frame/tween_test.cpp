// The tween rule and the two programs' vertex interpolation.
#include <gtest/gtest.h>

#include <cstring>

#include "blend_tween/blend_vertex.h"
#include "tween/cube_shapes.h"
#include "tween/ping_pong.h"

namespace {

// One row holds the state before a single AdvanceTween call, the tick at which it is called, and
// the value and direction expected afterwards.
struct PingPongCase {
  const char* name;
  float value;
  Boolean rising;
  // Ticks are milliseconds: 500 of them move the value by 0.5. In the wrap row, 9 ticks reach
  // INT32_MAX, one more wraps to INT32_MIN and 30 follow, so 40 have elapsed and the value rises
  // by 0.04.
  int32_t lastTick, now;
  float expectValue;
  Boolean expectRising;
};

TEST(PingPong, Table) {
  const PingPongCase cases[] = {
      {"first update lands on 0 and turns", 0.0f, False, 100, 100, 0.0f, True},
      {"rising by the elapsed seconds", 0.25f, True, 0, 500, 0.75f, True},
      {"falling by the elapsed seconds", 0.75f, False, 0, 500, 0.25f, False},
      {"rising exactly onto 1 turns", 0.5f, True, 0, 500, 1.0f, False},
      {"a stall clamps at the bound and turns", 0.3f, True, 0, 2000, 1.0f, False},
      {"falling past 0 clamps and turns", 0.1f, False, 0, 300, 0.0f, True},
      {"elapsed across the tick counter's wrap", 0.0f, True, INT32_MAX - 9, INT32_MIN + 30, 0.04f, True},
  };
  for (const auto& c : cases) {
    // AdvanceTween is given only the state and takes the time from the host clock, so the clock
    // must be set to the row's tick first.
    host::UseSteppedClock(c.now, 0);
    TweenState s{c.value, c.rising, c.lastTick};
    AdvanceTween(&s);
    EXPECT_FLOAT_EQ(s.TweenValue, c.expectValue) << c.name;
    EXPECT_EQ(s.TweenRising, c.expectRising) << c.name;
    // The tick is stored even when the value clamps, so time beyond a bound is dropped, not
    // carried into the next update.
    EXPECT_EQ(s.LastTweenTick, c.now) << c.name;
  }
  // The clock choice is shared by the whole process, so it is put back for the tests that run
  // afterwards.
  host::UseRealClock();
}

TEST(CubeTween, InterpolationEndsAreTheShapes) {
  TweenVertex source[kCubeVertexCount], target[kCubeVertexCount];
  FillCubeSource(source);
  FillCubeTarget(target);
  for (int i = 0; i < kCubeVertexCount; ++i) {
    const TweenVertex a = InterpolateVertex(source[i], target[i], 0.0f);
    const TweenVertex b = InterpolateVertex(source[i], target[i], 1.0f);
    // Comparing bytes covers every field at once, which works at 0 because colours and texture
    // coordinates come from the source as well.
    EXPECT_EQ(std::memcmp(&a, &source[i], sizeof a), 0) << i;
    // At 1 only the position is compared with the target, since the diffuse colour stays the
    // source's. Equality is exact, with no tolerance for rounding.
    EXPECT_EQ(b.x, target[i].x);
    EXPECT_EQ(b.y, target[i].y);
    EXPECT_EQ(b.z, target[i].z);
    const TweenVertex h = InterpolateVertex(source[i], target[i], 0.5f);
    EXPECT_EQ(h.diffuse, source[i].diffuse);  // colours do not blend
    EXPECT_EQ(h.specular, 0u);
    EXPECT_EQ(h.tu, 0.0f);
    EXPECT_EQ(h.tv, 0.0f);
  }
  // The loop only compares the shapes with each other; these two lines pin actual values from the
  // filled arrays.
  EXPECT_EQ(source[5].diffuse, 0xFFFFFFFFu);
  EXPECT_EQ(target[1].x, -0.1f);
  // Every index addresses one of the eight vertices.
  for (uint16_t index : kCubeIndices) EXPECT_LT(index, kCubeVertexCount);
}

TEST(BlendTween, Table) {
  BlendVertex source[kCubeVertexCount], target[kCubeVertexCount];
  FillSpikeSource(source);
  FillSpikeTarget(target);
  for (int i = 0; i < kCubeVertexCount; ++i) {
    const BlendVertex a = InterpolateBlendVertex(source[i], target[i], 0.0f);
    EXPECT_EQ(std::memcmp(&a, &source[i], sizeof a), 0) << "t = 0 gives the source, vertex " << i;
    const BlendVertex b = InterpolateBlendVertex(source[i], target[i], 1.0f);
    EXPECT_EQ(b.colour.r, target[i].colour.r);
    EXPECT_EQ(b.colour.g, target[i].colour.g);
    EXPECT_EQ(b.colour.b, target[i].colour.b);
    // Here the packed colour follows the blend and ends on the target's, whereas the cube's keeps
    // the source's.
    EXPECT_EQ(b.diffuse, target[i].diffuse) << "t = 1 gives the target colours, vertex " << i;
    for (float t : {0.0f, 0.3f, 0.5f, 1.0f}) {
      const BlendVertex v = InterpolateBlendVertex(source[i], target[i], t);
      // The packed diffuse has a zero top byte at every t, although the float colour's alpha stays
      // 1.
      EXPECT_EQ(v.diffuse >> 24, 0u);
      EXPECT_EQ(v.colour.a, 1.0f);
      EXPECT_EQ(v.specular, 0u);
      EXPECT_EQ(v.tu, 0.0f);
    }
  }
  const BlendVertex half = InterpolateBlendVertex(source[1], target[1], 0.5f);
  EXPECT_EQ(half.colour.r, 0.0f);
  EXPECT_EQ(half.colour.g, 0.75f);
  EXPECT_EQ(half.colour.b, 0.5f);
  // Green 0.75 becomes 191, or BF, in bits 8 to 15, and blue 0.5 becomes 128, or 80, in the lowest
  // byte.
  EXPECT_EQ(half.diffuse, 0x0000BF80u);
}

TEST(BlendTween, DiffuseRuleRoundsTiesToEven) {
  EXPECT_EQ(DiffuseFromColour(0.5f, 0.5f, 0.5f), 0x00808080u);  // 127.5 -> 128
  // Red goes in bits 16 to 23, so a full red gives FF there.
  EXPECT_EQ(DiffuseFromColour(1, 0.5f, 0), 0x00FF8000u);
  EXPECT_EQ(DiffuseFromColour(0, 0.75f, 0.5f), 0x0000BF80u);  // 191.25 -> 191
  EXPECT_EQ(DiffuseFromColour(0, 1, 1), 0x0000FFFFu);
}

}  // namespace
