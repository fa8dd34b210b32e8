#include "keyframe_mesh/keyframe_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "frame/overlay_text.h"
#include "platform/host/system.h"
#include "platform/util/printable.h"

namespace {

constexpr const char* kApology =
    "I apologise in advance for my complete lack of skill in 3D modelling. From now on you'll know why I'm a "
    "programmer not a 3D artist :)";

// Vertices blended and sent by one job: about 50 us of work, enough to pay
// for waking a thread.
constexpr uint32_t kBlendPart = 16384;

int32_t RoundToInt(double value) { return static_cast<int32_t>(std::nearbyint(value)); }

// Where the model is when --data names no folder: beside the program in a
// build tree (and the browser build's file system), in the data folder of an
// installed tree otherwise (MC_MODEL_DIR_FROM_BIN, relative to the program's).
std::string ModelDirectory() {
  const std::string beside = host::ExecutableDirectory();
  std::error_code ec;
  if (std::filesystem::exists(beside + host::PathSeparator + "frame0.x", ec)) return beside;
  const std::string installed = beside + host::PathSeparator + MC_MODEL_DIR_FROM_BIN;
  return std::filesystem::is_directory(installed, ec) ? installed : beside;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of(host::PathSeparator);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool KeyframeMesh::BeforeShow() {
  // The box only apologises: when none can be shown the program says why and
  // goes on (a missing display is reported by the window's own start-up).
  std::string why;
  if (!host::ShowMessageBox("Public Apology", kApology, host::MB_OK | host::MB_ICONSTOP, &why))
    std::fprintf(stderr, "%s: the start-up message box could not be shown: %s\n", options_.program.c_str(),
                 why.c_str());
  return true;
}

HRESULT KeyframeMesh::SetDeviceState() {
  // Each state is set only if those before it succeeded, so the result is the first failure.
  HRESULT hr = Device->SetRenderState(D3DRS_LIGHTING, 1);
  if (SUCCEEDED(hr)) hr = Device->SetRenderState(D3DRS_AMBIENT, 0x00404040);
  if (SUCCEEDED(hr)) hr = Device->SetRenderState(D3DRS_ZENABLE, 1);
  if (SUCCEEDED(hr)) hr = Device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  if (SUCCEEDED(hr)) hr = Device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  return hr;
}

CameraSettings KeyframeMesh::Camera() const {
  return {MakeVector(0, 75, 60), MakeVector(0, 30, 0), MakeVector(0, 1, 0), 500.0f};
}

void KeyframeMesh::Warn(const std::string& file, const std::string& why) const {
  std::fprintf(stderr, "%s: %s: %s\n", options_.program.c_str(), Printable(file).c_str(), Printable(why).c_str());
}

void KeyframeMesh::StartAnimation() {
  KeyFrameCount = 4;
  AnimationLength = 2500;
  AnimationStartTick = GetTickCount();
  const std::string dir = options_.dataDir.empty() ? ModelDirectory() : options_.dataDir;
  const std::string prefix = dir + host::PathSeparator;
  const std::vector<std::string> files = {prefix + "frame0.x", prefix + "frame1.x", prefix + "frame2.x",
                                          prefix + "frame3.x"};
  const std::vector<int32_t> times = {0, RoundToInt(1.0 / 3.0 * AnimationLength),
                                      RoundToInt(2.0 / 3.0 * AnimationLength), AnimationLength};
  std::vector<std::string> problems, warnings;
  KeyFrames = LoadKeyFrames(D3DXObject.get(), Device.get(), files, prefix, times, &problems, &warnings);
  for (size_t i = 0; i < files.size(); ++i)
    if (!problems[i].empty()) Warn(files[i], problems[i]);
  for (const std::string& warning : warnings) Warn(dir, warning);
  // The working mesh starts as the first pose: a copy, not a second load.
  std::string problem;
  WorkingFrame = WorkingCopy(KeyFrames[0], &problem);
  if (!problem.empty()) Warn(files[0], problem);
  ChooseUsableKeyFrames(files);
}

void KeyframeMesh::ChooseUsableKeyFrames(const std::vector<std::string>& files) {
  // Cleared before the early returns, so a missing or unsuitable working mesh leaves no pose to
  // blend.
  usable_.clear();
  if (!WorkingFrame.Mesh) return;
  if (WorkingFrame.Mesh->GetFVF() != kMeshVertexFormat) return;  // reported when it was loaded
  workingVertexCount_ = WorkingFrame.Mesh->GetNumVertices();
  // The working snapshot receives the blend even when its own copy failed.
  WorkingFrame.Vertices.resize(workingVertexCount_);
  for (int i = 0; i < KeyFrameCount; ++i) {
    const KeyFrame& k = KeyFrames[static_cast<size_t>(i)];
    if (IsComplete(k, workingVertexCount_)) {
      // Indices are added in ascending order, which keeps the list in time order for
      // ChooseKeyFrames.
      usable_.push_back(i);
    } else if (k.Mesh && !k.Vertices.empty()) {
      // Only a pose that has a snapshot of the wrong size is reported here; one whose loading
      // failed has had its warning already.
      Warn(files[static_cast<size_t>(i)], std::to_string(k.Vertices.size()) + " vertices where the working mesh has " +
                                              std::to_string(workingVertexCount_) + "; this pose is left out");
    }
  }
  if (usable_.size() < 2) {
    Warn(BaseName(files[0]) + " ... " + BaseName(files[3]), "fewer than two usable poses; the model stands still");
    // A single remaining index is dropped too, so the list holds either nothing or the two entries
    // ChooseKeyFrames needs.
    usable_.clear();
  }
}

bool KeyframeMesh::InitGeometry() {
  SceneLight.Type = D3DLIGHT_DIRECTIONAL;
  SceneLight.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  const D3DVECTOR direction = MakeVector(0, -1, -0.1f);
  // The light falls almost straight down, leaning slightly towards -z: (0, -1, -0.1) becomes about
  // (0, -0.995, -0.0995).
  D3DXVec3Normalize(&SceneLight.Direction, &direction);
  if (FAILED(Device->SetLight(0, SceneLight))) return false;
  return SUCCEEDED(Device->LightEnable(0, 1));
}

// Rebuilds the matrix from identity on each call, so nothing accumulates: half a turn about the y
// axis, then a scaling to 0.3. The point (10, 0, 20) ends up at about (-3, 0, -6).
void KeyframeMesh::UpdateWorld() {
  D3DXMatrixIdentity(&WorldMatrix);
  D3DXMatrixIdentity(&RotationMatrix);
  const double radians = static_cast<double>(3.1415927f) / static_cast<double>(180.0f) * 180.0f;
  D3DXMatrixRotationY(&RotationMatrix, static_cast<float>(radians));
  D3DXMatrixMultiply(&WorldMatrix, &WorldMatrix, &RotationMatrix);
  D3DXMatrixIdentity(&RotationMatrix);  // the programs' one loop matrix, now holding the scaling
  D3DXMatrixScaling(&RotationMatrix, 0.3f, 0.3f, 0.3f);
  D3DXMatrixMultiply(&WorldMatrix, &WorldMatrix, &RotationMatrix);
  Device->SetTransform(D3DTS_WORLD, WorldMatrix);
}

void KeyframeMesh::UpdateKeyFrames() {
  const int32_t now = GetTickCount();
  // Subtracting as unsigned keeps the difference right when the counter wraps: a start at
  // 2147483647 and a reading of -2147483648 give 1.
  int32_t elapsed = static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(AnimationStartTick));
  // The overshoot is dropped: at 2510 the cycle restarts at 0, not at 10, while exactly 2500 still
  // shows the last pose. This comes before the test for usable poses, so the start tick moves on
  // even when the model stands still.
  if (elapsed > AnimationLength) {
    AnimationStartTick = GetTickCount();
    elapsed = 0;
  }
  if (usable_.size() < 2) return;
  const KeyFramePair pair =
      ChooseKeyFrames(elapsed, KeyFrames.data(), usable_.data(), static_cast<int>(usable_.size()));
  const uint32_t n = WorkingFrame.Mesh->GetNumVertices();
  const MeshVertex* lower = KeyFrames[static_cast<size_t>(pair.lower)].Vertices.data();
  const MeshVertex* upper = KeyFrames[static_cast<size_t>(pair.upper)].Vertices.data();
  MeshVertex* working = WorkingFrame.Vertices.data();
  // Blended and sent in parts, each while it is still in the cache; the
  // parts of a large model run on the device's threads.
  const uint32_t parts = (n + kBlendPart - 1) / kBlendPart;
  // The job refers to this method's local variables, so RunJobs must have finished all parts
  // before the method returns.
  Device->RunJobs(parts, [&](UINT part) {
    // The last part takes what is left: 40000 vertices make 3 parts, the third starting at 32768
    // with 7232 vertices. Parts do not overlap, so no two jobs write the same working vertex.
    const uint32_t first = part * kBlendPart, count = std::min(kBlendPart, n - first);
    BlendVertices(lower + first, upper + first, pair.factor, working + first, count);
    D3DXMeshVertexBuffer8SetData(WorkingFrame.Mesh.get(), static_cast<int32_t>(sizeof(MeshVertex) * first),
                                 static_cast<int32_t>(sizeof(MeshVertex) * count), 0, working + first);
  });
}

void KeyframeMesh::DrawGeometry() {
  // Without a working mesh, after a failed load or copy, nothing is drawn and the program keeps
  // running.
  if (!WorkingFrame.Mesh) return;
  for (int32_t i = 0; i < WorkingFrame.MaterialCount; ++i) {
    Device->SetMaterial(WorkingFrame.Materials[static_cast<size_t>(i)]);
    // A null texture is set as well; otherwise an untextured subset would be drawn with the
    // previous subset's texture.
    Device->SetTexture(0, WorkingFrame.Textures[static_cast<size_t>(i)].get());
    WorkingFrame.Mesh->DrawSubset(static_cast<DWORD>(i));
  }
}

void KeyframeMesh::DrawStatusLine() {
  // The longest text, with a ten-digit count, needs 30 bytes including the terminator.
  char text[48];
  FormatVertexCount(text, sizeof text, WorkingFrame.Mesh ? WorkingFrame.Mesh->GetNumVertices() : 0);
  DrawOverlayLine(text, 20, 40, 200);
}
