/*
 * Checks a picture against its stored PNG, or overwrites that PNG while the process-wide update
 * flag is on. The flag is read at each check, so it has to be set before the tests run. An empty
 * string means success throughout, and text says what went wrong.
 */
#include "tests/golden/golden_files.h"

namespace {

bool gUpdating = false;

}  // namespace

bool UpdatingGoldens() { return gUpdating; }
void SetUpdatingGoldens(bool on) { gUpdating = on; }

std::string GoldenPath(const std::string& stem) { return std::string(MC_GOLDEN_DIR) + "/" + stem + ".png"; }

std::string CompareWithGolden(const Picture& actual, const Picture& golden, const RECT& exclude) {
  // The last argument is the tolerance: at 0, a single level in one channel counts.
  const PictureDifference d = ComparePictures(actual, golden, exclude, 0);
  if (d.sizesDiffer)
    return "size " + std::to_string(actual.width) + "x" + std::to_string(actual.height) + ", golden " +
           std::to_string(golden.width) + "x" + std::to_string(golden.height);
  if (d.differing == 0) return "";
  return std::to_string(d.differing) + " pixels differ (largest by " + std::to_string(d.largest) + " levels)";
}

std::string CheckGolden(const std::string& stem, const Picture& actual, const RECT& exclude) {
  std::string error;
  if (gUpdating) {
    Picture masked = actual;
    // Blacking out the excluded area keeps machine-dependent overlay text out of the stored file.
    FillRect(&masked, exclude, 0);
    return WritePicture(GoldenPath(stem), masked, &error) ? "" : error;
  }
  Picture golden;
  std::string verdict;
  // A golden that cannot be read leaves `golden` without a picture, yet the artefacts are still
  // written below.
  if (!ReadPicture(GoldenPath(stem), &golden, &error))
    verdict = "missing golden (" + error + ")";
  else
    verdict = CompareWithGolden(actual, golden, exclude);
  if (verdict.empty()) return "";
  if (!WriteDifferenceArtefacts(MC_ARTEFACT_DIR, stem, actual, golden, exclude, &error))
    return stem + ": " + verdict + "; and " + error;
  return stem + ": " + verdict + "; see " + MC_ARTEFACT_DIR;
}
