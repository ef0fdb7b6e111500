// The mesh hierarchy optimiser: a static prop built as a hierarchy of small meshes becomes one
// mesh object whose generated template holds the merged geometry, so the scene draws one object
// where it drew many. The members stay in the scene as the result's sources, which the game start
// takes away and the editor keeps for undoing the merge.
#include <cstdio>

#include "core/Console.h"
#include "core/Dynarray.h"
#include "mesh/MeshModel.h"
#include "world/objects/MeshObject.h"
#include "world/templates/MeshTemplate.h"
#include "world/manager/ObjectManager.h"
#include "world/scene/Scene.h"
#include "world/scene/SceneIterator.h"
#include "world/templates/TemplateManager.h"

namespace {

// Marks kept in an object's Optimized field: a merged member or the mesh that stands for the
// members. 0 means the object takes no part in a merge.
constexpr int kOptimizedSource = 1;
constexpr int kOptimizedResult = 2;

const CMeshTemplate* MeshTemplateOf(const CBaseObject* object) {
  return (object->kind & OBJ_MESH) ? dynamic_cast<const CMeshTemplate*>(object->Template)
                                   : nullptr;
}

// An object without a mesh template counts as disabled, so it blocks a merge instead of passing
// unnoticed.
int32_t OptimizableSetting(const CBaseObject* object) {
  const CMeshTemplate* t = MeshTemplateOf(object);
  return t ? t->Optimizable_hierarchy : int32_t(CMeshTemplate::OPTIMIZE_DISABLE);
}

// A missing or non-mesh template counts as 0 materials, since dynamic_cast gives null for both.
int MaterialCount(const CBaseTemplate* t) {
  const auto* mesh = dynamic_cast<const CMeshTemplate*>(t);
  return mesh ? const_cast<CMeshTemplate*>(mesh)->GetMainModel()->materialCount : 0;
}

// The reason the member keeps its hierarchy from being merged; null when it can be merged.
const char* RefusalReason(const CBaseObject* member) {
  // OPTIMIZE_FORCE overrides only this test; the kind test below still applies to a forced member.
  if (member->NeedsUpdate() && OptimizableSetting(member) != CMeshTemplate::OPTIMIZE_FORCE)
    return "UPDATE list members";
  // The whole kind is compared, not just the mesh bit, so an object that is a mesh and something
  // more is refused too.
  if (member->kind != OBJ_MESH) return "contains other types of objects";
  if (OptimizableSetting(member) == CMeshTemplate::OPTIMIZE_DISABLE)
    return "not optimizable members";
  return nullptr;
}

}  // namespace

// Tries the direct children of the scene root, not hierarchies deeper in the tree. The four
// counters are reset here and added to by OptimizeHierarchy, so the printed totals cover one run.
void CObjectManager::OptimizeHierarchies(bool selectedOnly) {
  OptimizedObjectsBefore = OptimizedObjectsAfter = 0;
  OptimizedMaterialsBefore = OptimizedMaterialsAfter = 0;
  if (Scene) {
    for (CBaseObject* child = Scene->objfirst; child;) {
      // The merge adds its result under the root: the next child is taken first.
      CBaseObject* following = child->next;
      // Optimized must be 0, so neither a source nor a result of an earlier merge is merged again.
      const bool eligible = (!selectedOnly || child->isSelected) && (child->kind & OBJ_MESH) &&
                            !(child->kind & (OBJ_CHARACTER | OBJ_ITEM)) && child->objfirst &&
                            child->Optimized == 0;
      if (eligible) OptimizeHierarchy(child);
      child = following;
    }
  }
  CConsole::print(0, "Optimized: %d->%d objects, %d->%d materials", OptimizedObjectsBefore,
                  OptimizedObjectsAfter, OptimizedMaterialsBefore, OptimizedMaterialsAfter);
}

// Works in three stages: check every member, build and register the merged template, then create
// the result and mark the members. The marks come last, so each path that answers false leaves the
// members' Optimized fields as they were.
bool CObjectManager::OptimizeHierarchy(CBaseObject* root) {
  if (!root || !gTemplateManager) return false;
  Dynarray<CBaseObject*> members;
  root->ListMeAndChildren(members, true);
  // One member that cannot be merged stops the whole hierarchy; there is no partial merge.
  for (CBaseObject* member : members) {
    if (const char* reason = RefusalReason(member)) {
      CConsole::print(2, "hierarchy of %s (%d objects) cannot be optimized (reason: %s, i.e. %s)",
                      root->Name, members.count, reason, member->Name);
      return false;
    }
  }
  CConsole::print(0, "optimizing hierarchy of %s (%d objects)", root->Name, members.count);

  auto* t = static_cast<CMeshTemplate*>(CTemplateManager::CreateBlankTemplateByKind(OBJ_MESH));
  if (!t) return false;
  const std::vector<CBaseObject*> list(members.begin(), members.end());
  t->BuildFromObjectList(list);
  t->GetMainModel()->kind = MESH_OPTIMISED_LIST;
  t->Unique = CBaseTemplate::UNIQUE_ONE_INSTANCE;
  // The merged template takes over these settings from the root's template alone; those of the
  // other members' templates are not consulted.
  if (const CBaseTemplate* rootTemplate = root->Template) {
    t->Object_class = rootTemplate->Object_class;
    t->Never_blend_automatically = rootTemplate->Never_blend_automatically;
    if (const CMeshTemplate* rootMesh = MeshTemplateOf(root))
      t->Use_Z_fill_for_blending = rootMesh->Use_Z_fill_for_blending;
  }
  // A full table deletes the template: the hierarchy is left as it was.
  if (gTemplateManager->PutTemplate(t, -1) < 0) {
    CConsole::print(2, "hierarchy of %s cannot be optimized: the template table is full",
                    root->Name);
    // PutTemplate has already deleted t here, so it must be neither used nor deleted again.
    return false;
  }
  t->UpdateModelShaderMasks();
  t->UpdateProperties();
  // The scene saver writes the files of the templates that are not up to date.
  t->UpToDate = 0;

  CBaseObject* result = t->CreateObject();
  if (!result) return false;
  AddObjectToScene(result, Scene);
  OptimizedObjectsBefore += members.count;
  OptimizedObjectsAfter += 1;
  for (CBaseObject* member : members) OptimizedMaterialsBefore += MaterialCount(member->Template);

  result->Fixed = 1;
  result->Layer = root->Layer;
  // With no offset and unit scale, the merged geometry appears at the coordinates the template
  // holds.
  result->Position = Vector{0, 0, 0, 1};
  result->Rotation = Vector{0, 0, 0, 1};
  result->Scale = Vector{1, 1, 1, 1};
  // Both kinds are tested because the static casts below check nothing themselves.
  if ((result->kind & OBJ_MESH) && (root->kind & OBJ_MESH)) {
    auto* merged = static_cast<CMeshObject*>(result);
    const auto* source = static_cast<const CMeshObject*>(root);
    merged->Cast_shadow = source->Cast_shadow;
    merged->Receive_shadow = source->Receive_shadow;
  }
  result->Optimized = kOptimizedResult;
  result->UpdateLocation();
  result->UpdateProperties();
  // The "~" takes one character, so the root's name is cut to kNameLength - 1: "crate" becomes
  // "~crate".
  std::snprintf(result->Name, sizeof result->Name, "~%.*s", CBaseObject::kNameLength - 1,
                root->Name);
  OptimizedMaterialsAfter += MaterialCount(t);

  for (CBaseObject* member : members) {
    member->Optimized = kOptimizedSource;
    // The id, not a pointer, links a source to its result; RemoveOptimizations finds the sources
    // by comparing it with the result's id.
    member->Optimized_source = int32_t(result->id);
  }
  return true;
}

// Clears the marks of the sources first and deletes the results afterwards. For a selection, only
// sources whose Optimized_source names a selected result are freed; otherwise one walk frees every
// source in the scene.
void CObjectManager::RemoveOptimizations(bool selectedOnly) {
  if (!Scene) return;
  // Results are collected and deleted after the walks, because deleting an object while the tree
  // is being walked would pull the current node away.
  Dynarray<CBaseObject*> results;
  if (selectedOnly) {
    CSceneIterator selected(this, GS_ALLSELECTED);
    for (CBaseObject* object = selected.Next(); object; object = selected.Next()) {
      if (object->Optimized != kOptimizedResult) continue;
      int sources = 0;
      for (CBaseObject* o = Scene; o; o = NextObjectDowntree(o, Scene)) {
        if (o->Optimized != kOptimizedSource || uint32_t(o->Optimized_source) != object->id)
          continue;
        o->Optimized = 0;
        o->Optimized_source = 0;
        ++sources;
      }
      // A result that no source points to is kept, since deleting it would remove the geometry
      // with no member to take its place.
      if (sources > 0) {
        results.Add(object, true);
      } else {
        CConsole::print(1, "Error. Cannot remove optimization of %s. Mesh was built by previous "
                        "version of optimizer.", object->Name);
      }
    }
  } else {
    for (CBaseObject* o = Scene; o; o = NextObjectDowntree(o, Scene)) {
      if (o->Optimized == kOptimizedSource) {
        o->Optimized = 0;
        o->Optimized_source = 0;
      } else if (o->Optimized == kOptimizedResult) {
        results.Add(o, true);
      }
    }
  }
  for (CBaseObject* result : results) {
    // Children attached to the result move up to its parent first, so that they do not go with it.
    result->GiveChildrenToParent();
    DeleteObject(result);
  }
}
