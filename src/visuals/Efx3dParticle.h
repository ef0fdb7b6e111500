// The visualisation primitives that put whole engine objects into a visualisation: a particle
// system run from a particle-system template, and a mesh template's model, optionally playing
// one of its animations on a keyframed trigger. Both take the element matrix as their placement.
#pragma once

#include "mesh/animation/AnimPose.h"
#include "visuals/Efx3dPrimitive.h"

class CParticleSystemTemplate;

class CEfx3dParticle : public CEfx3dPrimitive {
 public:
  CEfx3dParticle();
  const char* GetParameterName(int index) const override;
  CEfx3dParameter* GetParameter(int index) override;
  // Reading takes the last seen "Generate" from the file's default.
  void Transfer(CChunkFile& file) override;
  // Runs the system under the emitter matrix and draws it; nothing while the template is not
  // loaded. The world box is the system's.
  void Draw(const Matrix& parent, bool draw) override;

  // The loaded particle-system template; null while none is.
  const CParticleSystemTemplate* GetSystemTemplate() const;
  // diag(template scale) x local x parent: the template's scale applies first, in local space.
  void GetEmitterMatrix(const Matrix& parent, const CParticleSystemTemplate& systemTemplate,
                        Matrix& out) const;

  CEfx3dParticleSystemParameter Name;
  CEfx3dFlagParameter Generate;
  uint8_t lastGenerate = 1;
};

class CEfx3dMeshObject : public CEfx3dPrimitive {
 public:
  CEfx3dMeshObject();
  const char* GetParameterName(int index) const override;
  CEfx3dParameter* GetParameter(int index) override;
  void Transfer(CChunkFile& file) override;
  // Places the model, starts the animation when "Start animation" fired, poses it (held at its
  // last frame), and, when drawing, lights, fades and queues it.
  void Draw(const Matrix& parent, bool draw) override;
  // No animation.
  void Reset() override;

  // The animation position in seconds at a local time: the elapsed time held at the
  // animation's length, the first frame for an animation without length.
  static float AnimationTime(float elapsed, float length);
  // The light-grid cells of a world box: x and z over the block size, truncated, the upper
  // indices capped at 63; x first, then z.
  static void LightCells(const CBoundingBox& box, int32_t (&cells)[4]);

  CEfx3dMeshParameter Name;
  CEfx3dFloatParameter BlendMesh;  // 1 opaque
  CEfx3dStringParameter AnimationName;
  CEfx3dEventParameter StartAnimation;
  int32_t animationSlot = -1;
  sAnimPose pose;
  CGameTime animationStart;  // local time

 private:
  void Light(const CBoundingBox& box) const;
};
