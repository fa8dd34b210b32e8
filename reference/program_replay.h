// Replaying a program's frame through the GL reference.
//
// After DemoFrame::RunIteration a program's public members hold the scene it
// has just drawn (the transforms, the tween's working vertices, the keyframe
// mesh with this frame's blended vertices in its buffer), so drawing them
// again through a GlReference gives the picture our device should have made:
//   form.RunIteration();
//   ReplayFrame(form, &gl);   // cube_tween, blend_tween or keyframe_mesh
//   gl.Read(&pixels);
// The overlay text is not replayed; comparisons leave its corner out.
//
// The pieces are public too, for callers that build a frame's vertices
// themselves (the peer benchmark blends its own keyframes).
#pragma once

#include <cstdint>
#include <vector>

#include "blend_tween/blend_tween.h"
#include "cube_tween/cube_tween.h"
#include "keyframe_mesh/keyframe_mesh.h"
#include "reference/gl_reference.h"

// The device state keyframe_mesh sets once at start-up.
constexpr D3DCOLOR kKeyframeAmbient = 0x00404040;

// Clears colour and depth as every program's Render does and loads the transforms.
void BeginReferenceFrame(GlReference* gl, const D3DMATRIX& world, const D3DMATRIX& view, const D3DMATRIX& projection);

// The tween cube: unlit, untextured, eight vertices of format 450 `stride`
// bytes apart, the 12 triangles of `indices`.
bool DrawTweenCube(GlReference* gl, const void* vertices, size_t stride, const uint16_t* indices);

// A mesh's 32-bit index buffer as indices; empty when the buffer is not 32-bit.
std::vector<uint32_t> MeshIndices(const D3DXMesh& mesh);

// keyframe_mesh's draw: lit by `light` over the global ambient, linear
// filtering, subset i with material i and texture i (or none), in order.
// `vertices` (the mesh's vertex count of them) are in the mesh's format and
// stride; `indices` come from MeshIndices.
bool DrawKeyframeSubsets(GlReference* gl, const KeyFrame& frame, const void* vertices, const uint32_t* indices,
                         const D3DLIGHT8& light);

bool ReplayFrame(const CubeTween& form, GlReference* gl);
bool ReplayFrame(const BlendTween& form, GlReference* gl);
// False when the program has no mesh to draw.
bool ReplayFrame(const KeyframeMesh& form, GlReference* gl);
