/*
 * Runs the cube morph unless option parsing already yields an exit status.
 */
#include "cube_tween/cube_tween.h"

int main(int argc, char** argv) {
  RunOptions options;
  if (int status = ParseOptions(argc, argv, "cube_tween", {}, &options); status >= 0) return status;
  CubeTween frmMain(options);
  return frmMain.Load();
}
