/*
 * Plays a particle system as an element of a combat effect. Init reads the parameter text, starts
 * the system from its template and sets an end that leaves the last particles time to die.
 * UpdateState passes the time on and ends the spawning, while Draw places the emitter and also
 * runs the simulation step, so particles move only when they are drawn. The texture taken in Init
 * is given back once, by Remove or the destructor. A static object enters the kind's functions
 * into its factory record before main runs.
 */
#include "visuals/ParticleElement.h"

#include <cstring>
#include <string>

#include "core/Console.h"
#include "effects/EffectKindTexture.h"
#include "effects/InstalledKinds.h"
#include "effects/ProjectileElement.h"
#include "render/RenderState.h"
#include "render/Gizmos.h"
#include "render/SpriteDrawing.h"
#include "visuals/ParticleSystemTemplate.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/EffectParameters.h"
#include "world/objects/BaseObject.h"

namespace {

// Null both when nothing is found and when the template found is of another class.
const CParticleSystemTemplate* FindParticleTemplate(const char* name) {
  return dynamic_cast<const CParticleSystemTemplate*>(
      FindKindTemplate(name, OBJ_PARTICLE_SYSTEM));
}

}  // namespace

CParticleElement::~CParticleElement() { ReleaseSystem(); }

void CParticleElement::ReleaseSystem() {
  if (!particleTemplate) return;
  particles.StopSpawning();
  // The flag makes a second call harmless: Remove runs this first and the destructor runs it
  // again, yet the texture is released once.
  if (textureTaken) {
    textureTaken = false;
    ReleaseTextureId(particles.TextureSlot);
  }
}

float CParticleElement::ParticleLife() const {
  return particleTemplate ? particleTemplate->Life_time : 0.0f;
}

void CParticleElement::Init(CCombatEffect* effect, const char* parameters,
                            CEffectCarrier* carrierElement) {
  owner = effect;
  char name[CEffectParameterText::kTokenSize] = {};
  // The factory's life unless the text gives one.
  double life = endTime.TimeDifference(startTime);
  CEffectParameterText text(parameters ? parameters : "");
  while (text.Next()) {
    // Each parameter goes to the parsers in turn until one accepts it; one that none accepts is
    // ignored.
    if (ParseBaseParameter(text)) continue;
    if (ParseEffectString(text, "name", name, sizeof(name))) continue;
    float seconds = 0;
    if (ParseEffectFloat(text, "life", seconds)) {
      life = seconds;
      continue;
    }
    bool on = false;
    if (ParseEffectBool(text, "scaleToCharBB", on)) {
      scaleToCharBB = on;
      continue;
    }
    if (ParseEffectBool(text, "drawBB", on)) {
      drawBB = on;
      continue;
    }
    if (ParseEffectBool(text, "emiterOnVertices", on)) {
      emiterOnVertices = on;
      continue;
    }
  }
  visible = 1;

  if (const CParticleSystemTemplate* t = FindParticleTemplate(name)) {
    particleTemplate = t;
    particles.Start(float(Seconds(startTime) + delay), t, nullptr);
    // Start resets the scale to 1 when it gets no owner, so the template's scale has to be set
    // after it.
    particles.Scale = t->Scale;
    t->AcquireTexture(particles.TextureSlot);
    textureTaken = true;
    particles.SpawnScale = 1.0f;
    particles.StartSpawning();
    // With a life of 2 seconds and particles that live 1.5, the element ends 3.5 seconds after its
    // start.
    endTime = startTime + EffectTicks(double(t->Life_time) + life);
    // Without a character to measure the emitter keeps the template's scale.
    emitterScale = t->Scale;
    CBaseObject* source = effect ? effect->GetSource() : nullptr;
    if (scaleToCharBB && source && (source->GetType() & OBJ_CHARACTER)) {
      CBoundingBox box;
      source->GetMyBoundingBox(box);
      const Vector& e = t->BBox_scale;
      auto axis = [](float lo, float hi, float extent) {
        // Half the box's width over ten times the template's extent: a box 60 wide with an extent
        // of 2 gives 30 / 20 = 1.5. A zero extent gives 1 instead of a division by zero.
        return extent != 0 ? (hi - lo) * 0.5f / (extent * 10.0f) : 1.0f;
      };
      emitterScale = Vector(axis(box.min.x, box.max.x, e.x), axis(box.min.y, box.max.y, e.y),
                            axis(box.min.z, box.max.z, e.z), 1);
    }
  } else if (name[0]) {
    CConsole::print(1, "Warning! Particle effect names no particle-system template \"%s\"\n",
                    name);
  }
  // Clears the angles, so SetAngles has effect only when called after Init.
  emitterAngles = Vector(0, 0, 0, 1);
  emitterSpin = Vector(0, 0, 0, 1);
  Attach(effect, carrierElement);
  CBoundingBox box;
  GetWorldBounds(box);
}

void CParticleElement::UpdateState(CCombatEffect* effect, const CGameTime& now) {
  CEffectElement::UpdateState(effect, now);
  if (state != STATE_RUNNING || !active || !particleTemplate) return;
  particles.SetTime(float(Seconds(now)));
  // Spawning stops one particle life before the end: without a delay, an end at 3.5 seconds and a
  // particle life of 1.5 stop it at 2.
  if (now + EffectTicks(delay) >= endTime - EffectTicks(particleTemplate->Life_time)) {
    particles.StopSpawning();
    active = 0;
  }
}

void CParticleElement::Draw() {
  if (state != STATE_RUNNING || !particleTemplate || !visible) return;
  // The source is read through the registry: a deleted one is no longer there to emit from.
  const CBaseObject* source = nullptr;
  if (emiterOnVertices) {
    source = owner ? owner->GetSource() : nullptr;
    if (!source) {
      // Lasting, not just for this frame: only Init makes the element visible again.
      emiterOnVertices = 0;
      visible = 0;
      return;
    }
  }

  const Vector& scale = scaleToCharBB ? emitterScale : particleTemplate->Scale;
  Matrix emitter = CProjectileElement::LaunchRotationMatrix(
      CVector3(emitterAngles.x, emitterAngles.y, emitterAngles.z), CVector3(0, 0, 0));
  for (int axis = 0; axis < 3; ++axis) {
    const float s = axis == 0 ? scale.x : axis == 1 ? scale.y : scale.z;
    emitter[axis] = emitter[axis] * s;
  }
  // Written after the axes are scaled, so the scale stretches the emitter without moving it from
  // its offset to the anchor.
  emitter[3] = Vector(posvec.x, posvec.y, posvec.z, 1);
  Matrix anchor;
  GetAnchorMatrix(anchor);
  emitter = anchor * emitter;
  // The spin shows from the next drawing on, as this frame's matrix is already built. The sum also
  // adds up the w components, hence the reset to 1 below.
  emitterAngles = emitterAngles + emitterSpin * frameTime;
  emitterAngles.w = 1;

  // Bound anew at each drawing with the source just looked up, so the registry stamp is current
  // when Update spawns.
  particles.BindMeshObject(emiterOnVertices ? source : nullptr);
  particles.Update(emitter);
  particles.Draw(false);

  const Vector& e = particleTemplate->BBox_scale;
  // Set afresh each time, so the box shrinks again once far particles are gone. A box scale of 2
  // reaches from -22 to 22 before the live particles widen it.
  emitterBox.Set(CVector3(-kEmitterExtent * e.x, -kEmitterExtent * e.y, -kEmitterExtent * e.z),
                 CVector3(kEmitterExtent * e.x, kEmitterExtent * e.y, kEmitterExtent * e.z));
  if (particles.LiveCount() > 0 && particles.Bounds.IsValid())
    emitterBox.Expand(particles.Bounds);
  if (drawBB) {
    GLColor4(1, 1, 1, 1);
    DrawBoxGizmo(Vector(emitterBox.min), Vector(emitterBox.max));
  }
}

void CParticleElement::Remove(CCombatEffect* effect) {
  ReleaseSystem();
  CEffectElement::Remove(effect);
}

void CParticleElement::StopAt(const CGameTime& time) {
  // Puts the end one particle life after the stop, so that without a delay the test in UpdateState
  // comes true at the given time itself.
  if (particleTemplate) endTime = time + EffectTicks(particleTemplate->Life_time);
}

void CParticleElement::OnObjectRemoved(const CBaseObject* object) {
  if (emiterOnVertices && object && owner && owner->IsSource(object)) {
    emiterOnVertices = 0;
    visible = 0;
  }
}

void CParticleElement::Precache(const char* parameters) {
  const std::string name = LastKindName(parameters);
  // The template found is not kept: the lookup is made only for the loading it causes.
  if (!name.empty()) FindParticleTemplate(name.c_str());
}

namespace {

struct sInstallParticleKind {
  sInstallParticleKind() {
    // The casts in the functions below rely on this one: every element of the kind is a
    // CParticleElement.
    gParticleKind.Make = []() -> CEffectElement* { return new CParticleElement; };
    gParticleKind.Init = [](CEffectElement* element, CCombatEffect* effect,
                            const char* parameters, CEffectCarrier* carrier) {
      static_cast<CParticleElement*>(element)->Init(effect, parameters, carrier);
    };
    gParticleKind.Precache = &CParticleElement::Precache;
    gParticleKind.SetAngles = [](CEffectElement* element, const Vector& degrees) {
      static_cast<CParticleElement*>(element)->emitterAngles = degrees;
    };
  }
} gInstallParticleKind;

}  // namespace
