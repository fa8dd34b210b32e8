/*
 * Runs the spike tween unless option parsing already yields an exit status.
 */
#include "blend_tween/blend_tween.h"

int main(int argc, char** argv) {
  RunOptions options;
  if (int status = ParseOptions(argc, argv, "blend_tween", {}, &options); status >= 0) return status;
  BlendTween frmMain(options);
  return frmMain.Load();
}
