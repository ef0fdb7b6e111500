// Item blocks come from settings files, templates, scenes and saves: any text must read into an
// item of any described class without a fault, and once an item has written its block, that
// block must read back to itself (the first write may still settle values such as a text ending
// in a carriage return). The first byte picks the class, or one of the saved-game byte blocks,
// which must read back to the same bytes once written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "characters/BaseCharacterObject.h"
#include "characters/VehicleObject.h"
#include "characters/WeaponObject.h"
#include "core/TextReader.h"
#include "properties/CategoryTable.h"
#include "properties/EditFeel.h"
#include "properties/EngineFeel.h"
#include "properties/GameDebugFeel.h"
#include "properties/GameFeel.h"
#include "properties/GlobalFeel.h"
#include "properties/Item.h"
#include "properties/MainFeel.h"
#include "properties/RenderingFeel.h"
#include "properties/SceneMainFeel.h"
#include "properties/UserInterfaceFeel.h"
#include "render/SchematicCamera.h"
#include "support/TestItems.h"
#include "visuals/BillboardObject.h"
#include "visuals/BillboardSystemObject.h"
#include "visuals/BillboardSystemTemplate.h"
#include "visuals/BillboardTemplate.h"
#include "visuals/ParticleSystemObject.h"
#include "visuals/ParticleSystemTemplate.h"
#include "characters/BaseCharacterTemplate.h"
#include "world/objects/CameraObject.h"
#include "world/templates/CameraTemplate.h"
#include "world/objects/ClothObject.h"
#include "world/templates/ClothTemplate.h"
#include "world/objects/FlagObject.h"
#include "world/templates/FlagTemplate.h"
#include "world/templates/ItemTemplate.h"
#include "world/objects/LensFlareObject.h"
#include "world/templates/LensFlareTemplate.h"
#include "world/objects/LightObject.h"
#include "world/templates/LightTemplate.h"
#include "world/objects/PatchObject.h"
#include "world/templates/PatchTemplate.h"
#include "world/objects/PathObject.h"
#include "world/templates/PathTemplate.h"
#include "world/scene/Scene.h"
#include "world/objects/TestBoxObject.h"
#include "world/templates/TestBoxTemplate.h"
#include "characters/VehicleTemplate.h"
#include "characters/WeaponModuleObject.h"
#include "characters/WeaponModuleTemplate.h"
#include "characters/WeaponTemplate.h"

using namespace test_support;

namespace {

// The kinds whose drawing is still to come are abstract; these make them whole.
template <typename T>
struct Drawable : T {
  void Draw(int) override {}
};

template <typename T>
std::unique_ptr<CItem> Make() {
  if constexpr (std::is_constructible<T, int, int>::value) {
    return std::make_unique<T>(320, 200);
  } else if constexpr (std::is_abstract<T>::value) {
    return std::make_unique<Drawable<T>>();
  } else {
    return std::make_unique<T>();
  }
}

std::unique_ptr<CItem> MakeFeel() { return std::make_unique<CFeel>(FEEL_STANDARD_FILE, "Fuzz"); }

using Maker = std::unique_ptr<CItem> (*)();

// Every described class, and the test item with one field of every type.
const Maker kMakers[] = {
    Make<CTestItem>, Make<CItem>, Make<CCamera>, Make<CTemplatePlug>, Make<CBaseTemplate>,
    Make<CBaseObject>, Make<CLightTemplate>, Make<CLightObject>, Make<CGroupTemplate>,
    Make<CGroupObject>, Make<CScene>, Make<CMeshTemplate>, Make<CMeshObject>, MakeFeel,
    Make<CMainFeel>, Make<CEngineFeel>, Make<CRenderingFeel>, Make<CEditFeel>,
    Make<CSceneMainFeel>, Make<OrthoCamera>, Make<AlignedCamera>, Make<PerspectiveCamera>,
    Make<SchematicCamera>, Make<GameCamera>, Make<TPPGameCamera>, Make<CGameFeel>,
    Make<CGameDebugFeel>, Make<CBaseCharacterTemplate>, Make<CBaseCharacterObject>,
    Make<CPointLightObject>, Make<CSpotLightObject>, Make<CDirectionalLightObject>,
    Make<CPointLightTemplate>, Make<CSpotLightTemplate>, Make<CDirectionalLightTemplate>,
    Make<CTestBoxTemplate>, Make<CTestBoxObject>, Make<CTestSphereTemplate>,
    Make<CTestSphereObject>, Make<CFlagTemplate>, Make<CFlagObject>, Make<CPathTemplate>,
    Make<CPathObject>, Make<CParticleSystemTemplate>, Make<CParticleSystemObject>,
    Make<CGlobalFeel>, Make<CItemTemplate>, Make<CItemObject>, Make<CCameraTemplate>,
    Make<CCameraObject>, Make<CClothTemplate>, Make<CClothObject>, Make<CBillboardSystem>,
    Make<CBillboardTemplate>, Make<CBillboardObject>, Make<CBillboardSystemTemplate>,
    Make<CBillboardSystemObject>, Make<CLensFlareTemplate>, Make<CLensFlareObject>,
    Make<CVehicleTemplate>, Make<CVehicleObject>, Make<CWeaponTemplate>, Make<CWeaponObject>,
    Make<CPatchTemplate>, Make<CPatchObject>, Make<CWeaponModuleTemplate>,
    Make<CWeaponModuleObject>, Make<CUserInterfaceFeel>,
};
constexpr size_t kMakerCount = sizeof kMakers / sizeof kMakers[0];

std::string Written(const CItem& item) {
  std::string text;
  item.GetSchema()->WriteFields(&item, text);
  return text;
}

void FuzzText(Maker make, std::string_view text) {
  std::unique_ptr<CItem> item = make();
  CTextReader reader(text);
  CPropertySchema::ReadFields(item.get(), reader);

  const std::string written = Written(*item);
  std::unique_ptr<CItem> copy = make();
  CopyItemProperties(copy.get(), item.get());
  CTextReader first(written);
  CPropertySchema::ReadFields(copy.get(), first);
  const std::string settled = Written(*copy);

  std::unique_ptr<CItem> again = make();
  CTextReader second(settled);
  CPropertySchema::ReadFields(again.get(), second);
  if (settled != Written(*again)) std::abort();
}

// A block read and written once must come back byte for byte.
template <typename T>
void FuzzBlock(const uint8_t* data, size_t size) {
  Drawable<T> object;
  object.ReadBlock1(data, size);  // any size: the wrong ones are refused
  if (size < T::kBlock1Size || !object.ReadBlock1(data, T::kBlock1Size)) return;
  uint8_t first[T::kBlock1Size];
  object.WriteBlock1(first);
  Drawable<T> back;
  if (!back.ReadBlock1(first, sizeof first)) std::abort();
  uint8_t second[T::kBlock1Size];
  back.WriteBlock1(second);
  if (std::memcmp(first, second, sizeof first) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool built = [] {
    BuildTestSchemas();
    gCategoryTable.FillDefaultRows();
    return true;
  }();
  (void)built;
  if (size == 0) return 0;
  const size_t pick = data[0] % (kMakerCount + 3);
  ++data;
  --size;
  if (pick < kMakerCount) {
    FuzzText(kMakers[pick], std::string_view(reinterpret_cast<const char*>(data), size));
  } else if (pick == kMakerCount) {
    FuzzBlock<CBaseObject>(data, size);
  } else if (pick == kMakerCount + 1) {
    FuzzBlock<CPathObject>(data, size);
  } else {
    FuzzBlock<CTestBoxObject>(data, size);
  }
  return 0;
}
