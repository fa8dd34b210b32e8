// meshview's picture of a model, as its headless front end draws it: the
// start view framing the bind pose's box, `set` at `timeMs` (set -1: the
// bind pose). For tests that link meshview_core and GoogleTest.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "meshview/viewer.h"
#include "platform/host/window.h"
#include "tests/support/pictures.h"

inline Picture ViewPicture(ViewModel& model, host::Window& window, int width, int height, int set, double timeMs) {
  Viewer viewer(model);
  std::string reason;
  EXPECT_TRUE(viewer.Start(window.Handle(), width, height, false, &reason)) << reason;
  ViewCamera camera;
  camera.Frame(model.box);
  ViewState state;
  state.set = set;
  state.timeMs = timeMs;
  viewer.Draw(camera, state);
  return CapturePicture(window);
}
