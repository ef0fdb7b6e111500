// Where the character is for others: its boxes in free-space-map cells and in world units, its
// mounts, the points of its held weapon, its eye and target points and its centre.
#include <cmath>

#include "characters/BaseCharacterObject.h"
#include "characters/WeaponObject.h"
#include "characters/BaseCharacterTemplate.h"
#include "characters/WeaponTemplate.h"

namespace {

constexpr int kModeSquat = 3;  // MM_SQUAT
constexpr float kCellSize = 5.0f;
constexpr float kCellsPerUnit = 0.2f;
constexpr int kCellYOffset = 1024;
constexpr float kLastCell = 2048.0f;
// Carry places whose weapon has a mount on the character.
constexpr int kPlaceHand = 2;
constexpr int kPlaceBack = 3;

// The size values of the character's template; a character without one has the template
// defaults.
struct sCharacterSize {
  float xzTiles = 1.0f;
  float yTiles = 4.0f;
  float crouchYTiles = 3.0f;
  float eyesHeight = 0.75f;
  float targetHeight = 0.75f;
};

sCharacterSize SizeOf(const CBaseObject& o) {
  sCharacterSize size;
  if (const auto* t = dynamic_cast<const CBaseCharacterTemplate*>(o.Template)) {
    size.xzTiles = t->XZ_tiles;
    size.yTiles = t->Y_tiles;
    size.crouchYTiles = t->Crouch_Y_tiles;
    size.eyesHeight = t->Eyes_height;
    size.targetHeight = t->Target_height;
  }
  return size;
}

// Far or NaN positions would overflow the conversion: the cell is clamped while still a float,
// NaN giving 0.
int ClampCell(float cell) {
  if (!(cell >= 0)) return 0;
  if (cell > kLastCell) return int(kLastCell);
  return int(cell);
}

CVector3 Translation(const Matrix& m) { return CVector3(m.m[12], m.m[13], m.m[14]); }

}  // namespace

float CBaseCharacterObject::GetStandingHeightInTiles() const {
  const sCharacterSize size = SizeOf(*this);
  if (Dead) return 1;
  return CurrentMovementMode == kModeSquat ? size.crouchYTiles : size.yTiles;
}

CVector3 CBaseCharacterObject::GetOriginMountOffset(bool sinceStart) const {
  if (!AnimationMovementControllerOn) return CVector3(0, 0, 0);
  const Matrix origin = const_cast<CBaseCharacterObject*>(this)->GetMarkerMatrix(SFXM_ORIGIN);
  return Translation(origin) - Translation(sinceStart ? ControllerStartMatrix : CurrentMatrix);
}

CBoundingBox CBaseCharacterObject::GetTileFormV(const CVector3& at) const {
  if (!CharacterTemplate()) {
    // Without a character template there is no size: the current box moved along.
    CBoundingBox box = TileForm;
    const CVector3 shift = at - CVector3(Position);
    box.min.Set(box.min.x + shift.x, box.min.y + shift.y, box.min.z + shift.z, box.min.w);
    box.max.Set(box.max.x + shift.x, box.max.y + shift.y, box.max.z + shift.z, box.max.w);
    return box;
  }
  if (!IsPlayerCharacter()) return GetTileBoxV(at).ConvertToTileForm();
  const float w = SizeOf(*this).xzTiles / 2 * kCellSize;
  const float h = GetStandingHeightInTiles();
  const CVector3 p = at + GetOriginMountOffset(false);
  CBoundingBox box;
  box.min.Set(p.x - w, p.y, p.z - w, 1.0f);
  box.max.Set(p.x + w, p.y + kCellSize * h, p.z + w, 1.0f);
  return box;
}

COctBox CBaseCharacterObject::GetTileBoxV(const CVector3& at) const {
  auto cell = [](float unit) { return std::floor(unit * kCellsPerUnit); };
  if (!CharacterTemplate()) {
    // Without a character template there is no size: the current cells moved by whole cells.
    auto cells = [&](float to, float from) {
      const float d = std::floor((to - from) * kCellsPerUnit);
      if (d != d) return 0;
      if (d < -2 * kLastCell) return -2 * int(kLastCell);
      return d > 2 * kLastCell ? 2 * int(kLastCell) : int(d);
    };
    const COctElement shift(cells(at.x, Position.x), cells(at.y, Position.y),
                            cells(at.z, Position.z));
    return COctBox(TileBox.min + shift, TileBox.max + shift);
  }
  if (IsPlayerCharacter()) {
    const CBoundingBox form = GetTileFormV(at);
    return COctBox(COctElement(ClampCell(cell(form.min.x)), ClampCell(cell(form.min.y) + kCellYOffset),
                               ClampCell(cell(form.min.z))),
                   COctElement(ClampCell(cell(form.max.x)), ClampCell(cell(form.max.y) + kCellYOffset),
                               ClampCell(cell(form.max.z))));
  }
  const CVector3 p = at + GetOriginMountOffset(true);
  const int n = int(SizeOf(*this).xzTiles);
  const int k = n / 2;
  // Around the centre cell k on each side; an odd width gives its extra cell to the side the
  // position leans towards.
  auto span = [&](float unit, float& lo, float& hi) {
    const float centre = cell(unit);
    float below = float(k), above = float(k);
    if (n % 2 == 1) (unit * kCellsPerUnit - centre > 0.5f ? above : below) += 1;
    lo = centre - below;
    hi = centre + above;
  };
  float x0, x1, z0, z1;
  span(p.x, x0, x1);
  span(p.z, z0, z1);
  const float y0 = cell(p.y) + kCellYOffset;
  const float h = float(int(GetStandingHeightInTiles()));
  return COctBox(COctElement(ClampCell(x0), ClampCell(y0), ClampCell(z0)),
                 COctElement(ClampCell(x1), ClampCell(y0 + h - 1), ClampCell(z1)));
}

void CBaseCharacterObject::UpdateTileBox() {
  if (!CharacterTemplate()) {
    // Without a character template there is no size in cells: the cells of its world box.
    CMeshObject::UpdateTileBox();
    TileBox = tileBox;
    return;
  }
  // TileForm is the placement's to set once it has placed the character: it may differ from
  // the box at the position (a squat, a ledge).
  TileBox = GetTileBoxV(CVector3(Position));
  // A character the placement has not placed yet takes the box at its position.
  if (!TileForm.IsValid()) TileForm = GetTileFormV(CVector3(Position));
  CMeshObject::UpdateTileBox();
}

Matrix CBaseCharacterObject::GetMarkerMatrix(int mount) {
  ComputePose(false);
  if (mount >= 0 && mount < SFXM_MAXMESHMOUNTS && markerMatrices[mount]) {
    Matrix out;
    out.Mult(CurrentMatrix, *markerMatrices[mount]);
    return out;
  }
  return CurrentMatrix;
}

Matrix CBaseCharacterObject::GetHeldWeaponMatrix(int weaponMount) {
  auto* weapon = dynamic_cast<CWeaponObject*>(GetLive(CurrentWeapon));
  if (!weapon || (weapon->CarryPlace != kPlaceHand && weapon->CarryPlace != kPlaceBack))
    return CurrentMatrix;
  int holding = SFXM_WEAP_B;
  if (weapon->CarryPlace == kPlaceHand) {
    const auto* t = dynamic_cast<const CWeaponTemplate*>(weapon->Template);
    holding = t && t->Uses_left_hand ? SFXM_HAND_L : SFXM_HAND_R;
  }
  // A weapon model without the mount adds nothing.
  Matrix out;
  out.Mult(GetMarkerMatrix(holding), weapon->GetMarkerMatrixPointer(weaponMount));
  return out;
}

Matrix CBaseCharacterObject::GetWeaponPointMatrix() { return GetHeldWeaponMatrix(SFXM_BARREL); }
Matrix CBaseCharacterObject::GetWeaponTrailMatrix1() { return GetHeldWeaponMatrix(SFXM_CZUBEK); }
Matrix CBaseCharacterObject::GetWeaponTrailMatrix2() { return GetHeldWeaponMatrix(SFXM_HEAD); }

Matrix CBaseCharacterObject::GetWorldMatrixWithMount() {
  return AnimationMovementControllerOn ? GetMarkerMatrix(SFXM_ORIGIN) : CurrentMatrix;
}

void CBaseCharacterObject::GetLOSStart(Vector& point) const {
  const sCharacterSize size = SizeOf(*this);
  const float y = CurrentMovementMode == kModeSquat ? size.crouchYTiles : size.yTiles;
  point = Vector(Position.x, Position.y + y * size.eyesHeight * kCellSize + DrawOffsetY,
                 Position.z, 1);
  const auto* weapon = dynamic_cast<const CWeaponObject*>(
      const_cast<CBaseCharacterObject*>(this)->GetLive(
          const_cast<CBaseCharacterObject*>(this)->CurrentWeapon));
  const auto* t = weapon ? dynamic_cast<const CWeaponTemplate*>(weapon->Template) : nullptr;
  if (t && t->LOS_start_x_mod != 0) {
    const Vector left = GetGlobalLeftVector();
    point.x += t->LOS_start_x_mod * left.x;
    point.y += t->LOS_start_x_mod * left.y;
    point.z += t->LOS_start_x_mod * left.z;
  }
}

void CBaseCharacterObject::GetLOSEnd(Vector& point) const {
  const sCharacterSize size = SizeOf(*this);
  const float y = CurrentMovementMode == kModeSquat ? size.crouchYTiles : size.yTiles;
  point = Vector(Position.x, Position.y + y * size.targetHeight * kCellSize + DrawOffsetY,
                 Position.z, 1);
}

CVector3 CBaseCharacterObject::GetCenterPoint() {
  ComputePose(false);
  const Matrix* first = markerMatrices[SFXM_FRAME1];
  if (first && (first->m[12] != 0 || first->m[13] != 0 || first->m[14] != 0)) {
    CVector3 sum(0, 0, 0);
    for (int mount = SFXM_FRAME1; mount <= SFXM_FRAME4; ++mount)
      sum = sum + Translation(GetMarkerMatrix(mount));
    return sum * 0.25f;
  }
  Vector end;
  GetLOSEnd(end);
  return CVector3(end) + GetOriginMountOffset(false);
}
