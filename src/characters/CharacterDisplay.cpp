// How a character shows: its heading-only rotation, its drawing lowered by DrawOffsetY, hidden by
// the game's filter, the first player in a black ambient, the damage look handed to the
// template's render parameters, the jaw and the eyes, the carried items and the carried character
// at their mounts, the animation-movement controller, and the debug display of paths, marks,
// lines of sight, tile forms and perception spheres.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "characters/BaseCharacterObject.h"
#include "characters/BaseCharacterTemplate.h"
#include "characters/WeaponObject.h"
#include "characters/WeaponTemplate.h"
#include "core/Console.h"
#include "core/GlobalTimer.h"
#include "mesh/MeshModel.h"
#include "mesh/TransformFunctions.h"
#include "navigation/FreeSpaceMap.h"
#include "navigation/PathCalculator.h"
#include "properties/GameDebugFeel.h"
#include "properties/GlobalFeel.h"
#include "properties/RenderingFeel.h"
#include "render/GLProjection.h"
#include "render/Gizmos.h"
#include "render/NRAEffects.h"
#include "render/RenderPass.h"
#include "render/RenderShader.h"
#include "render/RenderState.h"
#include "render/VertexData.h"
#include "world/manager/ObjectManager.h"
#include "world/objects/ItemObject.h"
#include "world/objects/TestBoxObject.h"

namespace {

constexpr int kCharactersHidden = 1;  // the game's filter bit that hides characters
constexpr int kPlaceHand = 2;
constexpr int kPlaceBack = 3;
constexpr int kPlaceLeftHand = 5;
constexpr int kPlaceRightHand = 6;
constexpr int kRestartControllerFlag = 2;
constexpr float kCellSize = 5.0f;
constexpr int kCellYOffset = 1024;
constexpr float kStopRaise = 1.0f;  // the stopped controller puts the character this much higher
const Matrix kIdentity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

CVector3 Translation(const Matrix& m) { return CVector3(m.m[12], m.m[13], m.m[14]); }

float WrapDegrees360(float a) {
  a = std::fmod(a, 360.0f);
  if (a < 0) a += 360.0f;
  if (a >= 360.0f) a = 0;  // a tiny negative angle rounds up to 360
  return a;
}

bool CharactersHidden() {
  return CObjectManager::FilterFlags && (*CObjectManager::FilterFlags & kCharactersHidden);
}

// The angles of a placement matrix, once its three axes have a length; false (angles untouched)
// for an axis of length 0 or a value that is no number, which has no rotation to read. byColumns
// takes the lengths of the columns out instead of the rows'.
bool PlacementAngles(const Matrix& m, bool byColumns, Vector& angles) {
  for (int i = 0; i < 3; ++i) {
    const float length = byColumns ? std::sqrt(m.m[i] * m.m[i] + m.m[4 + i] * m.m[4 + i] +
                                               m.m[8 + i] * m.m[8 + i])
                                   : CVector3(m[i]).length();
    if (!(length > 0) || !std::isfinite(length)) return false;
  }
  Matrix unit = m;
  if (byColumns) {
    // The column lengths out, the determinant's sign kept on the third row.
    for (int c = 0; c < 3; ++c) {
      const float length =
          std::sqrt(m.m[c] * m.m[c] + m.m[4 + c] * m.m[4 + c] + m.m[8 + c] * m.m[8 + c]);
      for (int r = 0; r < 3; ++r) unit.m[r * 4 + c] = m.m[r * 4 + c] / length;
    }
  }
  Vector position, rotation, scale;
  unit.DecomposeLocationMatrix(position, rotation, scale);
  if (!std::isfinite(rotation.x) || !std::isfinite(rotation.y) || !std::isfinite(rotation.z))
    return false;
  angles = Vector(rotation.x, rotation.y, rotation.z, 1);
  return true;
}

// One run of lines or a line strip in one colour through the per-frame debug pool, in world
// space; nothing while the pools are not there or full.
void PoolLines(const CVector3* points, int count, const float colour[4], ePrimitiveKind kind) {
  if (count < 2 || !gNRAEffects.IsAllocated() || !gNRAEffects.BeginBatch()) return;
  *gNRAEffects.BatchMatrix() = kIdentity;
  CRenderShader* shader = gNRAEffects.Shader();
  shader->rgbgenType = RGBGEN_CONSTANT;
  shader->SetConstantColor(colour);
  shader->stages = nullptr;
  if (gNRAEffects.BeginElement(kind)) {
    gNRAEffects.Element()->indices = nullptr;
    for (int i = 0; i < count; ++i) gNRAEffects.AddPosition(points[i].x, points[i].y, points[i].z);
  }
  gNRAEffects.EndBatch();
}

void PoolLine(const CVector3& a, const CVector3& b, const float colour[4]) {
  const CVector3 points[2] = {a, b};
  PoolLines(points, 2, colour, PRIMITIVE_LINES);
}

Matrix TranslationMatrix(const CVector3& at) {
  Matrix m = kIdentity;
  m.m[12] = at.x;
  m.m[13] = at.y;
  m.m[14] = at.z;
  return m;
}

}  // namespace

// ---- rotation and visibility ----

void CBaseCharacterObject::SetRotation(const Vector& angles) {
  if (angles.x == Rotation.x && angles.y == Rotation.y && angles.z == Rotation.z) return;
  Vector a = angles;
  // Upside down about z is the same placement turned about x and y.
  if (std::lround(a.z) == 180) a = Vector(a.x + 180.0f, 180.0f - a.y, a.z + 180.0f, 1);
  const float heading = WrapDegrees360(a.y);
  CMeshObject::SetRotation(Vector(0, std::isfinite(heading) ? heading : Rotation.y, 0, 1));
  CurrentMatrix = GetRenderMatrix();
  CurrentMatrix.m[13] += DrawOffsetY;
  CObjectManager* manager = gObjectManager;
  if (manager && manager->PlayerCharacters.first) ResolveSee(false);
}

bool CBaseCharacterObject::IsVisible(int pass, int options) {
  return !CharactersHidden() && CMeshObject::IsVisible(pass, options);
}

bool CBaseCharacterObject::IsVisibleIn(const Matrix& view) {
  return !CharactersHidden() && CMeshObject::IsVisibleIn(view);
}

// ---- drawing ----

void CBaseCharacterObject::PostInitHook() {
  DrawnMatrix = GetRenderMatrix();
  DrawnMatrix.m[13] += DrawOffsetY;
  CMeshObject::PostInitHook();
  // The set keeps the matrix it draws with: the lowered one (no mirroring of its own, so the
  // set built with the location matrix stands).
  geometry.matrix = &DrawnMatrix;
  if (geometry.vertexData) geometry.vertexData->transform = &DrawnMatrix;
}

void CBaseCharacterObject::DrawTransformed(int pass) {
  if (pass == RENDER_PASS_TILES) return;
  if (pass != RENDER_PASS_GAME && isSelected && gRenderingFeel) {
    static constexpr float kActionRange[4] = {0, 1, 1, 1};
    static constexpr float kVisibility[4] = {0, 1, 0, 1};
    static constexpr float kZone[4] = {0, 0, 1, 1};
    const auto* t = CharacterTemplate();
    if (gRenderingFeel->Draw_action_spheres_for_selected_characters && t) {
      GLPushMatrix();
      GLMultMatrix(GetRenderMatrix());
      for (int i = 0; i < kActionSpheres; ++i)
        if (GetActionRange(i) > 0) DrawSphereGizmo(kActionRange, GetActionRange(i));
      if (t->Visibility_range > 0) DrawSphereGizmo(kVisibility, t->Visibility_range);
      GLPopMatrix();
      if (t->Zone_radius > 0) {
        GLPushMatrix();
        GLTranslate(StartPosition.x, StartPosition.y, StartPosition.z);
        DrawSphereGizmo(kZone, t->Zone_radius);
        GLPopMatrix();
      }
    }
    if (gRenderingFeel->Draw_tile_forms_for_selected_characters) {
      const int follow = CurrentTTMTPInfo;
      const float blue = MovementDeflectionPriority <= 0 ? 0.0f
                         : MovementDeflectionPriority == 1 ? 0.5f
                                                           : 1.0f;
      const float red = (follow >= 1 && follow <= 3) || follow == 5 ? 1.0f : 0.0f;
      GLColor4(red, follow == 4 ? 1.0f : 0.0f, blue, 1.0f);
      DrawBoundingBox(TileForm);
    }
  }
  DrawnMatrix = GetRenderMatrix();
  DrawnMatrix.m[13] += DrawOffsetY;
  CMeshObject::DrawTransformed(pass);
}

void CBaseCharacterObject::Render(int drawKind, int pass) {
  CObjectManager* manager = gObjectManager;
  if (auto* t = dynamic_cast<CBaseCharacterTemplate*>(Template)) {
    CBaseCharacterTemplate::sRenderParameters& p = t->RenderParameters;
    p.DamageLook = DamageLook;
    if (DamageLook >= 1 && DamageLook <= 3) {
      p.LookStart = DamageLookStartTime.TimeDifference(CGameTime::ZERO);
      p.LookEnd = DamageLookEndTime.TimeDifference(CGameTime::ZERO);
      p.Now = CGameTime(GetGameTicks()).TimeDifference(CGameTime::ZERO);
    }
  }
  DrawnMatrix = GetRenderMatrix();
  DrawnMatrix.m[13] += DrawOffsetY;
  const bool firstPlayer = manager && manager->PlayerCharacters.first == this;
  const sColor saved = gRenderState.ambient;
  // The player is lit by the lights around him alone.
  if (firstPlayer) gRenderState.ambient.Set(0, 0, 0, 1);
  CMeshObject::Render(drawKind, pass);
  if (firstPlayer) gRenderState.ambient = saved;
  if ((drawKind == RENDER_PASS_GAME || drawKind == RENDER_PASS_TILES) && pass == 0) DrawDebug();
}

void CBaseCharacterObject::DrawGeometry(int drawKind) {
  // The tile view's box stands in world space where the character is, not where it is drawn.
  if (DrawOffsetY == 0 || drawKind == RENDER_PASS_TILES) {
    CMeshObject::DrawGeometry(drawKind);
    return;
  }
  // The offset is in world units, as CurrentMatrix takes it; the drawing stands under the
  // object's scaled matrix.
  const float scaleY = CVector3(GetRenderMatrix()[1]).length();
  GLPushMatrix();
  GLTranslate(0, scaleY > 0 ? DrawOffsetY / scaleY : 0.0f, 0);
  CMeshObject::DrawGeometry(drawKind);
  GLPopMatrix();
}

void CBaseCharacterObject::GatherCharacterLights() { CMeshObject::GatherCharacterLights(); }

void CBaseCharacterObject::GatherObjectLights(bool) { CMeshObject::GatherCharacterLights(); }

void CBaseCharacterObject::ApplyLights() { CMeshObject::ApplyLights(); }

void CBaseCharacterObject::DrawExtras(int stage) {
  for (CDamageModifier* modifier : DamageModifiers)
    if (modifier) modifier->DrawElements(stage);
}

// ---- jaw and eyes ----

void CBaseCharacterObject::SetEyeAngles(float horizontal, float vertical) {
  float yaw = 0, pitch = 0;
  const CBaseCharacterTemplate* t = CharacterTemplate();
  if (t && !t->Use_global_eyes_rotate_angle) {
    yaw = t->Eyes_horizontal_rotate_angle;
    pitch = t->Eyes_vertical_rotate_angle;
  } else if (gGlobalFeel) {
    yaw = gGlobalFeel->Eyes_horizontal_rotate_angle;
    pitch = gGlobalFeel->Eyes_vertical_rotate_angle;
  } else if (t) {
    yaw = t->Eyes_horizontal_rotate_angle;
    pitch = t->Eyes_vertical_rotate_angle;
  }
  EyeAngles[0] = horizontal * yaw;
  EyeAngles[1] = vertical * pitch;
}

sAnimPoseEntry CBaseCharacterObject::BlendJawPose(const sAnimPoseEntry& rest,
                                                  const sAnimPoseEntry& open, float t) {
  sAnimPoseEntry out;
  for (int i = 0; i < 3; ++i) {
    out.translation[i] = rest.translation[i] + (open.translation[i] - rest.translation[i]) * t;
    out.scale[i] = rest.scale[i] + (open.scale[i] - rest.scale[i]) * t;
  }
  BlendQuaternions(out.rotation, rest.rotation, open.rotation, t);
  return out;
}

bool CBaseCharacterObject::ComputePose(bool withVertices) {
  // The model is the template's, shared by every character of it: each one sets its jaw and eyes
  // just before its own pose.
  CMeshModel* model = GetCurrentMesh();
  const CBaseCharacterTemplate* t = CharacterTemplate();
  if (model && t) {
    sAnimPoseEntry jaws[2];
    for (int bone = 0; bone < 2; ++bone) {
      const sAnimPoseEntry& rest = t->dialogBoneKeys[2 * bone];
      const sAnimPoseEntry blend = BlendJawPose(rest, t->dialogBoneKeys[2 * bone + 1],
                                                DialogTalkValue);
      // Applied on top of the track's pose: the way from the rest pose.
      const float inverseRest[4] = {rest.rotation[0], -rest.rotation[1], -rest.rotation[2],
                                    -rest.rotation[3]};
      MultiplyQuaternions(jaws[bone].rotation, inverseRest, blend.rotation);
      for (int i = 0; i < 3; ++i)
        jaws[bone].translation[i] = blend.translation[i] - rest.translation[i];
    }
    model->SetJawRotations(jaws[0], jaws[1]);
    model->SetEyeAngles(EyeAngles[1], EyeAngles[0]);
  }
  return CMeshObject::ComputePose(withVertices);
}

// ---- the animation step ----

float CBaseCharacterObject::PlayAnimation(int slot, const CGameTime& start, int flags,
                                          int32_t event, int bodyParts, const char* scriptCall) {
  const bool restart = AnimationMovementControllerOn && (flags & kRestartControllerFlag);
  if (restart) StopAnimationMovementController();
  const float length = CMeshObject::PlayAnimation(slot, start, flags, event, bodyParts, scriptCall);
  if (restart) StartAnimationMovementController();
  return length;
}

void CBaseCharacterObject::Animate(int64_t now, float step, int flags) {
  CObjectManager* manager = gObjectManager;
  const uint64_t stamp = manager ? manager->Registry.GetStamp(this) : 0;
  CMeshObject::Animate(now, step, flags);
  if (stamp && !manager->Registry.IsAlive(this, stamp)) return;
  if (!manager) return;
  bool animated = manager->IsOnAnimatedList(this);
  for (CBaseObject* child = objfirst; child && !animated; child = child->next)
    animated = manager->IsOnAnimatedList(child);
  if (!animated) return;
  ComputePose(false);
  if (AnimationMovementControllerOn) {
    const CVector3 at(Position);
    TileBox = GetTileBoxV(at);
    TileForm = GetTileFormV(at);
    const Matrix origin = GetWorldMatrixWithMount();
    if (CFreeSpaceMap* map = manager->FreeSpaceMap) {
      const CVector3 o = Translation(origin);
      map->GetHeightAt(Vector(o.x, o.y + 2.5f, o.z, 1), nullptr, GetMovementQueryFlags(false),
                       this);
      GroundMaterial = map->GetIntersectingMaterial();
    }
  }
  PlaceCarriedItems();
  PlaceCarriedCharacter();
}

void CBaseCharacterObject::PlaceCarriedItems() {
  for (CBaseObject* child = objfirst; child; child = child->next) {
    auto* item = dynamic_cast<CItemObject*>(child);
    if (!item || item->Hidden || !item->IsShownWhereCarried()) continue;
    int mount = -1;
    switch (item->CarryPlace) {
      case kPlaceHand: {
        const auto* t = dynamic_cast<const CWeaponTemplate*>(item->Template);
        mount = t && t->Uses_left_hand && (item->kind & OBJ_WEAPON) ? SFXM_HAND_L : SFXM_HAND_R;
        break;
      }
      case kPlaceBack: mount = SFXM_WEAP_B; break;
      case kPlaceLeftHand: mount = SFXM_HAND_L; break;
      case kPlaceRightHand: mount = SFXM_HAND_R; break;
      default: continue;
    }
    // The mount as the model is posed, in the character's own space; the model is drawn at
    // DrawOffsetY and so is what it holds.
    Matrix local = markerMatrices[mount] ? *markerMatrices[mount] : kIdentity;
    local.m[13] += DrawOffsetY;
    if (std::equal(local.m, local.m + 16, item->locationMatrix.m)) continue;
    item->SetMatrix(local);
  }
}

void CBaseCharacterObject::PlaceCarriedCharacter() {
  CBaseCharacterObject* carried = GetLive(CarriedCharacter);
  if (!carried) return;
  Matrix offset;
  offset.BuildLocationMatrix(Vector(CarriedOffset.x, CarriedOffset.y, CarriedOffset.z, 1),
                             Vector(CarriedRotation.x, CarriedRotation.y, CarriedRotation.z, 1),
                             Vector(1, 1, 1, 1));
  Matrix held;
  held.Mult(GetMarkerMatrix(CarriedValue), offset);
  // A mount posed flat has no rotation to give: the carried character keeps its own.
  Vector angles;
  if (PlacementAngles(held, true, angles)) carried->SetRotation(angles);
  const CVector3 at = Translation(held);
  if (!std::isfinite(at.x) || !std::isfinite(at.y) || !std::isfinite(at.z)) return;
  carried->MoveToPosition(Vector(at.x, at.y, at.z, 1), GroundMaterial, GetLive(Platform));
}

// ---- the animation-movement controller ----

void CBaseCharacterObject::StartAnimationMovementController() {
  ComputePose(false);
  AnimationMovementControllerOn = true;
  ControllerStartMatrix = GetMarkerMatrix(SFXM_ORIGIN);
  CConsole::print(0, "%s: SAMC started %f %f %f", Name, ControllerStartMatrix.m[12],
                  ControllerStartMatrix.m[13], ControllerStartMatrix.m[14]);
  AtRest = true;
}

void CBaseCharacterObject::StopAnimationMovementController() {
  if (!AnimationMovementControllerOn) return;
  const Matrix m = GetMarkerMatrix(SFXM_ORIGIN);
  // An origin mount posed flat has no rotation to give: the character keeps its own.
  Vector angles;
  const bool turned = PlacementAngles(m, false, angles);
  AnimationMovementControllerOn = false;
  const CVector3 at = Translation(m) + CVector3(0, kStopRaise, 0);
  if (std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z))
    MoveToPosition(Vector(at.x, at.y, at.z, 1), GroundMaterial, GetLive(Platform));
  if (turned) SetRotation(angles);
  CConsole::print(0, "%s: SAMC stopped ", Name);
}

// ---- the debug display ----

void CBaseCharacterObject::DrawDebug() {
  const CGameDebugFeel* debug = gGameDebugFeel;
  if (!debug || Dead || !gNRAEffects.IsAllocated()) return;
  static constexpr float kWalked[4] = {1, 1, 0, 1};
  static constexpr float kAhead[4] = {0, 1, 0, 1};
  static constexpr float kEnd[4] = {1, 0, 0, 1};
  static constexpr float kSight[4] = {1, 1, 1, 1};
  static constexpr float kSeen[4] = {0, 1, 0, 1};
  static constexpr float kUnseen[4] = {1, 0, 0, 1};
  static constexpr float kMark[4] = {1, 0, 1, 1};
  static constexpr float kTile[4] = {0, 1, 1, 1};
  static constexpr float kSphere[4] = {0, 1, 1, 1};
  CObjectManager* manager = gObjectManager;

  if (debug->Display_paths && PathPoints.count > 0) {
    const int walked = std::clamp(WaypointIndex + 1, 1, PathPoints.count);
    PoolLines(PathPoints.data, walked, kWalked, PRIMITIVE_LINE_STRIP);
    PoolLines(PathPoints.data + walked - 1, PathPoints.count - walked + 1, kAhead,
              PRIMITIVE_LINE_STRIP);
    gNRAEffects.DrawAxisCross(1.0f, kEnd, TranslationMatrix(PathPoints.data[0]));
    gNRAEffects.DrawAxisCross(1.0f, kEnd, TranslationMatrix(PathPoints.data[PathPoints.count - 1]));
  }
  if ((debug->Display_LOS || (debug->Display_LOS_state && !IsPlayerCharacter())) && manager) {
    Vector eye;
    GetLOSStart(eye);
    for (CBaseCharacterObject* c = AsCharacter(manager->Characters.first); c;
         c = AsCharacter(c->CharactersNode.next)) {
      if (c == this || c->Dead) continue;
      Vector target;
      c->GetLOSEnd(target);
      const float* colour =
          debug->Display_LOS_state && !IsPlayerCharacter() ? (CanSee(c) ? kSeen : kUnseen) : kSight;
      PoolLine(CVector3(eye), CVector3(target), colour);
    }
  }
  if (debug->Display_paths_marks) {
    CPathCalculator* calculator = PathCalculator ? PathCalculator : PathCalculatorUsed;
    // The path finder's thread writes the cells while it searches.
    std::unique_lock<std::mutex> lock;
    if (calculator) lock = std::unique_lock<std::mutex>(calculator->GetCellsLock());
    for (const COctElement& cell : SearchCells) {
      const CVector3 centre((float(cell.x) + 0.5f) * kCellSize,
                            (float(cell.y - kCellYOffset) + 0.5f) * kCellSize,
                            (float(cell.z) + 0.5f) * kCellSize);
      gNRAEffects.DrawAxisCross(kCellSize * 0.25f, kMark, TranslationMatrix(centre));
    }
  }
  if (debug->Display_marks && Reservation[0] >= 0) {
    CBoundingBox box;
    const float y = Position.y + 0.2f;
    box.min.Set(float(Reservation[0]) * kCellSize, y, float(Reservation[2]) * kCellSize, 1);
    box.max.Set(float(Reservation[1] + 1) * kCellSize, y, float(Reservation[3] + 1) * kCellSize,
                1);
    gNRAEffects.DrawWireBox(box, kMark);
  }
  if (debug->Display_tile_forms) gNRAEffects.DrawWireBox(TileForm, kTile);
  if (debug->Display_character_spheres) {
    for (int i = 0; i < kActionSpheres; ++i) {
      CTestBoxObject* sphere = ActionSpheres[i];
      if (!sphere || !(manager && manager->Registry.GetStamp(sphere))) continue;
      gNRAEffects.DrawWireSphere(GetActionRange(i), kSphere,
                                 TranslationMatrix(Translation(sphere->GetRenderMatrix())));
    }
  }
}
