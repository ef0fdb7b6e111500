/*
 * Ties a waypoint to the path that owns it. The path is looked up as the parent by a cast on every
 * call, so outside a path there is no next flag and nothing to refile. Binding and activation both
 * put the flag on the manager's flags list.
 */
#include "world/objects/FlagObject.h"

#include "properties/DescribedClassRow.h"
#include "render/Gizmos.h"
#include "render/RenderPass.h"
#include "world/manager/ObjectManager.h"
#include "world/objects/PathObject.h"

CFlagObject* CFlagObject::GetNextFlag() const {
  const auto* path = dynamic_cast<const CPathObject*>(belongsTo);
  if (!path) return nullptr;
  // Siblings of other kinds are skipped: with children flag A, light, flag B, A yields B.
  for (CBaseObject* o = next; o; o = o->next)
    if (auto* flag = dynamic_cast<CFlagObject*>(o)) return flag;
  if (!path->Path_looped) return nullptr;
  // From the start again; at worst the search comes back to this flag.
  for (CBaseObject* o = path->objfirst; o; o = o->next) {
    if (auto* flag = dynamic_cast<CFlagObject*>(o)) return flag;
    if (o == this) break;
  }
  return nullptr;
}

CPathObject* CFlagObject::GetMyPath() const { return dynamic_cast<CPathObject*>(belongsTo); }

void CFlagObject::BindTemplate(CBaseTemplate* t) {
  CGroupObject::BindTemplate(t);
  if (gObjectManager) gObjectManager->AddObjectToFlagsList(this);
}

void CFlagObject::ResetForActivation() {
  CGroupObject::ResetForActivation();
  if (gObjectManager) gObjectManager->AddObjectToFlagsList(this);
}

CBaseObject* CFlagObject::Duplicate(CBaseObject* parent) {
  // The group's copy is made first, since the placing step needs both the original and the
  // finished copy.
  return PlaceCopiedPoint(this, CGroupObject::Duplicate(parent), parent);
}

void CFlagObject::SetRotation(const Vector& angles) {
  // Pitch and roll are dropped here: (10, 90, 5) is passed on as (0, 90, 0).
  CGroupObject::SetRotation(Vector(0, angles.y, 0, 1));
}

void CFlagObject::UpdateLocation() {
  CGroupObject::UpdateLocation();
  // Refiled after the base call, once the flag's own location is updated.
  if (CPathObject* path = GetMyPath(); path && gObjectManager) path->Refile();
}

void CFlagObject::Draw(int pass) {
  if (pass == RENDER_PASS_GAME) return;
  const Vector colour = GetOutlineColor();
  const float rgb[3] = {colour.x, colour.y, colour.z};
  DrawFlagGizmo(rgb);
}

void DescribeFlagObject(CSchemaBuilder<CFlagObject>& fields) {
  fields.Section("Flag_properties");
  fields.String<&CFlagObject::Play_script>("Play_script");
  fields.Bool<&CFlagObject::Play_script_for_flag>("Play_script_for_flag");
}

namespace {

// This class's row in the table of described classes.
const CDescribedClassRow<CFlagObject, CGroupObject, DescribeFlagObject> kFlagObjectRow(
    "CFlagObject", 39);

}  // namespace
