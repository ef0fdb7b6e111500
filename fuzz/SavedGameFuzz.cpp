// A saved game comes from the user folder, where anything may have put any bytes: loading one must
// refuse or read it without a fault, whatever it holds (plain or compressed), and so must the
// readers of a light object's items ("lo_1", "li_1", a spot's "angl" and "spot"), of a text panel's
// items ("hotR", the slide), of the game camera's items, of a mesh shadow's "SHAc", of the
// free-space map's "File", of a platform mesh object's items, and of the particle, billboard,
// cloth, vehicle (and so character) and weapon objects' items, and of the dialogs' section
// ("Fils", "DSta", "GlFl"). Saved mesh objects of the templates "FuzzMesh" and "FuzzPlatform" are
// made and read (fuzz/corpus/SavedGameFuzz holds a save with them and with dialog state, and the
// items of a character and of a weapon).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzFileSupport.h"
#include "app/Game.h"
#include "app/SavedGame.h"
#include "app/SceneLoader.h"
#include "app/Startup.h"
#include "characters/VehicleObject.h"
#include "characters/WeaponObject.h"
#include "core/ChunkFile.h"
#include "core/LittleEndian.h"
#include "mesh/animation/AnimationDefinition.h"
#include "mesh/animation/AnimationSet.h"
#include "navigation/FreeSpaceMap.h"
#include "platform/Platform.h"
#include "properties/PropertySchema.h"
#include "render/DynamicLight.h"
#include "render/GameCamera.h"
#include "render/TextPanel.h"
#include "visuals/BillboardSystemObject.h"
#include "visuals/ParticleSystemObject.h"
#include "world/objects/ClothObject.h"
#include "world/objects/LightObject.h"
#include "world/objects/MeshObject.h"
#include "world/objects/MeshShadow.h"
#include "world/templates/MeshTemplate.h"
#include "world/manager/ObjectManager.h"
#include "world/templates/TemplateManager.h"
#include "world/manager/TimedEventManager.h"
#include "world/manager/WorldChunkReferences.h"

namespace {

class CFuzzMesh : public CMeshObject {
 public:
  void Draw(int) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    QuietConsole();
    BuildAllPropertySchemas();
    gCurrentSaveFolder = Sys_GetUserFolder() + "fuzz-save";
    Sys_MakeFolders(gCurrentSaveFolder);
    gTemplateManager = new CTemplateManager;
    gTemplateManager->RegisterBuiltinTemplates();
    // The mesh templates of the seed that holds mesh objects (its test names them so): an
    // animated one and a platform, so that the saved objects are made and read.
    for (const char* name : {"FuzzMesh", "FuzzPlatform"}) {
      auto* t = new CMeshTemplate(-1, name, nullptr);
      t->SetDefaults();
      t->Loaded = 1;
      t->Has_dynamic_collisions = t->Is_platform = name[4] == 'P' ? 1 : 0;
      for (int slot : {0, 1}) {
        t->animationSlots[slot] = std::make_unique<CAnimationDefinition>(slot);
        t->animationSlots[slot]->set = new CAnimationSet;  // kept for the whole run
        t->animationSlots[slot]->set->length = 2;
        t->animationSlots[slot]->time = 2;
      }
      gTemplateManager->PutTemplate(t, -1);
    }
    (new CObjectManager)->Init();
    gMainCamera = new TPPGameCamera(0, 0);  // a save's "ADDS" chunk loads into it
    return true;
  }();
  (void)ready;
  const std::string path = gCurrentSaveFolder + "/fuzz.savegame";
  if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  gSceneLoader.Mode = 1;
  CGameTime pause;
  SaveLoadGame(1, pause, "fuzz");
  // No saved object owns a light or a panel yet: their items are read from the same bytes
  // directly.
  {
    CChunkFile file;
    if (file.Open(CChunkFile::MODE_READ, path.c_str())) {
      CDynamicLight light;
      light.Transfer(file);
      CTextPanel panel;
      panel.Reset();
      panel.Transfer(file);
      panel.UpdateSlide();
      file.Close();
    }
    // A light's own items, read from the top of the same bytes, then put to use: whatever the
    // block held, animating, fading and asking the light must stay sound.
    if (file.Open(CChunkFile::MODE_READ, path.c_str())) {
      CSpotLightObject light;
      uint8_t block[CLightObject::kBlock1Size] = {};
      file.Item("lo_1", block, int(sizeof block));
      if (file.ItemFound()) light.ReadBlock1(block, sizeof block);
      light.DynamicLight.Transfer(file);
      uint8_t cone[4] = {};
      file.Item("angl", cone, 4);
      if (file.ItemFound()) light.Spread_angle = LoadF32(cone);
      for (int64_t now : {int64_t(0), light.lightCycleStart, light.fadeStartTime, INT64_MAX})
        light.Animate(now, 0, 1);
      light.GetIntensityAt(Vector(0, 0, 0, 1), Vector(0, 1, 0, 0), Vector(1, 2, 3, 1), Vector(),
                           true);
      light.CollectOccluders(10, 20);
      light.CollectOccludersForObject(&light);
      file.Close();
    }
    // The camera's items, read from the top of the same bytes as a chunk would hold them.
    if (file.Open(CChunkFile::MODE_READ, path.c_str())) {
      TPPGameCamera camera(0, 0);
      camera.Transfer(file);
      file.Close();
    }
  }
  // A mesh object reads its shadow's "SHAc" items inside the save; they are also read from the
  // same bytes directly, with the world's references, so that a fuzzed "SHAc" reaches them
  // without a whole object around it.
  {
    CChunkFile file;
    file.References = &WorldChunkReferences();
    if (file.Open(CChunkFile::MODE_READ, path.c_str())) {
      CMeshShadow shadow;
      shadow.Transfer(file, nullptr);
      file.Close();
      file.ClearReferences();
    }
  }
  // The free-space map's "File" item, read from the top of the same bytes as its "FMap" chunk
  // holds it: a fuzzed path is refused or names a file below the scenes folder.
  {
    CChunkFile file;
    if (file.Open(CChunkFile::MODE_READ, path.c_str())) {
      CFreeSpaceMap map;
      map.SerializeFile(file);
      file.Close();
    }
  }
  // The object kinds with items of their own, read from the top of the same bytes as their
  // objects' chunks hold them.
  {
    CChunkFile file;
    file.References = &WorldChunkReferences();
    if (file.Open(CChunkFile::MODE_READ, path.c_str())) {
      CParticleSystem particles;
      particles.Save(file);
      CBillboardSystem billboard;
      billboard.Save(file);
      file.Close();
    }
    for (int kind = 0; kind < 3; ++kind) {
      if (!file.Open(CChunkFile::MODE_READ, path.c_str())) break;
      if (kind == 0) {
        CClothObject cloth;
        cloth.Serialize(file);
      } else if (kind == 2) {
        CWeaponObject weapon;
        weapon.Serialize(file);
      } else {
        // A vehicle reads the character's items ("bc_1", the references, "ASph", the modifiers'
        // "da_1") before its own.
        CVehicleObject vehicle;
        vehicle.Serialize(file);
        vehicle.UpdateLocation();
      }
      file.Close();
      file.ClearReferences();
    }
  }
  // A platform mesh object's items ("mo_1", "eASc", the shadow's and the riders' "char"), read
  // from the top of the same bytes, then played: whatever the block held indexes the template's
  // tables only within them.
  {
    static auto* platform = static_cast<CMeshTemplate*>(gTemplateManager->GetTemplate(
        gTemplateManager->FindTemplateByInternalName("FuzzPlatform")));
    CChunkFile file;
    file.References = &WorldChunkReferences();
    if (file.Open(CChunkFile::MODE_READ, path.c_str())) {
      CFuzzMesh mesh;
      mesh.BindTemplate(platform);
      mesh.Serialize(file);
      file.Close();
      file.ClearReferences();
      mesh.riders.clear();  // unresolved
      for (int64_t now : {int64_t(0), mesh.channels[0].start.Value, INT64_MAX / 2})
        mesh.Animate(now, 0.1f, 1);
      mesh.GetAnimationTime("x");
    }
  }
  gTimedEventManager.Clear();
  gSceneLoader.CurrentScene[0] = '\0';
  std::remove(path.c_str());
  return 0;
}
