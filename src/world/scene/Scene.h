// The scene root: the one object at the top of the tree, recognised by its kind bit. It never
// moves and draws nothing of its own but the sky: a dome of textured vertices around the camera,
// built from the "Current scene" settings at every game start, and three scrolling texture slots
// (the two sky layers and the clouds' shadow). It also lights the scene's draws.
#pragma once

#include <cstdint>

#include "render/DynamicLight.h"
#include "world/objects/GroupObject.h"

class CRenderShader;
class CSceneMainFeel;
class CVertexData;

// One of the root's textures: its texture-manager slot (0 for none) and how far it has scrolled.
struct sSceneTexture {
  int32_t slot = 0;
  float u = 0;
  float v = 0;
};

// The sky dome's numbers, taken from the "Current scene" settings.
struct sSkyShape {
  float eyeRadius = 30;
  float domeRadius = 31;
  float fogStart = 8;
  float fogEnd = 1.5f;
};

// Texture coordinates and alpha (0..255) of the dome at the unit direction (x, y, z) from the eye.
// Always finite: a dome smaller than the eye's distance meets the view at the eye, and a fog of
// no depth switches from clear to full at its start.
void SkyPoint(const sSkyShape& shape, float x, float y, float z, float& u, float& v,
              uint8_t& alpha);

class CScene : public CGroupObject {
 public:
  enum : int { kTextureSlots = 3, kSkyStrips = 100, kSkyStripLength = 42 };
  // The dome is five faces of a cube of this half-size around the camera, each a grid of
  // (kSkySegments + 1) squared points.
  static constexpr float kSkyHalfSize = 50.0f;
  static constexpr int kSkySegments = 20;

  CScene();
  ~CScene() override;
  ITEM_CLASS(CScene)
  // The root is named "#SCENE#", takes id 0 and stands at the origin, whatever template it is
  // bound to.
  void BindTemplate(CBaseTemplate* t) override;
  // The root is the world's frame: it never moves and lays out nothing.
  void SetPosition(const Vector&) override {}
  void SetRotation(const Vector&) override {}
  void SetScale(const Vector&) override {}
  void ArrangeChildren() override {}
  bool IsVisible(int pass, int options) override { return false; }
  bool IsCullable() const override { return false; }
  bool NeedsUpdate() const override { return true; }
  void GetMyBoundingBox(CBoundingBox& box) const override;
  // 1 shows the root white, 2 in its template's wireframe colour, 4 toggles between them; bit 8
  // hands the mode on to the children. The root itself is never selected.
  void Select(int mode) override;
  // Queues the sky while the sky switch and the Render_sky setting are on.
  void Draw(int pass) override;
  // Scrolls the three texture slots by their settings' drifts.
  void Animate(int64_t now, float step, int flags) override;
  // Status 0 also joins the Animated list (when clouds' shadow or sky are drawn), takes the fog
  // colour (zero without fog), turns the sky on and starts the animation clock.
  void OnStatus(int64_t time, int status, int transferred) override;
  void RemoveFromScene() override;
  // Builds the sky.
  void PostInitHook() override;
  // Places the whole world once, with the object manager out of sight so that nothing is refiled
  // into terrain blocks or sectors, and logs how long it took.
  void ResetForActivation() override;
  void Serialize(CChunkFile& file) override;
  int GetStateSize() const override { return int(sizeof(CScene)); }

  // Releases the slot's texture and takes, loads and holds the named one; an empty name leaves
  // the slot empty. A slot outside 0..2 is ignored.
  void SetTextureByName(const char* name, int slot);
  // The lighting of a draw: the light model's ambient colour, the material shininess and, with
  // the Use_default_light setting, the scene light (per-draw light lists) or the renderer's
  // default light.
  void ApplyLighting(const Vector& ambient);

  sSceneTexture Textures[kTextureSlots];
  Vector BackgroundColor{0, 0, 0, 0};  // the fog colour: the clear colour of the game views
  uint8_t SkyEnabled = 1;
  float LastAnimationTime = 0;  // seconds
  CDynamicLight SceneLight;
  CRenderShader* SkyShader = nullptr;  // owned
  CVertexData* SkyVertices = nullptr;  // owned, with the strips as its index groups

 private:
  void DeleteSky();
  CRenderShader* MakeOwnSkyShader(const CSceneMainFeel* settings);
};
