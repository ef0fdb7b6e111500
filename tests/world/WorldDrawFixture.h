// A world to draw: recording objects and effects, a terrain that sees every block slot around a
// fixed camera, the drawing settings of its own, a main camera with identity matrices (a world
// point (x, y) lands on the screen at ((x + 1) / 2, 1 - (y + 1) / 2)) and a GL context.
#pragma once

#include <string>
#include <vector>

#include "characters/BaseCharacterObject.h"
#include "properties/GameDebugFeel.h"
#include "properties/GlobalFeel.h"
#include "properties/RenderingFeel.h"
#include "render/Camera.h"
#include "render/RenderShader.h"
#include "support/GLWindowFixture.h"
#include "world/manager/CombatEffect.h"
#include "world/WorldFixture.h"

namespace test_support {

// What the drawing pass did, as "<name> <what> <pass or stage>" lines.
inline std::vector<std::string> gDrawLog;

// Seen by every cull that asks, drawn into the log, with a unit box about its origin.
template <class Base>
class CDrawn : public Base {
 public:
  void Draw(int pass) override {}
  bool IsVisible(int pass, int options) override { return Seen; }
  bool IsVisibleIn(const Matrix& view) override { return Seen; }
  void Render(int pass, int prepared) override {
    gDrawLog.push_back(std::string(this->Name) + " render " + std::to_string(pass) +
                       (prepared ? " prepared" : ""));
  }
  void Animate(int64_t now, float step, int flags) override {
    gDrawLog.push_back(std::string(this->Name) + " animate");
  }
  void GetMyBoundingBox(CBoundingBox& box) const override {
    box.min = CVector3(-1, -1, -1);
    box.max = CVector3(1, 1, 1);
  }
  // The unit box where the object stands, whatever its class keeps (a mesh object its animated
  // box, a character its tile form).
  void GetGlobalBB(CBoundingBox& box) const override {
    CBoundingBox own;
    GetMyBoundingBox(own);
    box.Reset();
    box.Expand(own, this->GetRenderMatrix());
  }
  void DrawExtras(int stage) { gDrawLog.push_back(std::string(this->Name) + " extras"); }
  bool Seen = true;
};

class CDrawnObject : public CDrawn<CBaseObject> {};
class CDrawnCharacter : public CDrawn<CBaseCharacterObject> {
 public:
  void DrawExtras(int stage) override { CDrawn::DrawExtras(stage); }
};

class CDrawnEffect : public CCombatEffect {
 public:
  explicit CDrawnEffect(const char* name) : Label(name) {}
  void DrawElements(int stage) override { gDrawLog.push_back(Label + " draw " + std::to_string(stage)); }
  std::string Label;
};

// Every block slot is in view and the camera stands at (4000, 0, 4000).
class COpenTerrain : public CTerrain {
 protected:
  bool IsSlotInView(const sTerrainBlockSlot& slot) const override { return true; }
  bool GetCameraPosition(Vector& position) const override {
    position = Vector(4000, 0, 4000, 1);
    return true;
  }
};

class WorldDrawFixture : public GLWindowOn<WorldFixture> {
 protected:
  void SetUp() override {
    GLWindowOn<WorldFixture>::SetUp();
    gDrawLog.clear();
    SavedRendering = gRenderingFeel;
    SavedGameDebug = gGameDebugFeel;
    SavedGlobal = gGlobalFeel;
    SavedCamera = gMainCamera;
    SavedFilter = gRenderDrawFilter;
    gRenderingFeel = &Rendering;
    gGameDebugFeel = &GameDebug;
    gGlobalFeel = &Global;
    gMainCamera = &Camera;
    gRenderDrawFilter = 0;
    Camera.camPosition[0] = 4000;
    Camera.camPosition[2] = 4000;
    SavedTerrain = Manager->Terrain;
    Manager->Terrain = new COpenTerrain;
  }

  void TearDown() override {
    for (CBaseObject* o : Placed) Manager->Terrain->RemoveObjectFromBlocks(o);
    while (CCombatEffect* e = Manager->Attacks.first) delete Manager->Attacks.Remove(e);
    while (CCombatEffect* e = Manager->Effects.first) delete Manager->Effects.Remove(e);
    delete Manager->Sectors;
    Manager->Sectors = nullptr;
    delete Manager->Terrain;
    Manager->Terrain = SavedTerrain;
    gRenderingFeel = SavedRendering;
    gGameDebugFeel = SavedGameDebug;
    gGlobalFeel = SavedGlobal;
    gMainCamera = SavedCamera;
    gRenderDrawFilter = SavedFilter;
    GLWindowOn<WorldFixture>::TearDown();
  }

  // An object of the kind at the position, under the root and in the terrain's block slots.
  template <class T = CDrawnObject>
  T* Place(const char* name, uint32_t kind, float x = 4000, float y = 0, float z = 4000) {
    auto* o = new T;
    Root()->AddChild(o);
    std::snprintf(o->Name, sizeof o->Name, "%s", name);
    o->Position.Set(x, y, z, 1);
    o->UpdateLocation();
    Manager->Terrain->AddObjectToBlocks(o);
    o->kind = kind;
    Placed.push_back(o);
    return o;
  }

  // The names the log shows with the word, in order.
  static std::vector<std::string> Logged(const std::string& what) {
    std::vector<std::string> names;
    for (const std::string& line : gDrawLog) {
      const size_t space = line.find(' ');
      if (line.compare(space + 1, what.size(), what) == 0) names.push_back(line.substr(0, space));
    }
    return names;
  }

  std::vector<std::string> VisibleNames() const {
    std::vector<std::string> names;
    for (CBaseObject* o = Manager->Visible.first; o; o = o->VisibleNode.next)
      names.push_back(o->Name);
    return names;
  }

  std::vector<std::string> LabelNames() const {
    std::vector<std::string> names;
    const Dynarray<CBaseObject*>& labels = Manager->GetLabels();
    for (int i = 0; i < labels.count; ++i) names.push_back(labels.data[i]->Name);
    return names;
  }

  CRenderingFeel Rendering;
  CGameDebugFeel GameDebug;
  CGlobalFeel Global;
  CCamera Camera{kWidth, kHeight};
  std::vector<CBaseObject*> Placed;

 private:
  CRenderingFeel* SavedRendering = nullptr;
  CGameDebugFeel* SavedGameDebug = nullptr;
  CGlobalFeel* SavedGlobal = nullptr;
  CCamera* SavedCamera = nullptr;
  CTerrain* SavedTerrain = nullptr;
  int32_t SavedFilter = 0;
};

}  // namespace test_support
