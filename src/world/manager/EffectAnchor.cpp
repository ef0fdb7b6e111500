// Where an effect element sits: the placement its anchor kind gives (a mount of the attacker, a
// box, an object, the target point, the precise hit, the carrier), then the modifiers
// "rotateTowardsCamera", "posvec" and "reflect".
#include "render/Camera.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/EffectElement.h"
#include "world/objects/BaseObject.h"
#include "world/objects/ListedCharacter.h"
#include "world/objects/MeshObject.h"

namespace {

const Matrix kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

CListedCharacter* AsCharacter(CBaseObject* object) {
  return object && (object->kind & OBJ_CHARACTER) ? dynamic_cast<CListedCharacter*>(object)
                                                    : nullptr;
}

// No rotation, at the point.
Matrix At(const CVector3& point) {
  Matrix m = kIdentity;
  m[3] = Vector(point.x, point.y, point.z, 1);
  return m;
}

// The matrix the object is drawn with: a character's model matrix, else its world placement.
Matrix ModelMatrix(CBaseObject& object) {
  if (CListedCharacter* character = AsCharacter(&object)) return character->GetModelMatrix();
  return object.renderMatrix;
}

// A point of the object's own box (its centre, or with `bottom` the centre of its floor) in the
// world, the scene root's box being in the world already; a character is drawn lifted above the
// ground by its height, and so is the point.
Matrix AtBox(CBaseObject& object, bool bottom) {
  CBoundingBox box;
  object.GetMyBoundingBox(box);
  Vector point(box.GetCenter());
  if (bottom) point.y = box.min.y;
  point.w = 1;
  if (!(object.kind & OBJ_SCENE)) point = object.renderMatrix * point;
  if (CListedCharacter* character = AsCharacter(&object))
    point.y += character->GetHeightAboveGround();
  return At(CVector3(point));
}

// The frame of a triangle at the barycentric point (u, v): Z its normal, X level with the ground
// as far as Z allows, Y completing them. Corners in the world.
Matrix TriangleFrame(const float (&c)[9], float u, float v) {
  const CVector3 c0(c[0], c[1], c[2]), c1(c[3], c[4], c[5]), c2(c[6], c[7], c[8]);
  const CVector3 position = c0 * (1 - u - v) + c1 * u + c2 * v;
  const CVector3 z = (c1 - c0).cross(c2 - c0).normalize();
  const CVector3 up(0, 1, 0);
  const auto unitOrX = [](CVector3 axis) {
    return axis.length() > 0 ? axis.normalize() : CVector3(1, 0, 0);
  };
  const CVector3 x = unitOrX(z.cross(up).cross(z));
  const CVector3 y = unitOrX(x.cross(z));
  return Matrix(Vector(x.x, x.y, x.z, 0), Vector(y.x, y.y, y.z, 0), Vector(z.x, z.y, z.z, 0),
                Vector(position.x, position.y, position.z, 1));
}

// The hit triangle's corners through the hit object's model matrix; false when the object is no
// mesh or its current model has no such triangle (a hit stored for another model).
bool HitTriangleCorners(CBaseObject& object, int32_t triangle, float (&corners)[9]) {
  auto* mesh = (object.kind & OBJ_MESH) ? dynamic_cast<CMeshObject*>(&object) : nullptr;
  if (triangle < 0 || !mesh || !mesh->GetPosedTriangle(triangle, corners)) return false;
  const Matrix model = ModelMatrix(object);
  for (int k = 0; k < 3; ++k) {
    const Vector p = model * Vector(corners[3 * k], corners[3 * k + 1], corners[3 * k + 2], 1);
    corners[3 * k] = p.x, corners[3 * k + 1] = p.y, corners[3 * k + 2] = p.z;
  }
  return true;
}

}  // namespace

bool CEffectElement::GetDefaultAnchor(Matrix& base) const {
  if (carrier) {
    base = carrier->matrix;
    base[2] = base[2] * -1.0f;
    return true;
  }
  CBaseObject* source = owner->GetSource();
  if (!source) return false;
  if (CListedCharacter* character = AsCharacter(source))
    base = character->GetAttackOriginMatrix();
  else
    base = source->renderMatrix;
  return true;
}

bool CEffectElement::GetBaseAnchor(Matrix& base) {
  CBaseObject* source = owner->GetSource();
  CBaseObject* target = owner->GetTarget();
  const sPreciseHitWrp& hit = owner->PreciseHit;
  const bool hasHit = hit.valid != 0;
  // A hit on the scenery names no object; one whose object has gone has nothing to carry it.
  const bool sceneryHit = hasHit && !hit.object.Kept();
  CBaseObject* hitObject = hit.object.Get();
  const bool lostHitObject = hasHit && !sceneryHit && !hitObject;

  switch (anchorKind) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10:
    case 11: case 12: case 13: case ANCHOR_MOUTH:
      if (source && (source->kind & OBJ_MESH)) {
        if (auto* mesh = dynamic_cast<CMeshObject*>(source)) {
          base = mesh->GetMarkerMatrix(anchorKind);
          return true;
        }
      }
      break;
    case ANCHOR_BB_CENTER:
    case ANCHOR_BB_YMIN:
      if (source) {
        base = AtBox(*source, anchorKind == ANCHOR_BB_YMIN);
        return true;
      }
      break;
    case ANCHOR_TBB_CENTER:
    case ANCHOR_TBB_YMIN:
      if (target) {
        base = AtBox(*target, anchorKind == ANCHOR_TBB_YMIN);
        return true;
      }
      break;
    case ANCHOR_OBJ_POS:
    case ANCHOR_TOBJ_POS:
      if (CBaseObject* object = anchorKind == ANCHOR_OBJ_POS ? source : target) {
        base = ModelMatrix(*object);
        return true;
      }
      break;
    case ANCHOR_STAY_STILL:
      base = stillMatrix;
      return true;
    case ANCHOR_TARGET_POINT:
      base = At(owner->TargetPoint);
      return true;
    case ANCHOR_HIT:
      if (sceneryHit) {
        base = At(hit.point);
        return true;
      }
      if (!target || lostHitObject) break;
      if (!hasHit) {
        base = AtBox(*target, false);
      } else {
        const Vector point(hit.point.x, hit.point.y, hit.point.z, 1);
        base = At(CVector3((target->kind & OBJ_SCENE) ? point : target->renderMatrix * point));
      }
      return true;
    case ANCHOR_HIT_M:
    case ANCHOR_HIT_N:
    case ANCHOR_HIT_T:
    case ANCHOR_HIT_U: {
      if (!hasHit) {
        if (!target) break;
        base = target->renderMatrix;
        return true;
      }
      const bool triangleFrame = anchorKind == ANCHOR_HIT_T || anchorKind == ANCHOR_HIT_U;
      if (sceneryHit) {
        base = anchorKind == ANCHOR_HIT_M ? hit.matrix : hit.tmatrix;
        return true;
      }
      if (lostHitObject) break;
      float corners[9];
      if (!triangleFrame || !HitTriangleCorners(*hitObject, hit.triangle.triangle, corners)) {
        base = ModelMatrix(*hitObject) * (anchorKind == ANCHOR_HIT_N ? hit.tmatrix : hit.matrix);
        return true;
      }
      const Matrix frame = TriangleFrame(corners, hit.triangle.u, hit.triangle.v);
      // The hit's frame rides on the triangle: taken into the frame of the hit's normal (which
      // the triangle had when struck), then out again through the triangle's frame of now.
      base = anchorKind == ANCHOR_HIT_T ? frame
                                        : frame * hit.tmatrix.InverseMatrix() * hit.matrix;
      return true;
    }
    default:
      break;
  }
  return GetDefaultAnchor(base);
}

Matrix& CEffectElement::GetAnchorMatrix(Matrix& out) {
  Matrix base;
  if (!owner)
    placement = kIdentity;
  else if (GetBaseAnchor(base))
    placement = base;
  if (rotateTowardsCamera && gMainCamera) {
    const CVector3 position(placement[3]);
    const CVector3 towards = (position - CVector3(gMainCamera->GetPosition())).normalize();
    placement = Matrix(Vector(1, 0, 0, 0), Vector(0, 1, 0, 0),
                       Vector(towards.x, towards.y, towards.z, 0),
                       Vector(position.x, position.y, position.z, 1));
  }
  if (posvec.x != 0 || posvec.y != 0 || posvec.z != 0) {
    Matrix offset = kIdentity;
    offset[3] = Vector(posvec.x, posvec.y, posvec.z, 1);
    placement = placement * offset;
  }
  out = placement;
  if (reflect) out[2] = out[2] * -1.0f;
  return out;
}
