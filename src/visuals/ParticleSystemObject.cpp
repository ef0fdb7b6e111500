/*
 * Puts a particle system into the scene and drives it from the object's own callbacks. A status of
 * 0 binds the system to the template and turns spawning on. After that, Animate only records the
 * time, and the game pass of Render does both the step and the drawing, so a frame's time must be
 * set before that frame is rendered. The texture slot lives in the embedded system, but this class
 * fills it through the template and gives it up in the destructor.
 */
#include "visuals/ParticleSystemObject.h"

#include "core/GlobalTimer.h"
#include "core/StatsTable.h"
#include "properties/DescribedClassRow.h"
#include "render/GLProjection.h"
#include "render/Gizmos.h"
#include "render/RenderPass.h"
#include "render/RenderShader.h"
#include "render/RenderState.h"
#include "render/SpriteDrawing.h"
#include "script/LuaSystem.h"
#include "visuals/ParticleSystemTemplate.h"
#include "world/manager/ObjectManager.h"

namespace {

// Does nothing without a manager or a script host. The stat row is opened and closed around the
// call, so the script's time is counted under Lua; an early exit between the two would leave the
// row open.
void RaiseSpawningEvent(CBaseObject* object, const char* event) {
  CObjectManager* manager = gObjectManager;
  if (!manager || !manager->ScriptHost) return;
  CObjectManager::StartStatRow(STAT_ROW_LUA);
  manager->ScriptHost->CallMethod(object, event);
  CObjectManager::StopStatRow(STAT_ROW_LUA);
}

bool ParticlesSwitchedOff() { return (gRenderDrawFilter & DRAW_FILTER_PARTICLES) != 0; }

// The division runs in double and only the result is narrowed, because a large tick count would
// lose its low digits as a float. At a frequency of 1000, 2500 ticks give 2.5.
float TicksToSeconds(int64_t ticks) { return float(double(ticks) / CGlobalTimer::GetFrequency()); }

}  // namespace

CParticleSystemObject::CParticleSystemObject() {
  kind |= OBJ_PARTICLE_SYSTEM;
  displayColor.Set(0.3f, 1.0f, 0.7f, 1.0f);
}

// Leaves the animated list first, so the list keeps no pointer to a destroyed object.
CParticleSystemObject::~CParticleSystemObject() {
  if (gObjectManager) gObjectManager->RemoveObjectFromAnimatedList(this);
  ReleaseTextureId(particleSystem.TextureSlot);
  particleSystem.TextureSlot = 0;
}

// Null both without a template and with one of another class, so the result is tested before a
// field is read through it.
const CParticleSystemTemplate* CParticleSystemObject::GetSystemTemplate() const {
  return dynamic_cast<const CParticleSystemTemplate*>(Template);
}

void CParticleSystemObject::UpdateProperties() {
  CBaseObject::UpdateProperties();
  const CParticleSystemTemplate* t = GetSystemTemplate();
  Always_visible = t && t->Attached_to_camera ? 1 : 0;
}

void CParticleSystemObject::BindTemplate(CBaseTemplate* t) {
  CBaseObject::BindTemplate(t);
  const CParticleSystemTemplate* systemTemplate = GetSystemTemplate();
  if (!systemTemplate) return;
  SetScale(systemTemplate->Scale);
  systemTemplate->AcquireTexture(particleSystem.TextureSlot);
}

void CParticleSystemObject::RefreshFromTemplate() {
  const CParticleSystemTemplate* t = GetSystemTemplate();
  if (!t) return;
  t->AcquireTexture(particleSystem.TextureSlot);
  Always_visible = t->Attached_to_camera ? 1 : 0;
}

void CParticleSystemObject::ResetForActivation() {
  CBaseObject::ResetForActivation();
  if (const CParticleSystemTemplate* t = GetSystemTemplate())
    t->AcquireTexture(particleSystem.TextureSlot);
}

// The global switch is tested before the camera case, so it hides camera-attached systems too.
bool CParticleSystemObject::IsVisible(int pass, int options) {
  if (ParticlesSwitchedOff()) return false;
  const CParticleSystemTemplate* t = GetSystemTemplate();
  if (t && t->Attached_to_camera) return true;
  return CBaseObject::IsVisible(pass, options);
}

bool CParticleSystemObject::IsVisibleIn(const Matrix& view) {
  if (ParticlesSwitchedOff()) return false;
  const CParticleSystemTemplate* t = GetSystemTemplate();
  if (t && t->Attached_to_camera) return true;
  return CBaseObject::IsVisibleIn(view);
}

void CParticleSystemObject::Render(int pass, int prepared) {
  // Stepping happens here and not in Animate: a system that is not rendered in the game pass does
  // not advance. Update precedes Draw so that the frame shows the new positions.
  if (pass == RENDER_PASS_GAME) {
    particleSystem.Update(renderMatrix);
    particleSystem.Draw(Fog_enabled != 0);
    return;
  }
  if (prepared != 1) return;
  CBoundingBox box;
  GetMyBoundingBox(box);
  const Vector colour = GetOutlineColor();
  GLPushMatrix();
  // The box is in object space, so the object's matrix has to be applied before it is drawn.
  GLMultMatrix(renderMatrix);
  GLLoadName(id);
  GLColor4(colour.x, colour.y, colour.z, colour.w);
  DrawBoxGizmo(box.min, box.max);
  GLPopMatrix();
}

void CParticleSystemObject::Animate(int64_t now, float step, int flags) {
  particleSystem.SetTime(TicksToSeconds(now));
}

void CParticleSystemObject::GetMyBoundingBox(CBoundingBox& box) const {
  CBaseObject::GetMyBoundingBox(box);
  if (const CParticleSystemTemplate* t = GetSystemTemplate()) {
    // Each corner is multiplied per axis about the object's origin: x from -2 to 4 with a scale of
    // 0.5 becomes -1 to 2.
    const Vector& s = t->BBox_scale;
    box.min.Set(box.min.x * s.x, box.min.y * s.y, box.min.z * s.z, 1);
    box.max.Set(box.max.x * s.x, box.max.y * s.y, box.max.z * s.z, 1);
  }
  // The particles live in world space: they come into the object's space through its inverse.
  const CParticleSystem& system = particleSystem;
  // Added after the scaling, so BBox_scale does not stretch the particles' extent. LiveCount wraps
  // round the ring: Oldest 510 and Next 3 make 5 live particles.
  if (system.IsRunning() && system.LiveCount() > 0 && system.Bounds.IsValid())
    box.Expand(system.Bounds, inverseRenderMatrix);
}

void CParticleSystemObject::StartSpawning() {
  particleSystem.StartSpawning();
  RaiseSpawningEvent(this, "OnStart");
}

void CParticleSystemObject::StopSpawning() {
  particleSystem.StopSpawning();
  RaiseSpawningEvent(this, "OnStop");
}

bool CParticleSystemObject::TotalDisable(bool flag, bool subtree) {
  if (CObjectManager* manager = gObjectManager) {
    if (flag) {
      manager->RemoveObjectFromAnimatedList(this);
    } else {
      manager->AddObjectToAnimatedList(this);
    }
  }
  CBaseObject::TotalDisable(flag, subtree);
  return true;
}

void CParticleSystemObject::OnStatus(int64_t time, int status, int transferred) {
  CBaseObject::OnStatus(time, status, transferred);
  if (gObjectManager) gObjectManager->AddObjectToAnimatedList(this);
  if (status != 0) return;
  // Start must come before StartSpawning: it binds the template and empties the ring, but leaves
  // the spawning switch as it was.
  particleSystem.Start(TicksToSeconds(time), GetSystemTemplate(), this);
  StartSpawning();
}

void CParticleSystemObject::RemoveFromScene() {
  if (gObjectManager) gObjectManager->RemoveObjectFromAnimatedList(this);
  CBaseObject::RemoveFromScene();
  // Goes through the object's own method, so a removal also raises "OnStop".
  StopSpawning();
}

void CParticleSystemObject::Serialize(CChunkFile& file) {
  CBaseObject::Serialize(file);
  particleSystem.Save(file);
}

namespace {

// This class's row in the table of described classes.
const CDescribedClassRow<CParticleSystemObject, CBaseObject> kParticleSystemObjectRow(
    "CParticleSystemObject", 43);

}  // namespace
