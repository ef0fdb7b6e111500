// The primitive kinds that draw a shape of rings: the cylinder (which can also send a script
// event when the player stands inside it), the sphere, the flat torus and the torus. Each builds
// its rings on the stack every frame in local space and sends them as triangle strips through
// the per-frame effect pools under its world matrix.
#pragma once

#include <cstddef>
#include <initializer_list>

#include "visuals/Efx3dPrimitive.h"

// The defaults a constructor gives: the value and the constant it returns to.
inline void SetEfx3dDefault(CEfx3dFloatParameter& parameter, float value) {
  parameter.value = parameter.constant = value;
}
inline void SetEfx3dDefault(CEfx3dIntParameter& parameter, int32_t value) {
  parameter.value = parameter.constant = value;
}
inline void SetEfx3dDefault(CEfx3dFlagParameter& parameter, uint8_t value) {
  parameter.flag = parameter.constant = value;
}

// A kind's parameter of an index, from its list in index order; null past the end.
inline CEfx3dParameter* PickEfx3dParameter(int index,
                                           std::initializer_list<CEfx3dParameter*> list) {
  return index >= 0 && size_t(index) < list.size() ? list.begin()[index] : nullptr;
}
template <size_t N>
const char* PickEfx3dName(int index, const char* const (&names)[N]) {
  return index >= 0 && size_t(index) < N ? names[index] : nullptr;
}

// The ring sizes: a cylinder goes round in at most 399 segments; the sphere's and the torus's
// rings hold 599 vertices, so their counts stop at 598; a flat torus's single strip stays within
// what one batch of the pools can index.
constexpr int kEfx3dCylinderSegments = 399;
constexpr int kEfx3dRingCount = 598;
constexpr int kEfx3dFlatTorusSegments = 32499;

// The event code of an "Event for PC collision" text: upper-cased in place, then looked up; no
// text is no event.
int32_t ResolveEfx3dCollisionEvent(CEfx3dStringParameter& name);
// Sends a collision event to the source object of the effect that plays the primitive, with the
// source and the player as its two cells; false when there is no such effect, source or player
// character, or no event.
bool SendEfx3dCollisionEvent(const CEfx3dPrimitive& primitive, int32_t event);
// The first player character's position; false when there is none.
bool GetEfx3dPlayerPosition(Vector& out);

// A tube of Latitude rings above its bottom ring, Longitude segments round, its colour going from
// the bottom to the top colour.
class CEfx3dCylinder : public CEfx3dPrimitive {
 public:
  CEfx3dCylinder();
  const char* GetParameterName(int index) const override;
  CEfx3dParameter* GetParameter(int index) override;
  void Transfer(CChunkFile& file) override;
  // The parameters, the event code; the copy has not fired yet.
  void CopyFrom(const CEfx3dPrimitive& other) override;
  void Draw(const Matrix& parent, bool draw) override;

  CEfx3dIntParameter Latitude;
  CEfx3dIntParameter Longitude;
  CEfx3dFloatParameter Radius;
  CEfx3dFloatParameter Height;
  CEfx3dFloatParameter UTexRepeat;
  CEfx3dFloatParameter VTexRepeat;
  CEfx3dColorParameter BottomColor;
  CEfx3dColorParameter TopColor;  // optional
  CEfx3dTextureParameter Texture;
  CEfx3dBlendFunctionParameter BlendFunc;
  CEfx3dFloatParameter TopRadius;  // optional
  CEfx3dFloatParameter AlphaIntensity;
  CEfx3dFlagParameter TestCollision;
  CEfx3dStringParameter CollisionEvent;
  int32_t eventCode = 0;
  bool fired = false;  // the event is sent once in the primitive's life

 private:
  void TestPlayer(const Matrix& world);
};

// A sphere from its bottom pole up to where yTopCut ends it (1 the whole sphere, 0.5 the lower
// half).
class CEfx3dSphere : public CEfx3dPrimitive {
 public:
  CEfx3dSphere();
  const char* GetParameterName(int index) const override;
  CEfx3dParameter* GetParameter(int index) override;
  void Transfer(CChunkFile& file) override;
  void Draw(const Matrix& parent, bool draw) override;

  CEfx3dBlendFunctionParameter BlendFunc;
  CEfx3dColorParameter Color;
  CEfx3dIntParameter Latitude;
  CEfx3dIntParameter Longitude;
  CEfx3dFloatParameter SphereRadius;
  CEfx3dFlagParameter CullFace;
  CEfx3dTextureParameter Texture;
  CEfx3dFloatParameter UTexRepeat;
  CEfx3dFloatParameter VTexRepeat;
  CEfx3dFloatParameter YTopCut;
  CEfx3dFloatParameter AlphaIntensity;
};

// A flat ring in the local xz plane between the inner and the outer radius.
class CEfx3dFlatTorus : public CEfx3dPrimitive {
 public:
  CEfx3dFlatTorus();
  const char* GetParameterName(int index) const override;
  CEfx3dParameter* GetParameter(int index) override;
  void Transfer(CChunkFile& file) override;
  void Draw(const Matrix& parent, bool draw) override;

  CEfx3dFloatParameter InnerRadius;
  CEfx3dFloatParameter OuterRadius;
  CEfx3dIntParameter Segments;
  CEfx3dBlendFunctionParameter BlendFunc;
  CEfx3dColorParameter Color;
  CEfx3dTextureParameter Texture;
  CEfx3dFloatParameter UTexRepeat;
  CEfx3dFloatParameter VTexRepeat;
  CEfx3dFlagParameter AlphaTest;
  CEfx3dFloatParameter AlphaIntensity;
};

// A tube of the inner radius round a circle of the outer radius in the local xz plane.
class CEfx3dTorus : public CEfx3dPrimitive {
 public:
  CEfx3dTorus();
  const char* GetParameterName(int index) const override;
  CEfx3dParameter* GetParameter(int index) override;
  void Transfer(CChunkFile& file) override;
  void Draw(const Matrix& parent, bool draw) override;

  CEfx3dFloatParameter InnerRadius;
  CEfx3dFloatParameter OuterRadius;
  CEfx3dIntParameter Longitude;
  CEfx3dIntParameter Latitude;
  CEfx3dTextureParameter Texture;
  CEfx3dFloatParameter UTexRepeat;
  CEfx3dFloatParameter VTexRepeat;
  CEfx3dColorParameter Color;
  CEfx3dBlendFunctionParameter BlendFunc;
  CEfx3dFlagParameter AlphaTest;
  CEfx3dFloatParameter AlphaIntensity;
};
