/*
 * Runs the program unless ParseOptions returns an exit status, which is 0 or more.
 */
#include "keyframe_mesh/keyframe_mesh.h"

int main(int argc, char** argv) {
  RunOptions options;
  if (int status = ParseOptions(argc, argv, "keyframe_mesh", {.readsData = true}, &options); status >= 0) return status;
  KeyframeMesh frmMain(options);
  return frmMain.Load();
}
