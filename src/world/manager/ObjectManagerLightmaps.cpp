// The object manager's lightmaps: the scene's two lightmap paks loaded and bound to the meshes'
// and terrain blocks' lightmap records, written from the images the generation saved, and the
// generation itself for every object or for the selected ones.
#include <string>
#include <vector>

#include "core/Console.h"
#include "core/FileSystem.h"
#include "core/FileUtilities.h"
#include "core/GlobalTimer.h"
#include "core/ProgressScheme.h"
#include "mesh/MeshModel.h"
#include "properties/MainFeel.h"
#include "properties/RenderingFeel.h"
#include "render/GLContext.h"
#include "render/TextureManager.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainLightmap.h"
#include "world/lightmaps/LightmapPak.h"
#include "world/objects/MeshObject.h"
#include "world/templates/MeshTemplate.h"
#include "world/manager/ObjectManager.h"
#include "world/scene/Scene.h"
#include "world/scene/SceneIterator.h"

namespace {

// The terrain is walked as 64 by 64 blocks, with both coordinates running from 0 to 63.
constexpr int kGrid = 64;

CMeshModel* MainModelOf(CMeshObject& object) {
  CMeshTemplate* t = object.GetMeshTemplate();
  // An object without a template has no main model, so callers must expect null.
  return t ? t->GetMainModel() : nullptr;
}

bool IsXsSubObject(CMeshObject& object) {
  const CMeshModel* model = MainModelOf(object);
  return model && model->kind == MESH_XS_OBJECT;
}

// The pages the texture manager binds from: one per pak entry, its bytes where the pak keeps them.
sLightmapPageList MakePages(const CLightmapPak& pak) {
  sLightmapPageList pages;
  // Only the pointer is taken, so the pak must stay loaded until the last image has been bound
  // from these pages.
  pages.Data = pak.data;
  pages.DataSize = pak.data ? size_t(pak.dataSize) : 0;
  pages.Pages.reserve(size_t(pak.entries.count));
  for (const sLightmapPakEntry& entry : pak.entries) {
    sLightmapPage page;
    // An object's entry is found by its id and slot, a terrain block's by the pair blockX and
    // blockZ; both kinds share one page record.
    page.OwnerId = entry.objectId;
    page.OwnerKey = entry.slot;
    page.PairKeyA = entry.blockX;
    page.PairKeyB = entry.blockZ;
    page.Width = entry.width;
    page.Height = entry.height;
    page.DataOffset = uint32_t(entry.offset);
    page.DataSize = uint32_t(entry.size);
    page.DxtKind = entry.format;
    pages.Pages.push_back(page);
  }
  return pages;
}

// Binds an image from the pages: a terrain block's by its two coordinates, an object's by its id
// and lightmap number.
void BindImage(CLightmapImage& image, const sLightmapPageList& pages, bool compressed,
               bool terrain, int first, int second) {
  // Without a texture manager the image keeps the texture and the Uploaded state it had.
  if (!gTextureManager) return;
  sLightmapReference reference;
  reference.GLName = image.GLTexture;
  reference.Uploaded = image.Uploaded ? 1 : 0;
  // The first key is filled in twice because its meaning depends on the terrain flag: for terrain
  // it is the block's x, for an object the owner's id. The second is the block's z or the lightmap
  // number.
  reference.FirstKey = first;
  reference.SecondKey = second;
  reference.OwnerId = first;
  image.GLTexture = gTextureManager->BindLightmapTexture(reference, pages, compressed, terrain);
  // The reference goes in with the image's present texture and comes back with the new upload
  // state, so both fields have to be written back together.
  image.Uploaded = reference.Uploaded != 0;
}

// An ".xs" sub-object's lightmap is a picture of its own, named by its model: loaded afresh in
// the lightmaps' texture category and kept in the object's first lightmap record.
void BindXsLightmap(CMeshObject& object) {
  const CMeshModel* model = MainModelOf(object);
  CLightmapImage* image = object.GetLightmapImage(0);
  if (!gTextureManager || !model || model->lightmapName.empty() || !image) return;
  const char* name = model->lightmapName.c_str();
  const int old = gTextureManager->Find(name, TEXTURE_ABSPATH);
  // A picture already registered is first let go: its bindings are released until none is left,
  // and it is unloaded if nothing holds a load reference. Without this the Load below could find
  // the old picture still in place.
  if (old >= 0) {
    // This reference is used only inside the block, before Register gets a chance to add slots.
    CTextureSlot& slot = gTextureManager->Slots[size_t(old)];
    while (slot.BindReferences > 0) slot.Release();
    if (slot.LoadReferences <= 0) slot.Unload();
  }
  const int index = gTextureManager->Register(name, TEXTURE_ABSPATH);
  const int loaded = gTextureManager->Load(index, 0);
  // If the picture can't be loaded, the record keeps its former values.
  if (loaded < 0) return;
  image->GLTexture = gTextureManager->Slots[size_t(loaded)].Bind();
  image->Uploaded = false;  // the texture is the slot's, never the image's to delete
}

// The plain meshes that take part in a generation: no optimiser sources.
std::vector<CMeshObject*> PlainMeshes(CObjectManager* manager) {
  std::vector<CMeshObject*> meshes;
  // The casts below rely on this iterator yielding mesh objects only. Objects with Optimized equal
  // to 1 are left out.
  CSceneIterator walk(manager, GS_BUILDINGS);
  for (CBaseObject* o = walk.Next(); o; o = walk.Next())
    if (o->Optimized != 1) meshes.push_back(static_cast<CMeshObject*>(o));
  return meshes;
}

// Prepares the model of each detail level the object has; a missing level is passed over.
// FreeModels has to follow once the computing is done.
void PrepareModels(CMeshObject& object) {
  for (int level = 0; level < CMeshObject::kLightmapLevels; ++level)
    if (CMeshModel* model = object.GetLodMesh(level)) model->PrepareForLighting();
}

void FreeModels(CMeshObject& object) {
  for (int level = 0; level < CMeshObject::kLightmapLevels; ++level)
    if (CMeshModel* model = object.GetLodMesh(level)) model->FreeLightingBuffer();
}

// Computes the objects' lightmaps with the per-object lines that let slow objects be found.
void ComputeObjects(const std::vector<CMeshObject*>& objects, bool listUpdates) {
  const int count = int(objects.size());
  for (int i = 0; i < count; ++i) {
    CMeshObject* object = objects[size_t(i)];
    CConsole::print(0, "processing %s (%d of %d)", object->Name, i + 1, count);
    // Selected generation records each object as an entry of kind 1, and GenerateLightmapPaks
    // later uses these entries to replace just those objects in the pak.
    if (listUpdates) AddLightmapUpdate(sLightmapUpdate{1, object, 0, 0}, true);
    const CGameTime start = gGlobalTimer.GetUniversalTime();
    object->BuildLightmaps();
    CConsole::print(0, "time: %f sec", gGlobalTimer.GetUniversalTime().TimeDifference(start));
  }
}

// Whether any of the object's lightmap records names an image file that is not there.
bool MissesLightmapFile(CMeshObject& object) {
  for (int level = 0; level < CMeshObject::kLightmapLevels; ++level) {
    const CMeshTemplate* t = object.GetMeshTemplate();
    // Level 0 is the main model, and level n uses lodModels[n - 1], so level 1 looks at
    // lodModels[0]. A level without a model needs no lightmap and can't be missing one.
    if (level > 0 && !(t && t->lodModels[level - 1])) continue;
    const CLightmapImage* image = object.GetLightmapImage(level);
    if (!image) continue;
    const std::string file = image->GetFileName();
    // An empty name means there is no file to look for, so it does not count as missing.
    if (!file.empty() && !FileExists(file.c_str())) return true;
  }
  return false;
}

}  // namespace

// Gives the path of the compressed or the plain pak in the scene's lightmap folder, or an empty
// string when there is no folder. Callers test for empty before they use it.
std::string CObjectManager::GetLightmapPakPath(bool compressedTextures) {
  const char* folder = GetSceneLightmapsDirectory();
  if (!folder || !folder[0]) return std::string();
  return std::string(folder) +
         (compressedTextures ? "\\lightmaps_texture.pak" : "\\lightmaps_tga.pak");
}

// Reads the pak that suits the graphics card, binds the ".xs" pictures, then binds every mesh
// level and terrain block from the pak's pages. It also runs at the end of a generation, to show
// the new lightmaps at once.
void CObjectManager::LoadLightmapPaks() {
  gProgress.StartBlock(PB_LOAD_PAKFILES, 5);
  if (gConsole) gConsole->BeginProgress("Loading Lightmaps");
  // The compressed pak is chosen only if the setting asks for it and the S3TC extension is
  // present; in every other case the plain one is read.
  const bool compressed = gRenderingFeel &&
                          gRenderingFeel->Use_texture_compression_extension_if_available &&
                          gGLExtensions.textureCompressionS3TC;
  const std::string path = GetLightmapPakPath(compressed);

  gProgress.NextElement();
  CLightmapPak pak;
  // In the game's start mode the front finds the pak's gzipped form in the lightmaps archive.
  const int size = path.empty() ? 0 : pak.Load(path.c_str(), false, false);
  // A missing path or a failed load counts as zero bytes. The binding below still runs.
  LightmapDataSize = size > 0 ? size : 0;

  gProgress.NextElement();
  // This walk covers the whole tree under the scene and picks out the meshes by their kind bit
  // before casting.
  for (CBaseObject* o = Scene; o; o = NextObjectDowntree(o, Scene)) {
    if (!(o->kind & OBJ_MESH)) continue;
    auto* mesh = static_cast<CMeshObject*>(o);
    if (IsXsSubObject(*mesh)) BindXsLightmap(*mesh);
  }

  gProgress.NextElement();
  const sLightmapPageList pages = MakePages(pak);
  CSceneIterator walk(this, GS_BUILDINGS);
  for (CBaseObject* o = walk.Next(); o; o = walk.Next()) {
    auto* mesh = static_cast<CMeshObject*>(o);
    // These objects already have their own picture in record 0, and binding from the pak would
    // replace it.
    if (IsXsSubObject(*mesh)) continue;
    const CLightmapImage* drawn = mesh->GetLightmapImage(0);
    // The texture and its upload state are noted before binding, so the costlier rebuild is done
    // only for meshes whose level 0 image really changed.
    const unsigned before = drawn ? drawn->GLTexture : 0;
    const bool wasUploaded = drawn && drawn->Uploaded;
    for (int level = 0; level < CMeshObject::kLightmapLevels; ++level) {
      // The level serves as the slot number, so it must match the slot under which the pak stored
      // the image.
      if (CLightmapImage* image = mesh->GetLightmapImage(level))
        BindImage(*image, pages, compressed, false, int(mesh->id), level);
    }
    // The drawing's shaders hold the light map's texture: built again when it changed.
    if (drawn && (drawn->GLTexture != before || drawn->Uploaded != wasUploaded))
      mesh->RebuildGeometry();
  }

  gProgress.NextElement();
  if (Terrain) {
    for (int z = 0; z < kGrid; ++z) {
      for (int x = 0; x < kGrid; ++x) {
        CTerrainBlock* block = Terrain->GetBlock(x, z);
        // Both the block and its lightmap record can be absent; such blocks are passed over.
        if (block && block->Lightmap) BindImage(*block->Lightmap, pages, compressed, true, x, z);
      }
    }
  }
  if (gConsole) gConsole->EndProgress();
  // The pages point into the pak's data, so it is cleared only after the last image has been
  // bound.
  pak.Clear();
}

// Without a list both paks are built from nothing; with one, the compressed pak is loaded and only
// the listed objects and blocks are replaced. Either way the result is loaded back and bound at
// the end.
void CObjectManager::GenerateLightmapPaks(const Dynarray<sLightmapUpdate>* updates) {
  if (gConsole) {
    gConsole->AutoShow(true);
    gConsole->BeginProgress("Generating LightmapsPak Files");
  }
  const std::string texturePak = GetLightmapPakPath(true);
  const std::string tgaPak = GetLightmapPakPath(false);
  CLightmapPak pak;
  // Each pak is written plainly for the editor and gzipped (".pkz") for the game's archive.
  auto save = [&pak](const std::string& path) {
    pak.Save(path.c_str(), false, pak.dataSize);
    // The path is never empty here and ends in ".pak", so a dot is always found:
    // "lightmaps_tga.pak" also gives "lightmaps_tga.pkz".
    const size_t dot = path.rfind('.');
    pak.Save((path.substr(0, dot) + ".pkz").c_str(), true, pak.dataSize);
  };
  // Both paths come from the same folder, so testing one answers for both.
  if (texturePak.empty()) {
    CConsole::print(1, "No scene is loaded: no lightmap paks are written");
  } else if (updates) {
    CConsole::print(0, "Generating LightmapsPakFile TEXTURE");
    pak.Load(texturePak.c_str(), false, false);
    for (const sLightmapUpdate& entry : *updates) {
      if (entry.kind == 1) {
        // The list may outlive an object the editor deleted meanwhile.
        if (!IsObjectPointerValid(entry.object) || !(entry.object->kind & OBJ_MESH)) continue;
        auto* mesh = static_cast<CMeshObject*>(entry.object);
        // Runs kMaxSlot + 1 times, once for each possible slot number, so that the old entries are
        // out before the new ones are added.
        for (int i = 0; i <= CLightmapPak::kMaxSlot; ++i) pak.RemoveObject(mesh);
        pak.AddObjectLightmaps(mesh, true, true);
      } else {
        // The old entry goes first here too, so the block does not end up in the pak twice.
        pak.RemoveTerrainBlock(entry.x, entry.z);
        pak.AddTerrainLightmap(entry.x, entry.z, true, true);
      }
    }
    save(texturePak);
  } else {
    // The meshes and blocks are gathered once and used for both rounds, so the two paks cover the
    // same set.
    const std::vector<CMeshObject*> meshes = PlainMeshes(this);
    std::vector<std::pair<int, int>> blocks;
    for (int z = 0; Terrain && z < kGrid; ++z)
      for (int x = 0; x < kGrid; ++x)
        if (Terrain->GetBlock(x, z)) blocks.emplace_back(x, z);
    const int total = int(meshes.size() + blocks.size());
    // The plain round comes first, then the compressed one. The same pak object is reset before
    // and cleared after each round, so nothing carries over.
    for (const bool compress : {false, true}) {
      CConsole::print(0, compress ? "Generating LightmapsPakFile TEXTURE"
                                  : "Generating LightmapsPakFile TGA");
      pak.Reset();
      int current = 0;
      for (CMeshObject* mesh : meshes) {
        if (gConsole) gConsole->ShowProgress(current++, total);
        pak.AddObjectLightmaps(mesh, compress, true);
      }
      for (const auto& block : blocks) {
        if (gConsole) gConsole->ShowProgress(current++, total);
        pak.AddTerrainLightmap(block.first, block.second, compress, true);
      }
      save(compress ? texturePak : tgaPak);
      pak.Clear();
    }
  }
  // This progress display is closed first, because LoadLightmapPaks opens one of its own.
  if (gConsole) gConsole->EndProgress();
  LoadLightmapPaks();
  if (gConsole) gConsole->AutoShow(false);
}

// Regenerates everything: old lightmaps deleted, models prepared, objects and terrain computed,
// buffers freed, both paks rebuilt. It returns false only when the old lightmaps can't be deleted,
// before any computing has begun.
bool CObjectManager::GenerateAllLightmaps() {
  const std::vector<CMeshObject*> all = PlainMeshes(this);
  // All meshes are set to detail level 0 before the work starts.
  for (CMeshObject* mesh : all) mesh->SetLodIndex(0);
  if (gConsole) gConsole->AutoShow(true);
  CConsole::print(0, "--- lightmap generation ---");
  if (!DeleteSceneLightmaps()) {
    if (gConsole) gConsole->AutoShow(false);
    return false;
  }
  if (const char* folder = GetSceneLightmapsDirectory())
    MakePathFolders((std::string(folder) + "\\lightmaps").c_str());
  // Every model is prepared before the first object is computed, and freed only after the
  // terrain's turn, so the buffers are there through both computations.
  for (CMeshObject* mesh : all) PrepareModels(*mesh);
  ComputeObjects(all, false);
  if (Terrain) Terrain->ComputeLightmaps(false);
  for (CMeshObject* mesh : all) FreeModels(*mesh);
  GenerateLightmapPaks(nullptr);
  if (gConsole) gConsole->AutoShow(false);
  return true;
}

// Generates lightmaps for the selected meshes and the terrain's chosen blocks, then patches the
// pak. With onlyMissing the selection is first made anew from the meshes and blocks whose image
// file is absent; otherwise the present selection is used.
bool CObjectManager::GenerateSelectedLightmaps(bool onlyMissing) {
  std::vector<CMeshObject*> all = PlainMeshes(this);
  for (CMeshObject* mesh : all) mesh->SetLodIndex(0);
  if (gConsole) gConsole->AutoShow(true);
  if (onlyMissing && Scene) {
    Scene->Select(10);
    if (Terrain) {
      // Old marks are cleared first, so that only blocks with a missing file are marked
      // afterwards.
      Terrain->ClearLightmapMarks();
      for (int x = 0; x < kGrid; ++x) {
        for (int z = 0; z < kGrid; ++z) {
          if (!Terrain->GetBlock(x, z)) continue;
          const std::string file = TerrainLightmapFileName(x, z, "tga");
          if (!file.empty() && !FileExists(file.c_str())) Terrain->GetBlockSlot(x, z)->Mark = true;
        }
      }
    }
    for (CMeshObject* mesh : all)
      if (MissesLightmapFile(*mesh)) mesh->Select(1);
  }
  // Collected after the onlyMissing step, since that step changes isSelected.
  std::vector<CMeshObject*> selected;
  for (CMeshObject* mesh : all)
    if (mesh->isSelected) selected.push_back(mesh);
  for (CMeshObject* mesh : selected) PrepareModels(*mesh);
  CConsole::print(0, "--- selected objects's lightmap generation ---");
  if (const char* folder = GetSceneLightmapsDirectory())
    MakePathFolders((std::string(folder) + "\\lightmaps").c_str());
  ComputeObjects(selected, true);
  if (Terrain) Terrain->ComputeLightmaps(true);
  for (CMeshObject* mesh : selected) FreeModels(*mesh);
  GenerateLightmapPaks(&GetLightmapUpdates());
  if (gConsole) gConsole->AutoShow(false);
  // The pak writer was given a pointer to this very list, so it may be emptied only after that
  // call. Emptying it keeps these entries out of the next run.
  ClearLightmapUpdates();
  // Tells whether any mesh was selected; a run that found only terrain blocks returns false.
  return !selected.empty();
}
