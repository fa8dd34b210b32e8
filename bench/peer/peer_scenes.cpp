// The benchmark's scenes on both sides.
#include "bench/peer/peer_scenes.h"

#include <vector>

#include "reference/program_replay.h"

namespace {

// Ours runs on a stepped clock; the peer advances its own animation by the
// same amount per frame.
constexpr int32_t kStepMs = 16;

RunOptions Headless(const std::string& dataDir) { return SteppedHeadless("peer_bench", kStepMs, dataDir); }

// Starts the program and runs one iteration, so its matrices and buffers
// hold a drawn frame before the peer first reads them.
bool StartProgram(DemoFrame* form, std::string* error) {
  // On failure the program's own reason is passed on, and no iteration is run on a device that may
  // not exist.
  if (!form->Start()) return *error = form->FailureReason(), false;
  form->RunIteration();
  return true;
}

// The rotation every program's UpdateWorld applies, 90 degrees a second.
class Turntable {
 public:
  // Adds 1.44 degrees per 16 ms step, a full turn in about 250 frames. Wrapping subtracts 360
  // rather than setting 0, so the excess carries over. The returned reference is to a member that
  // the next call overwrites.
  const D3DMATRIX& Advance() {
    angle_ += 90.0f * float(kStepMs) / 1000.0f;
    if (angle_ >= 360.0f) angle_ -= 360.0f;
    D3DXMatrixRotationY(&world_, angle_ * 3.1415927f / 180.0f);
    return world_;
  }

 private:
  float angle_ = 0;
  D3DMATRIX world_{};
};

// The floor cost of a frame. CubeTween is used only for its started device: OursFrame goes to the
// device directly and skips the program's iteration, so nothing is updated or drawn.
class EmptyScene : public PeerScene {
 public:
  explicit EmptyScene(GlReference* gl) : gl_(gl), form_(Headless("")) {}
  ~EmptyScene() override { form_.Shutdown(); }
  bool Start(std::string* error) override {
    if (!StartProgram(&form_, error)) return false;
    // A first readback here keeps any one-time cost of it out of the measured frames.
    gl_->Read(&pixels_);
    return true;
  }
  void OursFrame() override {
    Direct3DDevice8& device = *form_.Device;
    device.Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device.BeginScene();
    device.EndScene();
    device.Present(nullptr, nullptr, nullptr, nullptr);
  }
  void PeerFrame() override {
    // The same black and far depth of 1 as in OursFrame.
    gl_->Clear(0, 1.0f);
    gl_->Read(&pixels_);
  }
  Direct3DDevice8* OursDevice() override { return form_.Device.get(); }

 private:
  GlReference* gl_;
  CubeTween form_;
  std::vector<uint32_t> pixels_;
};

// Covers the cube programs, which differ in vertex type and interpolation. The peer side borrows
// form_'s source and target vertices, indices, view and projection, but keeps its own rotation and
// tween, so either side can run any number of frames without moving the other's animation.
template <class Program, class Vertex>
class TweenScene : public PeerScene {
 public:
  using Interpolation = Vertex (*)(const Vertex&, const Vertex&, float);
  TweenScene(GlReference* gl, Interpolation interpolate) : gl_(gl), interpolate_(interpolate), form_(Headless("")) {}
  ~TweenScene() override { form_.Shutdown(); }
  bool Start(std::string* error) override {
    if (!StartProgram(&form_, error)) return false;
    gl_->Read(&pixels_);
    return true;
  }
  void OursFrame() override { form_.RunIteration(); }
  Direct3DDevice8* OursDevice() override { return form_.Device.get(); }
  void PeerFrame() override {
    const D3DMATRIX& world = turntable_.Advance();
    // The ping-pong factor moves a second's worth of the way per 1000 ms.
    const float delta = float(kStepMs) / 1000.0f;
    tween_ += rising_ ? delta : -delta;
    // Clamps at the end it was heading for and turns round. Rising by 0.016, frame 63 reaches
    // 1.008, is set to 1 and the next gives 0.984; without the clamp the factor would leave the
    // range 0 to 1.
    if (tween_ >= 1.0f || tween_ <= 0.0f) {
      tween_ = rising_ ? 1.0f : 0.0f;
      rising_ = !rising_;
    }
    for (int i = 0; i < kCubeVertexCount; ++i)
      vertices_[i] = interpolate_(form_.SourceVertices[i], form_.TargetVertices[i], tween_);
    BeginReferenceFrame(gl_, world, form_.ViewMatrix, form_.ProjectionMatrix);
    // The stride is passed along because the vertex types can differ in size.
    DrawTweenCube(gl_, vertices_, sizeof(Vertex), form_.CubeIndices);
    gl_->Read(&pixels_);
  }

 private:
  GlReference* gl_;
  Interpolation interpolate_;
  Program form_;
  Turntable turntable_;
  float tween_ = 0;
  bool rising_ = true;
  Vertex vertices_[kCubeVertexCount];
  std::vector<uint32_t> pixels_;
};

// Like TweenScene, but the geometry comes from a model on disk, so Start can also fail over the
// data. Detail gives 0 vertices until Start has sized vertices_.
class KeyframeScene : public PeerScene {
 public:
  KeyframeScene(GlReference* gl, const std::string& dataDir) : gl_(gl), dataDir_(dataDir), form_(Headless(dataDir)) {}
  ~KeyframeScene() override { form_.Shutdown(); }
  bool Start(std::string* error) override;
  void OursFrame() override { form_.RunIteration(); }
  void PeerFrame() override;
  std::string Detail() const override { return std::to_string(vertices_.size()) + " vertices"; }
  Direct3DDevice8* OursDevice() override { return form_.Device.get(); }

 private:
  GlReference* gl_;
  std::string dataDir_;
  KeyframeMesh form_;
  int32_t elapsed_ = 0;
  std::vector<MeshVertex> vertices_;
  std::vector<uint32_t> indices_;
  std::vector<uint32_t> pixels_;
};

bool KeyframeScene::Start(std::string* error) {
  if (!StartProgram(&form_, error)) return false;
  const KeyFrame& working = form_.WorkingFrame;
  // A blend needs two key frames to choose between, so a model with fewer is refused here and
  // PeerFrame need not check.
  if (!working.Mesh || form_.UsableKeyFrames().size() < 2) return *error = "no animated model in " + dataDir_, false;
  indices_ = MeshIndices(*working.Mesh);
  // Three indices per face are needed; a shorter list means they could not be had in the form the
  // GL draw takes.
  if (indices_.size() < size_t(working.Mesh->GetNumFaces()) * 3)
    return *error = "the model's mesh has no 32-bit indices", false;
  // Sized once from the working mesh; PeerFrame blends exactly this many vertices into it without
  // allocating.
  vertices_.resize(working.Mesh->GetNumVertices());
  gl_->Read(&pixels_);
  return true;
}

// What keyframe_mesh's UpdateKeyFrames and DrawGeometry do, with the peer's
// own copy of the blended vertices sent to GL as client arrays.
void KeyframeScene::PeerFrame() {
  elapsed_ += kStepMs;
  // Restarts at 0 and drops the excess: with a length of 1000, frame 62 is at 992 and frame 63, at
  // 1008, starts over. A time equal to the length is still shown.
  if (elapsed_ > form_.AnimationLength) elapsed_ = 0;
  const std::vector<int>& usable = form_.UsableKeyFrames();
  // The pair holds indices into KeyFrames and the blend factor between the two frames.
  const KeyFramePair pair = ChooseKeyFrames(elapsed_, form_.KeyFrames.data(), usable.data(), int(usable.size()));
  BlendVertices(form_.KeyFrames[size_t(pair.lower)].Vertices.data(),
                form_.KeyFrames[size_t(pair.upper)].Vertices.data(), pair.factor, vertices_.data(),
                uint32_t(vertices_.size()));
  // No turntable here: the world matrix is taken from form_ as it stands, so this side does not
  // turn the model itself.
  BeginReferenceFrame(gl_, form_.WorldMatrix, form_.ViewMatrix, form_.ProjectionMatrix);
  DrawKeyframeSubsets(gl_, form_.WorkingFrame, vertices_.data(), indices_.data(), form_.SceneLight);
  gl_->Read(&pixels_);
}

}  // namespace

std::unique_ptr<PeerScene> MakeEmptyScene(GlReference* gl) { return std::make_unique<EmptyScene>(gl); }

// The interpolation function must match the vertex type, which the template's signature enforces.
std::unique_ptr<PeerScene> MakeCubeTweenScene(GlReference* gl) {
  return std::make_unique<TweenScene<CubeTween, TweenVertex>>(gl, InterpolateVertex);
}

std::unique_ptr<PeerScene> MakeBlendTweenScene(GlReference* gl) {
  return std::make_unique<TweenScene<BlendTween, BlendVertex>>(gl, InterpolateBlendVertex);
}

std::unique_ptr<PeerScene> MakeKeyframeScene(GlReference* gl, const std::string& dataDir) {
  return std::make_unique<KeyframeScene>(gl, dataDir);
}
