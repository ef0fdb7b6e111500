/*
 * Runs the scene root's life: it pins the root to the origin, scrolls its textures, queues the sky
 * and sets the lighting for draws. OnStatus with status 0 stamps the clock that Animate measures
 * from; without it the first step would span the whole time since the clock's zero. Each filled
 * texture slot holds one bind, taken and given back in SetTextureByName. The sky's shader is built
 * from the GL names of the first two slots, so changing either one rebuilds it.
 */
#include "world/scene/Scene.h"

#include <cstring>

#include "core/Console.h"
#include "core/GlobalTimer.h"
#include "properties/DescribedClassRow.h"
#include "properties/RenderingFeel.h"
#include "properties/SceneMainFeel.h"
#include "render/RenderQueue.h"
#include "render/RenderState.h"
#include "render/TextureManager.h"
#include "terrain/Terrain.h"
#include "world/templates/BaseTemplate.h"
#include "world/manager/ObjectManager.h"

CScene::CScene() {
  kind |= OBJ_SCENE;
  LUA_class = "CScene";
  // The root's space is the world: its children's positions are world positions.
  Position.Set(0, 0, 0, 1);
  CBaseObject::UpdateLocation();
  static const float kWhite[4] = {1, 1, 1, 1};
  SceneLight.SetColorTerms(kWhite);
  SceneLight.SetConeAngle(180.0f, 0.0f);
  SceneLight.SetRange(0.0f, 10.0f);
}

// The shader points into the vertex data's strips and never reads them once deleted.
CScene::~CScene() { DeleteSky(); }

// The base binding runs first, so whatever it sets for name, id or position is overwritten here.
// Name must hold at least 8 bytes: seven characters and the terminator.
void CScene::BindTemplate(CBaseTemplate* t) {
  CBaseObject::BindTemplate(t);
  std::strcpy(Name, "#SCENE#");
  SetID(0);
  Position.Set(0, 0, 0, 1);
  UpdateLocation();
}

void CScene::GetMyBoundingBox(CBoundingBox& box) const {
  box.Set(CVector3(0, 0, 0), CVector3(0, 0, 0));
}

// The low three bits pick the colour and bit 8 is tested apart, so mode 12 toggles the root and
// passes 12 on to each child. Low values other than 1, 2 and 4 leave the colour as it is.
void CScene::Select(int mode) {
  static const Vector kWhite(1, 1, 1, 1);
  const Vector wireframe = Template ? Template->Wireframe_color : Vector(0, 0, 0, 1);
  switch (mode & 7) {
    case 1: displayColor = kWhite; break;
    case 2: displayColor = wireframe; break;
    case 4: {
      // Exact float comparison works because white is stored as exact ones. With a white wireframe
      // colour the toggle has no visible effect.
      const Vector& c = displayColor;
      const bool white = c.x == 1 && c.y == 1 && c.z == 1 && c.w == 1;
      displayColor = white ? wireframe : kWhite;
      break;
    }
    default: break;
  }
  isSelected = 0;
  if (mode & 8)
    for (CBaseObject* child = objfirst; child; child = child->next) child->Select(mode);
}

void CScene::Draw(int pass) {
  if (SkyEnabled && SkyShader && gSceneMainFeel && gSceneMainFeel->Render_sky)
    gRenderQueue.AddList(SkyShader, false);
}

void CScene::Animate(int64_t now, float step, int flags) {
  // The division is done in double before narrowing, since a large tick count exceeds the
  // precision of a float.
  const float seconds = float(double(now) / CGlobalTimer::GetFrequency());
  const float dt = seconds - LastAnimationTime;
  // Stamped before the settings check, so time spent without settings does not add up to one big
  // jump later.
  LastAnimationTime = seconds;
  const CSceneMainFeel* s = gSceneMainFeel;
  if (!s) return;
  const float drifts[kTextureSlots][2] = {{s->Sky0_u_drift, s->Sky0_v_drift},
                                          {s->Sky1_u_drift, s->Sky1_v_drift},
                                          {s->Clouds_shadow_u_drift, s->Clouds_shadow_v_drift}};
  for (int i = 0; i < kTextureSlots; ++i) {
    // A still layer keeps its offset exactly, whatever the clock did.
    if (drifts[i][0] != 0) Textures[i].u += drifts[i][0] * dt;
    if (drifts[i][1] != 0) Textures[i].v += drifts[i][1] * dt;
  }
}

void CScene::OnStatus(int64_t time, int status, int transferred) {
  CBaseObject::OnStatus(time, status, transferred);
  // Other statuses go no further than the base class.
  if (status != 0) return;
  const CSceneMainFeel* s = gSceneMainFeel;
  if (s && (s->Render_clouds_shadow || s->Render_sky) && gObjectManager &&
      !gObjectManager->IsOnAnimatedList(this)) {
    gObjectManager->AddObjectToAnimatedList(this);
  }
  BackgroundColor = s && s->Fog_mode != 0 ? s->Fog_color : Vector(0, 0, 0, 0);
  SkyEnabled = 1;
  // Uses the same conversion as Animate, so the first step covers just the time since this call.
  LastAnimationTime = float(double(time) / CGlobalTimer::GetFrequency());
}

void CScene::RemoveFromScene() {
  if (gObjectManager) gObjectManager->RemoveObjectFromAnimatedList(this);
  CGroupObject::RemoveFromScene();
}

void CScene::ResetForActivation() {
  const CGameTime start = gGlobalTimer.GetUniversalTime();
  CObjectManager* manager = gObjectManager;
  // Only the manager's current scene takes the detached route; any other root updates itself
  // directly.
  if (manager && manager->GetScene() == this) {
    manager->UpdateLocationsDetached();
  } else {
    UpdateLocation();
  }
  CConsole::print("update location @ scene = %f sec.",
                  gGlobalTimer.GetUniversalTime().TimeDifference(start));
  CGroupObject::ResetForActivation();
}

void CScene::Serialize(CChunkFile& file) { CBaseObject::Serialize(file); }

void CScene::SetTextureByName(const char* name, int slot) {
  if (slot < 0 || slot >= kTextureSlots || !gTextureManager) return;
  CTextureManager& textures = *gTextureManager;
  // Slot 0 means none, so valid indices run from 1 to size - 1. The size is read at each call, so
  // the check after loading sees the table as it then is.
  auto inSlots = [&textures](int index) {
    return index > 0 && index < int(textures.Slots.size());
  };
  int32_t& held = Textures[slot].slot;
  if (inSlots(held)) {
    textures.Slots[size_t(held)].Release();
    textures.Slots[size_t(held)].FreeImage();
  }
  held = 0;
  if (name && name[0] != '\0') {
    const int loaded = textures.Load(textures.Register(name, TEXTURE_OBJECT), 0);
    // A load result of zero or below is stored as 0, which leaves the slot empty and skips the
    // bind.
    held = loaded > 0 ? loaded : 0;
    // Bound once, so that it stays loaded while the scene holds it.
    if (inSlots(held)) textures.Slots[size_t(held)].Bind();
  }
  // A sky built before names its textures by their GL names: it is built anew.
  if (slot < 2 && SkyShader) PostInitHook();
}

void CScene::ApplyLighting(const Vector& ambient) {
  GLSetLightModelAmbient(&ambient.x);
  GLSetShininess(gRenderingFeel ? gRenderingFeel->Specular_light_exponent : 32.0f);
  // Ambient colour and shininess are set by now in every case; without the setting, the lights in
  // force stay untouched.
  if (!gRenderingFeel || !gRenderingFeel->Use_default_light) return;
  if (gInGameLighting) {
    gCurrentDrawLights.Clear();
    gCurrentDrawLights.Add(&SceneLight);
  } else {
    GLResetLights();
    GLAddDefaultLight();
    GLDisableUnusedLights();
  }
}

namespace {

// This class's row in the table of described classes.
const CDescribedClassRow<CScene, CGroupObject> kSceneRow("CScene", 9);

// The terrain's clouds' shadow takes the texture of the current scene's third slot.
bool CloudShadowSlot(int32_t& slot) {
  CScene* scene = gObjectManager ? gObjectManager->GetScene() : nullptr;
  if (!scene) return false;
  slot = scene->Textures[2].slot;
  return true;
}

// The comma expression installs the function during static initialisation; the constant itself is
// just true.
const bool kCloudShadowSlotInstalled = (gSceneCloudShadowSlot = CloudShadowSlot, true);

}  // namespace
