/*
 * Gives visualisation primitives their shared behaviour: the element matrix, copying, evaluation
 * and keyed transfer of parameters, and creation by type number. Copying and evaluation walk the
 * virtual GetParameter from index 0 and stop at the first null, so a kind has to number its
 * parameters without gaps. Evaluation refreshes the values that the matrix functions read, so it
 * must come before drawing in a frame.
 */
#include "visuals/Efx3dPrimitive.h"

#include <cmath>

#include "core/ChunkFile.h"
#include "visuals/Efx3dPrimitiveKinds.h"

namespace {

// Indexed by type number, so the order must follow eEfx3dPrimitiveType: entry 5, "Particle",
// belongs to EFX3D_PARTICLE.
const char* const kTypeNames[EFX3D_PRIMITIVE_TYPES] = {
    "Cylinder", "Sphere",       "Rectangle", "Flat torus",    "Lissajou",
    "Particle", "Mesh object",  "Sound",     "Torus",         "Light",
    "Plasma",   "GenerateEvent", "Fantasy Star (not ready)", "SpotLight",
};

const char* const kCommonNames[4] = {"Position", "Rotation", "Scale", "Additive color"};

using Rows3 = float[3][3];

// The result must not be one of the inputs, since its cells are written while a and b are still
// being read.
void Multiply3(const Rows3& a, const Rows3& b, Rows3& out) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
}

}  // namespace

CEfx3dPrimitive::CEfx3dPrimitive() {
  // A placeholder box 100 units wide; a kind whose Draw works out no box, such as the sound, keeps
  // it.
  worldBox.Set(CVector3(-50, -50, -50), CVector3(50, 50, 50));
  Scale.SetConstant(1, 1, 1);
  AdditiveColor.SetConstant(0.5f, 0.5f, 0.5f, 1);
}

// Rows 0 to 2 are the scaled images of the local axes. With a z turn of 90 degrees and a scale of
// 2, row 0 becomes about (0, 2, 0): local x points along parent y at double length.
void CEfx3dPrimitive::GetLocalMatrix(Matrix& out) const {
  constexpr float kRadians = 3.14159265358979f / 180;
  const float x = Rotation.vector[0] * kRadians;
  const float y = Rotation.vector[1] * kRadians;
  const float z = Rotation.vector[2] * kRadians;
  const float cx = std::cos(x), sx = std::sin(x);
  const float cy = std::cos(y), sy = std::sin(y);
  const float cz = std::cos(z), sz = std::sin(z);
  const Rows3 rz = {{cz, sz, 0}, {-sz, cz, 0}, {0, 0, 1}};
  const Rows3 ry = {{cy, 0, -sy}, {0, 1, 0}, {sy, 0, cy}};
  const Rows3 rx = {{1, 0, 0}, {0, cx, sx}, {0, -sx, cx}};
  Rows3 zy, zyx;
  Multiply3(rz, ry, zy);
  Multiply3(zy, rx, zyx);
  // With row vectors the scale matrix on the left scales row i, and the translation on the
  // right only fills the last row.
  for (int i = 0; i < 3; ++i) {
    const float s = Scale.vector[i];
    out[i] = Vector(zyx[i][0] * s, zyx[i][1] * s, zyx[i][2] * s, 0);
  }
  out[3] = Vector(Position.vector[0], Position.vector[1], Position.vector[2], 1);
}

void CEfx3dPrimitive::GetWorldMatrix(const Matrix& parent, Matrix& out) const {
  Matrix local;
  GetLocalMatrix(local);
  // The product that transforms by the local matrix first.
  out = parent * local;
}

void CEfx3dPrimitive::CopyFrom(const CEfx3dPrimitive& other) {
  enabled = other.enabled;
  for (int i = 0;; ++i) {
    const CEfx3dParameter* from = other.GetParameter(i);
    if (!from) break;
    // Parameters pair up by index alone, so between different kinds an index may join unrelated
    // properties. Owner, type, times and world box are left as they were.
    if (CEfx3dParameter* to = GetParameter(i)) to->CopyFrom(*from);
  }
}

void CEfx3dPrimitive::EvaluateParameters(CGameTime global, CGameTime local) {
  globalTime = global;
  localTime = local;
  for (int i = 0;; ++i) {
    CEfx3dParameter* parameter = GetParameter(i);
    if (!parameter) break;
    parameter->Evaluate(local);
  }
}

void CEfx3dPrimitive::TransferKeys(CChunkFile& file, std::initializer_list<sEfx3dKeyed> keys) {
  for (const sEfx3dKeyed& keyed : keys) {
    if (keyed.parameter) {
      keyed.parameter->TransferChunk(keyed.key, file);
    } else {
      file.Item(keyed.key, &enabled, 1);
    }
  }
}

CEfx3dParameter* CEfx3dPrimitive::GetCommonParameter(int index, bool additive) {
  switch (index) {
    case 0: return &Position;
    case 1: return &Rotation;
    case 2: return &Scale;
    // Without an additive color, index 3 yields null, which ends the parameter loops for kinds
    // that list nothing further.
    case 3: return additive ? &AdditiveColor : nullptr;
    default: return nullptr;
  }
}

const char* CEfx3dPrimitive::GetCommonParameterName(int index, bool additive) {
  if (index < 0 || index >= (additive ? 4 : 3)) return nullptr;
  return kCommonNames[index];
}

CEfx3dPrimitive* CreateEfx3dPrimitive(int type) {
  CEfx3dPrimitive* made = nullptr;
  switch (type) {
    case EFX3D_CYLINDER: made = new CEfx3dCylinder; break;
    case EFX3D_SPHERE: made = new CEfx3dSphere; break;
    case EFX3D_RECTANGLE: made = new CEfx3dRectangle; break;
    case EFX3D_FLAT_TORUS: made = new CEfx3dFlatTorus; break;
    case EFX3D_LISSAJOU: made = new CEfx3dLissajou; break;
    case EFX3D_PARTICLE: made = new CEfx3dParticle; break;
    case EFX3D_MESH_OBJECT: made = new CEfx3dMeshObject; break;
    case EFX3D_SOUND: made = new CEfx3dSound; break;
    case EFX3D_TORUS: made = new CEfx3dTorus; break;
    case EFX3D_LIGHT: made = new CEfx3dLight; break;
    case EFX3D_PLASMA: made = new CEfx3dPlasma; break;
    case EFX3D_GENERATE_EVENT: made = new CEfx3dGenerateEvent; break;
    case EFX3D_FANTASY_STAR: made = new CEfx3dFantasyStar; break;
    case EFX3D_SPOT_LIGHT: made = new CEfx3dSpotLight; break;
    default: return nullptr;
  }
  // The constructors leave the type at -1, so it is stamped here. The caller owns the new object.
  made->type = type;
  return made;
}

const char* GetEfx3dPrimitiveTypeName(int type) {
  return type >= 0 && type < EFX3D_PRIMITIVE_TYPES ? kTypeNames[type] : nullptr;
}
