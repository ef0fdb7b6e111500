// One game frame of N mesh objects of one box template lit by four point lights (the world's
// update, then its game pass queued and drawn, finished in the driver), per box, for N = 1,000 and
// 5,000, against the floor: the same boxes under the same four GL lights drawn with plain GL 1.x
// calls (a push, a matrix, one indexed draw and a pop per box), in the same run on the offscreen
// driver. Times are wall-clock, since the driver rasterises on threads of its own. Counters: the
// time per box, the GL calls per box through the renderer's table, the heap allocations per frame
// and the share of the window the boxes cover (0: nothing was drawn, which fails the benchmark).
//
// The picture: with DUNVARROW_FRAME_PICTURE naming a file, the engine's benchmark writes one
// frame of the first boxes, seen close up, to it as a binary PPM (`convert frame.ppm frame.png`).
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "AllocationCounter.h"
#include "CurrentWorldRestore.h"
#include "mesh/MeshMaterial.h"
#include "mesh/MeshModel.h"
#include "properties/PropertySchema.h"
#include "render/Camera.h"
#include "render/DynamicLight.h"
#include "render/GLContext.h"
#include "render/GLProjection.h"
#include "render/GLTable.h"
#include "render/RenderPass.h"
#include "render/RenderQueue.h"
#include "render/RenderState.h"
#include "support/GLBenchContext.h"
#include "support/GLCallRecorder.h"
#include "support/MeshShapes.h"
#include "terrain/Terrain.h"
#include "world/manager/ObjectManager.h"
#include "world/objects/MeshObject.h"
#include "world/scene/Scene.h"
#include "world/templates/MeshTemplate.h"

namespace {

constexpr float kCentre = 4080;
constexpr float kSpacing = 3;  // between box centres; each box is 2 across
constexpr int kLights = 4;
constexpr int kWindow = 64;  // the bench context's window, square

// The boxes stand in a square grid around the centre; the lights hang over its four quarters.
struct sBoxField {
  sCurrentWorldRestore restore;
  CCamera camera{64, 64};
  // Before the world, so that it outlives the objects made from it.
  CMeshTemplate meshTemplate{-1, "BenchBox", nullptr};
  CObjectManager manager;
  std::vector<CMeshObject*> boxes;
  CDynamicLight lights[kLights];
  int side = 1;

  explicit sBoxField(int count) {
    BuildAllPropertySchemas();
    gObjectManager = &manager;
    manager.Init();
    camera.camPosition[0] = kCentre;
    camera.camPosition[2] = kCentre;
    gMainCamera = &camera;
    meshTemplate.SetDefaults();
    meshTemplate.Loaded = 1;
    CMeshModel& model = *meshTemplate.GetMainModel();
    model.kind = MESH_XSI_IMPORT;
    test_support::BuildCube(model);
    model.bounds = CBoundingBox(CVector3(-1, -1, -1), CVector3(1, 1, 1));
    // Corner normals: the lights shade each face across.
    const float n = 1 / std::sqrt(3.0f);
    for (sMeshVertex& v : model.vertices)
      for (int k = 0; k < 3; ++k) v.normal[k] = v.position[k] * n;
    auto* material = new CMeshMaterial("box");
    material->triangleEnd = model.TriangleCount();
    model.AppendMaterial(material);
    while (side * side < count) ++side;
    for (int i = 0; i < count; ++i) {
      auto* o = static_cast<CMeshObject*>(meshTemplate.CreateObject());
      manager.GetScene()->AddChild(o);
      o->Position.Set(Column(i % side), 0, Column(i / side), 1);
      o->UpdateLocation();
      o->PostInitHook();
      manager.Terrain->AddObjectToBlocks(o);
      boxes.push_back(o);
    }
    // As a scene load ends: each block slot's bounds around the objects filed in it.
    for (int x = 0; x < CTerrain::kGridSize; ++x)
      for (int z = 0; z < CTerrain::kGridSize; ++z) manager.Terrain->UpdateSlotObjectBounds(x, z);
    const float quarter = float(side) * kSpacing / 4;
    const float colours[kLights][4] = {{1, 0.3f, 0.3f, 1}, {0.3f, 1, 0.3f, 1}, {0.3f, 0.3f, 1, 1},
                                       {1, 1, 0.3f, 1}};
    for (int i = 0; i < kLights; ++i) {
      CDynamicLight& light = lights[i];
      light.SetColorTerms(colours[i]);
      light.lightModel = 1;
      light.SetRange(0, quarter * 3);
      light.position = Vector(kCentre + (i & 1 ? quarter : -quarter), 8,
                              kCentre + (i & 2 ? quarter : -quarter), 1);
      light.UpdateBlocks();
    }
  }
  ~sBoxField() {
    // The lights leave the blocks of the current world: this one.
    gObjectManager = &manager;
    for (CDynamicLight& light : lights) light.RemoveFromBlocks();
    for (CMeshObject* o : boxes) manager.Terrain->RemoveObjectFromBlocks(o);
  }
  float Column(int i) const { return kCentre + (float(i) - float(side - 1) / 2) * kSpacing; }
  // Looking straight down on the grid; extent is half the width seen.
  void LoadView(float extent, float x = kCentre, float z = kCentre) const {
    GLSetOrthoProjection(-extent, extent, -extent, extent, -1000, 1000);
    GLMatrixMode(GL_MODELVIEW);
    GLLoadIdentity();
    GLRotateXYZ(90, 0, 0);
    GLTranslate(-x, 0, -z);
  }
  float WholeExtent() const { return float(side) * kSpacing / 2 + 2; }
};

void ClearFrame() {
  gGL.ClearColor(0, 0, 0, 1);
  gGL.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// The share of the window's pixels that are not the black background.
double CoveredShare() {
  std::vector<GLubyte> rgba(size_t(kWindow * kWindow * 4));
  gGL.ReadPixels(0, 0, kWindow, kWindow, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  int covered = 0;
  for (size_t i = 0; i < rgba.size(); i += 4) covered += rgba[i] | rgba[i + 1] | rgba[i + 2] ? 1 : 0;
  return double(covered) / double(kWindow * kWindow);
}

void WritePicture(const char* path) {
  std::vector<GLubyte> rgb(size_t(kWindow * kWindow * 3));
  gGL.PixelStorei(GL_PACK_ALIGNMENT, 1);
  gGL.ReadPixels(0, 0, kWindow, kWindow, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  if (FILE* f = std::fopen(path, "wb")) {
    std::fprintf(f, "P6\n%d %d\n255\n", kWindow, kWindow);
    // The GL's rows run bottom up, the picture's top down.
    for (int y = kWindow - 1; y >= 0; --y)
      std::fwrite(&rgb[size_t(y * kWindow * 3)], 1, size_t(kWindow * 3), f);
    std::fclose(f);
  }
}

// Runs frames after one that gives the lists their room, and reports the counters.
template <typename Frame>
void RunFrames(benchmark::State& state, const sBoxField& field, Frame frame) {
  frame();
  double calls = 0;
  {
    test_support::GLCallRecorder recorder;
    frame();
    calls = double(recorder.calls.size());
  }
  const double covered = CoveredShare();
  const long before = BenchAllocations();
  for (auto _ : state) frame();
  const long allocations = BenchAllocations() - before;
  const double boxes = double(field.boxes.size());
  state.counters["per_box"] = benchmark::Counter(
      boxes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["gl_calls_per_box"] = calls / boxes;
  state.counters["allocations_per_frame"] = double(allocations) / double(state.iterations());
  state.counters["covered"] = covered;
  if (covered == 0) state.SkipWithError("the frame drew nothing");
}

void EngineFrame(benchmark::State& state) {
  if (!test_support::EnsureBenchGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  // The engine's frame starts from the state a new context has, its record in step with it,
  // whatever ran on the context before (the plain baseline's calls pass no wrapper).
  GLSetDefaultState();
  sBoxField field(int(state.range(0)));
  const bool savedLighting = gInGameLighting;
  gInGameLighting = true;
  int64_t now = 1000;
  auto frame = [&] {
    now += 16000000;
    field.manager.GameUpdate(0.016f, CGameTime(now));
    ClearFrame();
    field.LoadView(field.WholeExtent());
    field.manager.DrawWorld(RENDER_PASS_GAME, 0);
    gGL.Finish();
  };
  static bool pictured = false;
  if (const char* path = std::getenv("DUNVARROW_FRAME_PICTURE"); path && !pictured) {
    pictured = true;
    ClearFrame();
    field.LoadView(7, field.Column(1), field.Column(1));
    field.manager.DrawWorld(RENDER_PASS_GAME, 0);
    gGL.Finish();
    WritePicture(path);
  }
  RunFrames(state, field, frame);
  gInGameLighting = savedLighting;
}
BENCHMARK(EngineFrame)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The floor: the same cube from client arrays under four fixed-function lights.
void PlainGLFrame(benchmark::State& state) {
  if (!test_support::EnsureBenchGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  sBoxField field(int(state.range(0)));
  const CMeshModel& model = *field.meshTemplate.GetMainModel();
  std::vector<float> positions, normals;
  for (const sMeshVertex& v : model.vertices)
    for (int k = 0; k < 3; ++k) {
      positions.push_back(v.position[k]);
      normals.push_back(v.normal[k]);
    }
  std::vector<GLuint> indices(model.triangles.begin(), model.triangles.end());
  auto frame = [&] {
    ClearFrame();
    field.LoadView(field.WholeExtent());
    gGL.Enable(GL_DEPTH_TEST);
    gGL.Enable(GL_LIGHTING);
    for (int i = 0; i < kLights; ++i) {
      const CDynamicLight& light = field.lights[i];
      const float at[4] = {light.position.x, light.position.y, light.position.z, 1};
      const float colour[4] = {light.diffuseColor[0], light.diffuseColor[1], light.diffuseColor[2], 1};
      gGL.Enable(GLenum(GL_LIGHT0 + i));
      gGL.Lightfv(GLenum(GL_LIGHT0 + i), GL_POSITION, at);
      gGL.Lightfv(GLenum(GL_LIGHT0 + i), GL_DIFFUSE, colour);
    }
    gGL.EnableClientState(GL_VERTEX_ARRAY);
    gGL.EnableClientState(GL_NORMAL_ARRAY);
    gGL.VertexPointer(3, GL_FLOAT, 0, positions.data());
    gGL.NormalPointer(GL_FLOAT, 0, normals.data());
    for (CMeshObject* o : field.boxes) {
      gGL.PushMatrix();
      gGL.MultMatrixf(o->GetRenderMatrix().m);
      gGL.DrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_INT, indices.data());
      gGL.PopMatrix();
    }
    gGL.DisableClientState(GL_NORMAL_ARRAY);
    gGL.DisableClientState(GL_VERTEX_ARRAY);
    for (int i = 0; i < kLights; ++i) gGL.Disable(GLenum(GL_LIGHT0 + i));
    gGL.Disable(GL_LIGHTING);
    gGL.Disable(GL_DEPTH_TEST);
    gGL.Finish();
  };
  RunFrames(state, field, frame);
  // Its calls went past the wrappers: the record of what the GL holds starts over.
  GLSetDefaultState();
}
BENCHMARK(PlainGLFrame)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
