// The table of every described class, in the order in which start-up links and fills their
// schemas: the items, cameras, templates, world objects, settings sections and the billboard
// system. A class that describes no field of its own is still linked to its parent's schema.
#include "characters/BaseCharacterObject.h"
#include "characters/VehicleObject.h"
#include "characters/WeaponObject.h"
#include "properties/EditFeel.h"
#include "properties/EngineFeel.h"
#include "properties/GameDebugFeel.h"
#include "properties/GameFeel.h"
#include "properties/GlobalFeel.h"
#include "properties/Item.h"
#include "properties/MainFeel.h"
#include "properties/PropertySchema.h"
#include "properties/RenderingFeel.h"
#include "properties/SceneMainFeel.h"
#include "properties/UserInterfaceFeel.h"
#include "render/Camera.h"
#include "render/SchematicCamera.h"
#include "visuals/BillboardObject.h"
#include "visuals/BillboardSystem.h"
#include "visuals/ParticleSystemTemplate.h"
#include "world/BaseCharacterTemplate.h"
#include "world/BaseObject.h"
#include "world/BaseTemplate.h"
#include "world/BillboardSystemObject.h"
#include "world/BillboardSystemTemplate.h"
#include "world/BillboardTemplate.h"
#include "world/CameraObject.h"
#include "world/CameraTemplate.h"
#include "world/ClothObject.h"
#include "world/ClothTemplate.h"
#include "world/FlagObject.h"
#include "world/FlagTemplate.h"
#include "world/GroupObject.h"
#include "world/GroupTemplate.h"
#include "world/ItemObject.h"
#include "world/ItemTemplate.h"
#include "world/LensFlareObject.h"
#include "world/LensFlareTemplate.h"
#include "world/LightObject.h"
#include "world/LightTemplate.h"
#include "world/MeshObject.h"
#include "world/MeshTemplate.h"
#include "world/ParticleSystemObject.h"
#include "world/PatchObject.h"
#include "world/PatchTemplate.h"
#include "world/PathObject.h"
#include "world/PathTemplate.h"
#include "world/Scene.h"
#include "world/TemplatePlug.h"
#include "world/TestBoxObject.h"
#include "world/TestBoxTemplate.h"
#include "world/VehicleTemplate.h"
#include "world/WeaponModuleObject.h"
#include "world/WeaponModuleTemplate.h"
#include "world/WeaponTemplate.h"

namespace {

// Turns a class, its parent and its describing function into a plain function without arguments.
// Since all three are template arguments, each combination yields its own function, whose address
// fits the same pointer in every row of the table. A class without fields of its own leaves
// Describe at null.
template <typename C, typename Parent, void (*Describe)(CSchemaBuilder<C>&) = nullptr>
void Build() {
  // Describe is passed on even when null, so the parent link is still requested for a class that
  // adds no fields.
  BuildItemSchema<C, Parent>(Describe);
}

// CItem is the root: its schema has no parent and no field.
void BuildItem() {
  // A null parent marks the end of the chain that the other schemas link into.
  CItem::Schema.Parent = nullptr;
  // The root does not go through BuildItemSchema, so its flag is set by hand here.
  CItem::Schema.Built = true;
}

// Makes one table entry from the class types, so the schema address and the builder cannot name
// different classes. The text name is a separate argument and has to be kept equal to the class
// name by hand. CItem cannot use this helper, because a row needs a parent type.
template <typename C, typename Parent, void (*Describe)(CSchemaBuilder<C>&) = nullptr>
constexpr sDescribedClass Row(const char* name) {
  // Only addresses are stored. Nothing is built until BuildAllPropertySchemas calls the function,
  // so the row can exist before the schema is filled.
  return {name, &C::Schema, &Build<C, Parent, Describe>};
}

// Every parent stands above its children: CItemTemplate, for example, comes before CWeaponTemplate
// and CWeaponModuleTemplate, so its builder has run by the time theirs do. Positions count from 0
// and match the numbers that classes give their CDescribedClassRow objects: CCamera is 1,
// CSceneMainFeel 17 and CUserInterfaceFeel, the last, 66. Inserting, removing or moving a row
// shifts the ones after it, and those numbers must then follow. A new class is easiest to add at
// the end, which leaves the existing positions alone as long as its parent is already listed.
const sDescribedClass kDescribedClasses[] = {
    {"CItem", &CItem::Schema, &BuildItem},
    Row<CCamera, CItem, DescribeCamera>("CCamera"),
    Row<CTemplatePlug, CItem, DescribeTemplatePlug>("CTemplatePlug"),
    Row<CBaseTemplate, CTemplatePlug, DescribeBaseTemplate>("CBaseTemplate"),
    Row<CBaseObject, CItem, DescribeBaseObject>("CBaseObject"),
    Row<CLightTemplate, CBaseTemplate>("CLightTemplate"),
    Row<CLightObject, CBaseObject, DescribeLightObject>("CLightObject"),
    Row<CGroupTemplate, CBaseTemplate>("CGroupTemplate"),
    Row<CGroupObject, CBaseObject, DescribeGroupObject>("CGroupObject"),
    Row<CScene, CGroupObject>("CScene"),
    Row<CMeshTemplate, CBaseTemplate, DescribeMeshTemplate>("CMeshTemplate"),
    Row<CMeshObject, CBaseObject, DescribeMeshObject>("CMeshObject"),
    Row<CFeel, CItem, DescribeFeel>("CFeel"),
    Row<CMainFeel, CFeel, DescribeMainFeel>("CMainFeel"),
    Row<CEngineFeel, CFeel, DescribeEngineFeel>("CEngineFeel"),
    Row<CRenderingFeel, CFeel, DescribeRenderingFeel>("CRenderingFeel"),
    Row<CEditFeel, CFeel, DescribeEditFeel>("CEditFeel"),
    Row<CSceneMainFeel, CFeel, DescribeSceneMainFeel>("CSceneMainFeel"),
    Row<OrthoCamera, CCamera>("OrthoCamera"),
    Row<AlignedCamera, OrthoCamera>("AlignedCamera"),
    Row<PerspectiveCamera, CCamera, DescribePerspectiveCamera>("PerspectiveCamera"),
    Row<SchematicCamera, AlignedCamera>("SchematicCamera"),
    Row<GameCamera, PerspectiveCamera>("GameCamera"),
    Row<TPPGameCamera, GameCamera>("TPPGameCamera"),
    Row<CGameFeel, CFeel, DescribeGameFeel>("CGameFeel"),
    Row<CGameDebugFeel, CFeel, DescribeGameDebugFeel>("CGameDebugFeel"),
    Row<CBaseCharacterTemplate, CMeshTemplate, DescribeBaseCharacterTemplate>(
        "CBaseCharacterTemplate"),
    Row<CBaseCharacterObject, CMeshObject>("CBaseCharacterObject"),
    Row<CPointLightObject, CLightObject>("CPointLightObject"),
    Row<CSpotLightObject, CLightObject, DescribeSpotLightObject>("CSpotLightObject"),
    Row<CDirectionalLightObject, CLightObject>("CDirectionalLightObject"),
    Row<CPointLightTemplate, CLightTemplate>("CPointLightTemplate"),
    Row<CSpotLightTemplate, CLightTemplate>("CSpotLightTemplate"),
    Row<CDirectionalLightTemplate, CLightTemplate>("CDirectionalLightTemplate"),
    Row<CTestBoxTemplate, CBaseTemplate, DescribeTestBoxTemplate>("CTestBoxTemplate"),
    Row<CTestBoxObject, CBaseObject, DescribeTestBoxObject>("CTestBoxObject"),
    Row<CTestSphereTemplate, CTestBoxTemplate>("CTestSphereTemplate"),
    Row<CTestSphereObject, CTestBoxObject>("CTestSphereObject"),
    Row<CFlagTemplate, CGroupTemplate>("CFlagTemplate"),
    Row<CFlagObject, CGroupObject, DescribeFlagObject>("CFlagObject"),
    Row<CPathTemplate, CGroupTemplate, DescribePathTemplate>("CPathTemplate"),
    Row<CPathObject, CGroupObject, DescribePathObject>("CPathObject"),
    Row<CParticleSystemTemplate, CBaseTemplate, DescribeParticleSystemTemplate>(
        "CParticleSystemTemplate"),
    Row<CParticleSystemObject, CBaseObject>("CParticleSystemObject"),
    Row<CGlobalFeel, CFeel, DescribeGlobalFeel>("CGlobalFeel"),
    Row<CItemTemplate, CMeshTemplate, DescribeItemTemplate>("CItemTemplate"),
    Row<CItemObject, CMeshObject, DescribeItemObject>("CItemObject"),
    Row<CCameraTemplate, CGroupTemplate>("CCameraTemplate"),
    Row<CCameraObject, CGroupObject, DescribeCameraObject>("CCameraObject"),
    Row<CClothTemplate, CBaseTemplate, DescribeClothTemplate>("CClothTemplate"),
    Row<CClothObject, CBaseObject>("CClothObject"),
    Row<CBillboardSystem, CItem, DescribeBillboardSystem>("CBillboardSystem"),
    Row<CBillboardTemplate, CBaseTemplate>("CBillboardTemplate"),
    Row<CBillboardObject, CBaseObject, DescribeBillboardObject>("CBillboardObject"),
    Row<CBillboardSystemTemplate, CGroupTemplate, DescribeBillboardSystemTemplate>(
        "CBillboardSystemTemplate"),
    Row<CBillboardSystemObject, CBaseObject>("CBillboardSystemObject"),
    Row<CLensFlareTemplate, CGroupTemplate, DescribeLensFlareTemplate>("CLensFlareTemplate"),
    Row<CLensFlareObject, CGroupObject>("CLensFlareObject"),
    Row<CVehicleTemplate, CBaseCharacterTemplate, DescribeVehicleTemplate>("CVehicleTemplate"),
    Row<CVehicleObject, CBaseCharacterObject>("CVehicleObject"),
    Row<CWeaponTemplate, CItemTemplate, DescribeWeaponTemplate>("CWeaponTemplate"),
    Row<CWeaponObject, CItemObject>("CWeaponObject"),
    Row<CPatchTemplate, CBaseTemplate>("CPatchTemplate"),
    Row<CPatchObject, CBaseObject>("CPatchObject"),
    Row<CWeaponModuleTemplate, CItemTemplate, DescribeWeaponModuleTemplate>(
        "CWeaponModuleTemplate"),
    Row<CWeaponModuleObject, CItemObject>("CWeaponModuleObject"),
    Row<CUserInterfaceFeel, CFeel, DescribeUserInterfaceFeel>("CUserInterfaceFeel"),
};

}  // namespace

// Hands out the table itself and not a copy. It is constant and lives as long as the program, so
// the caller must not free it. The count is written without a check, so the pointer has to be
// valid. It comes from the array's size and follows the table when rows are added: with CItem at 0
// and the last row at 66, it is 67.
const sDescribedClass* GetDescribedClasses(int* count) {
  *count = int(sizeof kDescribedClasses / sizeof kDescribedClasses[0]);
  // The array decays to a pointer to its first row, which loses the length; that is why the count
  // is returned beside it.
  return kDescribedClasses;
}

// Runs every builder once per call, from the root downwards. Code that relies on a finished
// schema, such as the reading and writing of a camera's variables, has to come after this.
void BuildAllPropertySchemas() {
  // The walk must stay in table order. Going backwards, or sorting the rows by name, would run a
  // child's builder before its parent's.
  for (const sDescribedClass& described : kDescribedClasses) described.Build();
}
