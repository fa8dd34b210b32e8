// Point and wireframe fill (internal): a triangle's vertices or edges, after
// clipping and culling, drawn as thin triangles by the same raster.
//
// An edge becomes a parallelogram one pixel across its minor axis, so each
// column (or row) it crosses has exactly one pixel centre inside it; the
// fill rule leaves out its far end, as a line's last pixel is left out. A
// point becomes a one-pixel square, which holds exactly one pixel centre.
// Attributes are those of the edge's ends, or of the point.
#pragma once

#include "platform/device/d3d8types.h"
#include "platform/device/frame_queue.h"
#include "platform/device/pipeline.h"

// False when the polygon (convex, `count` >= 3 vertices in the triangle's
// winding) is culled by `cullMode` or has no area.
bool PolygonFaces(const ScreenVertex* polygon, int count, DWORD cullMode);

// Adds the polygon's edges (D3DFILL_WIREFRAME) or its vertices
// (D3DFILL_POINT) to the chunk, with their extra planes when `full`. The
// polygon has passed PolygonFaces.
void AddOutline(const ScreenVertex* polygon, int count, DWORD fillMode, bool full, const TileGrid& grid,
                TriangleChunk* chunk);
