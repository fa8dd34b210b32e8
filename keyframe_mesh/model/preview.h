// A picture of the model for people: the four poses side by side, drawn by
// a small z-buffered rasteriser that lights and textures them the way
// keyframe_mesh does (one white light from above and slightly in front,
// ambient 0x404040, normals 3.33 long after the world scale of 0.3).
//
//   RgbImage picture = RenderPreview(model, PaintRobotTexture());
//   WritePng("robot.png", picture, &why);                     // image_files.h
//
// Top row: each pose through keyframe_mesh's camera (its 640 x 480 frame at
// half size). Bottom row: an orthographic view straight at the front.
#pragma once

#include "keyframe_mesh/model/keyframe_model.h"
#include "keyframe_mesh/model/rgb_image.h"

constexpr int kPreviewPanelWidth = 320, kPreviewPanelHeight = 240;

RgbImage RenderPreview(const KeyframeModel& model, const RgbImage& texture);
