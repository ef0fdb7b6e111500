// The primitives of effect visualisations: small objects that each draw or do one thing (a
// tessellated shape, a quad, a particle system, a mesh, a sound, a light, a script event), every
// property a keyframed parameter over the visualisation's local time. This is what they share:
// the element matrix, the common parameters, the virtual operations and the factory by type
// number.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "core/GlobalTimer.h"
#include "visuals/Efx3dParameter.h"
#include "world/math/BoundingBox.h"
#include "world/math/MathTypes.h"

class CChunkFile;
class CEffectElement;

// The type numbers the ".vis" files store.
enum eEfx3dPrimitiveType : int32_t {
  EFX3D_CYLINDER = 0,
  EFX3D_SPHERE = 1,
  EFX3D_RECTANGLE = 2,
  EFX3D_FLAT_TORUS = 3,
  EFX3D_LISSAJOU = 4,
  EFX3D_PARTICLE = 5,
  EFX3D_MESH_OBJECT = 6,
  EFX3D_SOUND = 7,
  EFX3D_TORUS = 8,
  EFX3D_LIGHT = 9,
  EFX3D_PLASMA = 10,
  EFX3D_GENERATE_EVENT = 11,
  EFX3D_FANTASY_STAR = 12,
  EFX3D_SPOT_LIGHT = 13,
  EFX3D_PRIMITIVE_TYPES = 14,
};

// One key of a kind's file order and the parameter it names; no parameter stands for the
// enabled flag ("effE").
struct sEfx3dKeyed {
  const char* key;
  CEfx3dParameter* parameter;
};

class CEfx3dPrimitive {
 public:
  CEfx3dPrimitive();
  CEfx3dPrimitive(const CEfx3dPrimitive&) = delete;
  CEfx3dPrimitive& operator=(const CEfx3dPrimitive&) = delete;

  // The virtual operations in their table's order.
  // Scale, then turns about z, y and x (degrees), then the position; row vectors.
  virtual void GetLocalMatrix(Matrix& out) const;
  // The enabled flag and every parameter the other primitive has at an index this one has too.
  virtual void CopyFrom(const CEfx3dPrimitive& other);
  // Works out the world box and, when draw is set, emits the geometry.
  virtual void Draw(const Matrix& parent, bool draw) {}
  // The display name and the parameter of an index in the kind's own numbering; null past the
  // end.
  virtual const char* GetParameterName(int index) const { return nullptr; }
  virtual CEfx3dParameter* GetParameter(int index) { return nullptr; }
  // The kind's parameters in its file order, each as a chunk named by its key.
  virtual void Transfer(CChunkFile& file) {}
  virtual ~CEfx3dPrimitive() = default;
  virtual void Reset() {}
  // The per-frame work that is not drawing.
  virtual void Update(const Matrix& parent) {}
  virtual void Precache() {}

  const CEfx3dParameter* GetParameter(int index) const {
    return const_cast<CEfx3dPrimitive*>(this)->GetParameter(index);
  }
  // Local x parent.
  void GetWorldMatrix(const Matrix& parent, Matrix& out) const;
  // Both time stamps, then every parameter evaluated at the local time.
  void EvaluateParameters(CGameTime global, CGameTime local);

  CEffectElement* owner = nullptr;  // the effect element playing this copy; none in the library
  int32_t type = -1;
  CBoundingBox worldBox;
  uint8_t enabled = 1;
  CEfx3dVectorParameter Position;
  CEfx3dVectorParameter Rotation;
  CEfx3dVectorParameter Scale;
  CEfx3dColorParameter AdditiveColor;  // optional: used while its enabled flag is set
  CGameTime localTime;   // since the playing element started
  CGameTime globalTime;  // the frame's game time

 protected:
  // The parameters in file order; "effE" is the enabled flag as a 1-byte item.
  void TransferKeys(CChunkFile& file, std::initializer_list<sEfx3dKeyed> keys);
  // The common parameters a kind lists first: Position, Rotation and Scale, and Additive color
  // when it has one.
  CEfx3dParameter* GetCommonParameter(int index, bool additive);
  static const char* GetCommonParameterName(int index, bool additive);
};

// A new primitive of the type with its defaults, or null outside 0 to 13.
CEfx3dPrimitive* CreateEfx3dPrimitive(int type);
// The type's name, or null outside 0 to 13.
const char* GetEfx3dPrimitiveTypeName(int type);
