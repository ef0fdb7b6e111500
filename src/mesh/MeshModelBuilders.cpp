// The model builders that fill a model from a source other than its caches: a whole dotXSI
// scene as one skinned model, one object of a dotXSI scene or of an ".xs" file, and the merge of
// placed objects' models into one model with welded vertices.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/Console.h"
#include "core/TextReader.h"
#include "mesh/MeshMaterial.h"
#include "mesh/MeshModel.h"
#include "mesh/SceneCache.h"
#include "mesh/xsi/XsFile.h"
#include "mesh/xsi/XsiMesh.h"
#include "mesh/xsi/XsiScene.h"
#include "platform/Ascii.h"
#include "render/TextureManager.h"

namespace {

// The longest light-map path a model keeps, terminator excluded.
constexpr size_t kMaxLightmapPath = 260;
// Welded vertices lie closer than this on every axis.
constexpr float kWeldDistance = 0.01f;

// The slot of a texture file of the scene's folder, registered by its full path; slot 0, with a
// kind-1 line, for a name that would leave the folder.
int32_t RegisterSceneTexture(const std::string& file, const char* drive, const char* folder,
                             const char* what) {
  // An empty name returns before the folder test, so a material without a texture gets slot 0 and
  // prints nothing.
  if (file.empty()) return 0;
  // The test sees the bare name out of the scene file, before drive and folder are put in front of
  // it.
  if (LeavesFolder(file.c_str())) {
    CConsole::print(1, "%s: the texture %s lies outside the scene's folder", what, file.c_str());
    return 0;
  }
  if (!gTextureManager) return 0;
  // The three parts are joined as they stand, without a separator, so the folder has to bring its
  // own trailing one.
  const std::string path = std::string(drive ? drive : "") + (folder ? folder : "") + file;
  const int slot = gTextureManager->Register(path.c_str(), TEXTURE_ABSPATH);
  // A negative slot from the manager becomes 0 as well, so callers can store the result in a
  // material without testing it.
  return slot < 0 ? 0 : slot;
}

// A whole scene's texture as the characters' folder keeps it: the first ".pic", or else the
// first ".jpg", and all after it become ".tga".
std::string CharacterTextureName(const std::string& name) {
  // The search is case-sensitive and takes the first match anywhere in the name. "face.pic"
  // becomes "face.tga", and "a.jpg.pic" becomes "a.jpg.tga", because ".jpg" is looked for only
  // when there is no ".pic". A name with neither comes back unchanged.
  size_t at = name.find(".pic");
  if (at == std::string::npos) at = name.find(".jpg");
  return at == std::string::npos ? name : name.substr(0, at) + ".tga";
}

// AppendModel needs just the sign of the result: a matrix that mirrors has a negative determinant.
// The diagonal -1, 1, 1, 1, for example, gives -1.
float Determinant4(const Matrix& matrix) {
  const float* m = matrix.m;
  // Expansion along the first column (elements 0 to 3, column-major).
  const float a = m[5] * (m[10] * m[15] - m[14] * m[11]) -
                  m[9] * (m[6] * m[15] - m[14] * m[7]) + m[13] * (m[6] * m[11] - m[10] * m[7]);
  const float b = m[1] * (m[10] * m[15] - m[14] * m[11]) -
                  m[9] * (m[2] * m[15] - m[14] * m[3]) + m[13] * (m[2] * m[11] - m[10] * m[3]);
  const float c = m[1] * (m[6] * m[15] - m[14] * m[7]) - m[5] * (m[2] * m[15] - m[14] * m[3]) +
                  m[13] * (m[2] * m[7] - m[6] * m[3]);
  const float d = m[1] * (m[6] * m[11] - m[10] * m[7]) - m[5] * (m[2] * m[11] - m[10] * m[3]) +
                  m[9] * (m[2] * m[7] - m[6] * m[3]);
  // The minors a, b, c and d belong to elements 0, 4, 8 and 12, and their signs alternate.
  // Swapping two of them would flip the sign that AppendModel relies on.
  return m[0] * a - m[4] * b + m[8] * c - m[12] * d;
}

// Decides whether AppendModel may put two materials' triangles into one range. The obstacle value
// comes in separately because the caller may have forced it to 0, while `a` is a merged material
// that already holds its final value. Names are not compared, so materials that differ by name
// alone become one under the first one's name.
bool SameDrawing(const CMeshMaterial& a, const CMeshMaterial& b, int32_t obstacle) {
  return a.textureSlot == b.textureSlot && a.textureType == b.textureType &&
         a.fullbright == b.fullbright && a.twoSided == b.twoSided && a.obstacle == obstacle &&
         a.alphaTest == b.alphaTest && a.forcedSortMode == b.forcedSortMode &&
         a.shaderKind == b.shaderKind && a.hasStages == b.hasStages && a.enabled == b.enabled &&
         EqualsNoCase(a.shaderName, b.shaderName);
}

// What every scene object gets once its records and materials are in: bounds, edges and the
// shader mask.
void FinishSceneObject(CMeshModel& model) {
  // An empty vector's data() may return any pointer, so the empty case is passed as an explicit
  // null.
  model.ComputeBounds(model.vectors.empty() ? nullptr : model.vectors.data(), model.bounds);
  model.animatedBounds = model.bounds;
  // Edges come from the triangles and the mask from the materials, so both must be complete when
  // this function is called.
  model.BuildEdges();
  model.UpdateShaderKindMask();
}

// One material over all triangles, texture slot 0.
void AppendWholeMaterial(CMeshModel& model) {
  // The end is read from the model at the time of the call, so the triangles must be in already:
  // with 12 triangles the material covers 0 to 11.
  auto* material = new CMeshMaterial();
  material->triangleEnd = model.TriangleCount();
  model.AppendMaterial(material);
}

// A null part counts as empty. The result is also the key of the scene cache, which compares it
// exactly, so two spellings of one path count as two scenes.
std::string ScenePath(const char* drive, const char* folder, const char* baseName) {
  return std::string(drive ? drive : "") + (folder ? folder : "") + (baseName ? baseName : "");
}

// The object's name: the extension without its dot.
std::string ObjectName(const char* extension) {
  // ".head" gives "head". A null extension, or one that does not begin with a dot, gives an empty
  // name, which the mesh lookup then has to answer.
  return extension && *extension == '.' ? extension + 1 : "";
}

// The scene of the path out of the one-scene cache, read into it when the cache holds another
// (or into `own` without a cache); null, with a kind-1 line, when the file cannot be read.
template <class Scene>
Scene* CachedScene(const std::string& path, std::unique_ptr<Scene>& own, const char* reader,
                   std::string sSceneCache::*cachedName,
                   std::unique_ptr<Scene> sSceneCache::*cachedScene) {
  // Both the function pointer and the cache it returns may be null; either way the scene goes into
  // `own`.
  sSceneCache* cache = gCurrentSceneCache ? gCurrentSceneCache() : nullptr;
  // The name alone is not enough for a hit: the scene pointer must be set too, or the caller would
  // get null without a message.
  if (cache && cache->*cachedName == path && cache->*cachedScene)
    return (cache->*cachedScene).get();
  // The scene is loaded into a local object first, so a file that fails to load leaves the cached
  // scene and its name as they were.
  auto loaded = std::make_unique<Scene>();
  if (!loaded->Load(path.c_str())) {
    CConsole::print(1, "%s reader: cannot load %s", reader, path.c_str());
    return nullptr;
  }
  if (!cache) {
    // Without a cache the caller's `own` keeps the scene alive, and the returned pointer is good
    // just as long as that variable.
    own = std::move(loaded);
    return own.get();
  }
  cache->*cachedName = path;
  // This destroys the scene held before, so no pointer into an earlier scene may be kept across a
  // call with another path.
  cache->*cachedScene = std::move(loaded);
  return (cache->*cachedScene).get();
}

}  // namespace

// Lets the scene build the vertices, triangles, nodes and materials, then derives the rest from
// them. The model is cleared first, so a scene that cannot be read leaves it empty and not as it
// was.
bool CMeshModel::ReadXsiText(CTextReader& reader) {
  Clear();
  CXsiScene scene;
  if (!scene.ReadScene(reader)) return false;
  scene.BuildVertices(vertices);
  scene.BuildTriangles(triangles);
  scene.BuildHierarchy(nodes);
  name = scene.name;
  CMeshMaterial* first = nullptr;
  scene.BuildMaterials(first);
  while (first) {
    CMeshMaterial* material = first;
    // The list is taken apart as it is walked: `first` must step on before `next` is cut, or the
    // rest of the list would be lost.
    first = material->next;
    material->next = nullptr;
    AppendMaterial(material);
  }
  positionsInFileUnits = true;
  ComputeBounds(nullptr, bounds);
  animatedBounds = bounds;
  groupedTriangles = triangles;
  for (CMeshMaterial* m = materials; m; m = m->next) {
    // The name is changed even when there is no texture manager. WriteXbn stores this changed
    // name, and ReadXbn registers it as it stands, without another conversion.
    m->name = CharacterTextureName(m->name);
    if (gTextureManager) {
      m->textureSlot = gTextureManager->Register(m->name.c_str(), TEXTURE_CHARACTER);
      gTextureManager->ReportSourceFile(m->textureSlot);
    }
    // Type 1 goes with the TEXTURE_CHARACTER category used above; TransferMeshbin picks the
    // category by this value when it reads a model back.
    m->textureType = 1;
  }
  // The closing steps run in the same order as in ReadXbn, so a model read from text and one read
  // from its cache go through the same preparation.
  ResolveNamedNodes();
  kind = MESH_XSI_MODEL;
  BuildSkinTables();
  FixWeights();
  return true;
}

// The scene comes from drive, folder and base name, and the extension picks the object in it. When
// the scene or the object is missing the model stays untouched, because it is cleared in
// BuildFromXsiMesh and not before.
void CMeshModel::LoadXsiSubObject(const char* drive, const char* folder, const char* baseName,
                                  const char* extension) {
  // Without a cache this holds the scene that `mesh` points into, so it has to live until
  // BuildFromXsiMesh has returned.
  std::unique_ptr<CXsiScene> own;
  CXsiScene* scene =
      CachedScene(ScenePath(drive, folder, baseName), own, "xsi", &sSceneCache::xsiName,
                  &sSceneCache::xsi);
  if (!scene) return;
  const std::string object = ObjectName(extension);
  const CXsiMesh* mesh = scene->FindMesh(object.c_str());
  if (!mesh) {
    CConsole::print(1, "mesh %s not found", object.c_str());
    return;
  }
  BuildFromXsiMesh(*mesh, *scene, drive, folder);
}

void CMeshModel::BuildFromXsiMesh(const CXsiMesh& mesh, const CXsiScene& scene, const char* drive,
                                  const char* folder) {
  Clear();
  kind = MESH_XSI_IMPORT;
  vertices = mesh.vertices;
  triangles = mesh.triangles;
  // One vector a vertex, at the same index, with the fourth component taken from the mesh as well.
  vectors.resize(vertices.size());
  for (size_t i = 0; i < vertices.size(); ++i) {
    const float* p = vertices[i].position;
    vectors[i] = Vector(p[0], p[1], p[2], p[3]);
  }
  // A second copy of the unmoved positions; it is this one that TransferMeshbin stores.
  restVectors = vectors;
  if (mesh.lists.empty()) {
    AppendWholeMaterial(*this);
  } else {
    // A running total over the lists: 10 and then 4 triangles give the ends 10 and 14. The
    // triangles were copied in one piece, so the ranges fit when they lie in the order that
    // listOrder names.
    int32_t end = 0;
    for (int32_t order : mesh.listOrder) {
      // An entry that points at no list adds neither a material nor triangles to the total.
      if (order < 0 || size_t(order) >= mesh.lists.size()) continue;
      const CXsiPrimitiveList& list = *mesh.lists[size_t(order)];
      auto* material = new CMeshMaterial();
      end += list.TriangleCount();
      material->triangleEnd = end;
      const CXsiLibraryMaterial* library = scene.FindLibraryMaterial(list.materialName);
      if (!library) {
        // The scene names a material its library lacks: the triangles still draw, untextured.
        CConsole::print(2, "xsi reader: mesh %s: material %s is not in the library",
                        mesh.name.c_str(), list.materialName.c_str());
      } else {
        material->textureSlot = RegisterSceneTexture(library->textureFileName, drive, folder,
                                                     "xsi reader");
      }
      AppendMaterial(material);
    }
  }
  FinishSceneObject(*this);
}

// Works as LoadXsiSubObject does but through the cache's other name and scene pair, so one scene
// of either format can be held at the same time. The model again stays untouched when the scene or
// the object is missing.
void CMeshModel::LoadXsSubObject(const char* drive, const char* folder, const char* baseName,
                                 const char* extension) {
  std::unique_ptr<CXsFile> own;
  CXsFile* file =
      CachedScene(ScenePath(drive, folder, baseName), own, "xs", &sSceneCache::xsName,
                  &sSceneCache::xs);
  if (!file) return;
  const std::string object = ObjectName(extension);
  const CXsMeshRecord* mesh = file->FindMesh(object.c_str());
  if (!mesh) {
    CConsole::print(1, "mesh %s not found", object.c_str());
    return;
  }
  BuildFromXsMesh(*mesh, drive, folder);
}

void CMeshModel::BuildFromXsMesh(const CXsMeshRecord& mesh, const char* drive,
                                 const char* folder) {
  Clear();
  kind = MESH_XS_OBJECT;
  // The reader keeps every array at its count; a record built elsewhere is taken only as far as
  // its arrays reach.
  const size_t count = std::min({size_t(std::max(mesh.vertexCount, 0)), mesh.positions.size() / 3,
                                 mesh.normals.size() / 3});
  // Coordinates are used when the record names textures and has two floats for each vertex. With
  // fewer the object loads without them, so the copy in the loop below cannot read past the array.
  const bool textured = !mesh.materialTextures.empty() && mesh.coordinates.size() >= count * 2;
  const bool lightmapped =
      !mesh.lightmapName.empty() && mesh.lightmapCoordinates.size() >= count * 2;
  // The count is the least of three: a vertexCount of 10 with 27 position floats and 30 normal
  // floats gives 9, so index i * 3 + 2 stays inside both arrays.
  vectors.resize(count);
  vertices.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const float* p = &mesh.positions[i * 3];
    vectors[i] = Vector(p[0], p[1], p[2], 1.0f);
    sMeshVertex& v = vertices[i];
    std::memcpy(v.position, p, 3 * sizeof(float));
    v.position[3] = 1.0f;
    std::memcpy(v.normal, &mesh.normals[i * 3], 3 * sizeof(float));
    if (textured) std::memcpy(v.uv, &mesh.coordinates[i * 2], 2 * sizeof(float));
    if (lightmapped) std::memcpy(v.lightmapUV, &mesh.lightmapCoordinates[i * 2], 2 * sizeof(float));
  }
  restVectors = vectors;
  // The condition leaves out an incomplete triple at the end: 7 indices give two triangles, and
  // the seventh is ignored. A triangle with any corner outside the vertices taken above is dropped
  // whole.
  for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
    bool inside = true;
    for (size_t c = 0; c < 3; ++c)
      inside = inside && mesh.triangles[t + c] >= 0 && size_t(mesh.triangles[t + c]) < count;
    // The end is formed as pointer plus 3, because indexing element t + 3 would reach past the
    // array for the last triangle.
    if (inside) triangles.insert(triangles.end(), &mesh.triangles[t], &mesh.triangles[t] + 3);
  }
  if (lightmapped) {
    // A refused light map costs the model just its name; the object is still built, with the
    // coordinates copied above.
    if (!LeavesFolder(mesh.lightmapName.c_str())) {
      lightmapName = std::string(drive ? drive : "") + (folder ? folder : "") + mesh.lightmapName;
      if (lightmapName.size() > kMaxLightmapPath) lightmapName.resize(kMaxLightmapPath);
    } else {
      CConsole::print(1, "xs reader: the light map %s lies outside the scene's folder",
                      mesh.lightmapName.c_str());
    }
  }
  if (mesh.materialTextures.empty()) {
    AppendWholeMaterial(*this);
  } else {
    int32_t end = 0;
    for (size_t m = 0; m < mesh.materialTextures.size(); ++m) {
      auto* material = new CMeshMaterial();
      // A texture without a matching count adds 0, which makes an empty range and keeps the ends
      // ascending.
      end += m < mesh.materialTriangleCounts.size() ? mesh.materialTriangleCounts[m] : 0;
      // The sum is capped at the triangles present: counts of 10 and 10 over 18 triangles give the
      // ends 10 and 18.
      material->triangleEnd = std::min(end, TriangleCount());
      material->textureSlot =
          RegisterSceneTexture(mesh.materialTextures[m], drive, folder, "xs reader");
      AppendMaterial(material);
    }
  }
  FinishSceneObject(*this);
}

// Appends the placed models, joins near vertices of the welded ones, drops unused vertices and
// renumbers the triangles. Models not marked as welded go in first, so their vertices stay in
// place and the others are welded onto them.
void CMeshModel::BuildOptimized(const std::string& mergedName,
                                const std::vector<sPlacedModel>& models, int skipDisabled) {
  Clear();
  mergeMap.clear();
  kind = MESH_OBJECT_LIST;
  name = mergedName;

  // Both lists point into `models`, which the caller must keep unchanged during the call. Entries
  // without a model are passed over.
  std::vector<const sPlacedModel*> plain, welded;
  for (const sPlacedModel& placed : models)
    if (placed.model) (placed.welded ? welded : plain).push_back(&placed);

  // Where each vertex ends: itself, or the first earlier vertex it was welded to.
  std::vector<int32_t> target;
  std::vector<bool> isWelded;
  for (const sPlacedModel* placed : plain) {
    AppendModel(placed->matrix, *placed->model, !placed->obstacle, skipDisabled != 0);
    // Vertices of plain models are their own target. The loop also keeps `target` as long as
    // `vertices`, and the welding below uses its size to find the first new vertex.
    while (target.size() < vertices.size()) {
      target.push_back(int32_t(target.size()));
      isWelded.push_back(false);
    }
  }
  for (const sPlacedModel* placed : welded) {
    AppendModel(placed->matrix, *placed->model, !placed->obstacle, skipDisabled != 0);
    for (size_t v = target.size(); v < vertices.size(); ++v) {
      const float* p = vertices[v].position;
      int32_t to = int32_t(v);
      bool weld = false;
      // Compares with all earlier vertices, those of the same model included, and stops at the
      // first hit. The cost grows with the square of the vertex count.
      for (size_t e = 0; e < v; ++e) {
        const float* q = vertices[e].position;
        // Position alone decides: x values 1.000 and 1.008 weld when y and z agree, 1.000 and
        // 1.012 do not. Triangles that used the later vertex then take the normal and coordinates
        // of the earlier one.
        if (std::fabs(p[0] - q[0]) < kWeldDistance && std::fabs(p[1] - q[1]) < kWeldDistance &&
            std::fabs(p[2] - q[2]) < kWeldDistance) {
          // The earlier vertex may itself be welded, so its target is taken and not its index.
          // With x at 0, 0.008 and 0.016, the second goes to the first, and the third, near just
          // the second, ends at the first too. A target is thus its own target.
          to = target[e];
          weld = true;
          break;
        }
      }
      target.push_back(to);
      isWelded.push_back(weld);
    }
  }

  // The target is marked along with the corner, because a vertex may be used solely through others
  // that were welded to it.
  std::vector<bool> reached(vertices.size(), false);
  for (int32_t index : triangles) {
    reached[size_t(index)] = true;
    reached[size_t(target[size_t(index)])] = true;
  }
  int32_t dropped = 0;
  for (size_t v = 0; v < vertices.size(); ++v)
    if (isWelded[v] || !reached[v]) ++dropped;
  if (dropped > 0) {
    // With four used vertices of which 1 is welded to 0, the table is 0, -1, 1, 2.
    std::vector<int32_t> newIndex(vertices.size(), -1);
    std::vector<sMeshVertex> kept;
    kept.reserve(vertices.size() - size_t(dropped));
    for (size_t v = 0; v < vertices.size(); ++v) {
      if (isWelded[v] || !reached[v]) continue;
      newIndex[v] = int32_t(kept.size());
      kept.push_back(vertices[v]);
    }
    // The index goes through `target` first and the new numbering second. A target is neither
    // welded nor unreached, so the lookup never meets a -1.
    for (int32_t& index : triangles) index = newIndex[size_t(target[size_t(index)])];
    vertices.swap(kept);
    CConsole::print(0, "[Removed vertices: %d, left: %d]", dropped, VertexCount());
  }

  // The entries point at materials of the source models, which this model does not own, so they
  // must not outlive the merge.
  mergeMap.clear();
  ComputeBounds(nullptr, bounds);
  animatedBounds = bounds;
  // The copy, the edges and the mask are made after the renumbering; taken earlier they would
  // refer to vertices that have moved or gone.
  groupedTriangles = triangles;
  BuildEdges();
  UpdateShaderKindMask();
  BuildUVMap();
  // The layout just made is the one the merged object's lightmap is computed for; the model's
  // text and cache keep it, and with it the vertices' own positions, which hold the geometry.
  hasLightmapUVs = true;
  Animate(nullptr, nullptr, nullptr);
}

// Adds one placed model to the merge: its vertices go to the end, transformed, and its triangles
// go into the range of a merged material that draws alike. The vertices of skipped materials are
// appended too, and BuildOptimized drops them later as unreached. The state between calls is
// mergeMap, which must be empty before the first.
void CMeshModel::AppendModel(const Matrix& matrix, const CMeshModel& source, bool notObstacle,
                             bool skipDisabled) {
  const bool mirrored = Determinant4(matrix) < 0;
  // Taken before any vertex is added: with 100 vertices present, the source's corner 5 becomes
  // 105.
  const int32_t base = VertexCount();
  const float* m = matrix.m;
  vertices.reserve(vertices.size() + source.vertices.size());
  // The loop variable is a copy, so the source stays as it is and the fields not transformed here
  // carry over.
  for (sMeshVertex vertex : source.vertices) {
    // The old values are saved first, because the loops below overwrite the components they still
    // need to read.
    const float p[4] = {vertex.position[0], vertex.position[1], vertex.position[2],
                        vertex.position[3]};
    const float n[3] = {vertex.normal[0], vertex.normal[1], vertex.normal[2]};
    // Column-major product; elements 12 to 14 are the translation and count through p[3], so a
    // vertex with 1 there is moved.
    for (int r = 0; r < 4; ++r)
      vertex.position[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r] * p[3];
    // The normal takes the 3 by 3 part alone, since a direction must not be shifted by the
    // translation.
    for (int r = 0; r < 3; ++r) vertex.normal[r] = m[r] * n[0] + m[4 + r] * n[1] + m[8 + r] * n[2];
    vertices.push_back(vertex);
  }

  const int32_t sourceTriangles = source.TriangleCount();
  int32_t start = 0;
  for (CMeshMaterial* material = source.materials; material; material = material->next) {
    // The end is held between the previous end and the triangle count: ends of 10, 8 and 30 over
    // 20 triangles give the ranges 0 to 10, an empty one, and 10 to 20.
    const int32_t end = std::max(start, std::min(material->triangleEnd, sourceTriangles));
    const int32_t first = start;
    // The start moves on before the disabled test; otherwise the triangles of a skipped material
    // would fall to the next one.
    start = end;
    if (skipDisabled && !material->enabled) continue;
    const int32_t obstacle = notObstacle ? 0 : material->obstacle;
    std::vector<int32_t> appended;
    appended.reserve(size_t(end - first) * 3);
    for (int32_t t = first; t < end; ++t) {
      int32_t corners[3];
      for (int c = 0; c < 3; ++c) corners[c] = source.triangles[size_t(t) * 3 + size_t(c)] + base;
      // A mirroring matrix turns the winding round; swapping the outer corners, 1 2 3 into 3 2 1,
      // turns it back so the same side faces front.
      if (mirrored) std::swap(corners[0], corners[2]);
      appended.insert(appended.end(), corners, corners + 3);
    }
    const int32_t count = end - first;

    // Stops at the first entry made from this very material or drawing the same; reaching the end
    // means a new merged material is needed.
    size_t match = 0;
    while (match < mergeMap.size() &&
           mergeMap[match].source != material &&
           !SameDrawing(*mergeMap[match].merged, *material, obstacle))
      ++match;
    if (match == mergeMap.size()) {
      // Copied field by field, because the list link and triangle end of the source belong to its
      // own model.
      auto* merged = new CMeshMaterial(material->name.c_str());
      merged->shaderName = material->shaderName;
      merged->textureSlot = material->textureSlot;
      merged->textureType = material->textureType;
      merged->fullbright = material->fullbright;
      merged->twoSided = material->twoSided;
      merged->obstacle = obstacle;
      merged->alphaTest = material->alphaTest;
      merged->hasStages = material->hasStages;
      merged->enabled = material->enabled;
      merged->shaderKind = material->shaderKind;
      merged->forcedSortMode = material->forcedSortMode;
      std::memcpy(merged->fullbrightColor, material->fullbrightColor,
                  sizeof merged->fullbrightColor);
      for (int s = 0; s < 3; ++s) merged->stages[s] = material->stages[s];
      // Read before the insertion, so it is the index of the first triangle in the new range.
      const int32_t at = TriangleCount();
      triangles.insert(triangles.end(), appended.begin(), appended.end());
      merged->triangleEnd = TriangleCount();
      AppendMaterial(merged);
      mergeMap.push_back({material, merged, at});
    } else {
      // The triangles go to the front of the matched material's range; everything behind it
      // moves up.
      const sMergeEntry entry = mergeMap[match];
      triangles.insert(triangles.begin() + std::ptrdiff_t(entry.firstTriangle) * 3,
                       appended.begin(), appended.end());
      // With A at 0 to 10 and B at 10 to 14, three more triangles for A go in at 0: A then ends at
      // 13 and B at 17, and the loop below moves B's first triangle to 13. A's own first triangle
      // stays, as the insertion is at its front.
      bool behind = false;
      for (CMeshMaterial* merged = materials; merged; merged = merged->next) {
        behind = behind || merged == entry.merged;
        if (behind) merged->triangleEnd += count;
      }
      for (size_t later = match + 1; later < mergeMap.size(); ++later)
        mergeMap[later].firstTriangle += count;
    }
  }
}

// An unknown node name returns false and changes nothing. The node keeps the pointer `slot`
// itself, so the matrix must live as long as the node refers to it. The flag is stored inverted: 0
// turns blendEnabled on, any other value turns it off.
bool CMeshModel::MarkMountNode(const char* nodeName, Matrix* slot, int flag) {
  const int found = FindNode(nodeName);
  if (found < 0) return false;
  sHierarchyNode& node = nodes[size_t(found)];
  node.kind = sHierarchyNode::KIND_TRACKED_BONE;
  node.attachedMatrix = slot;
  node.blendEnabled = flag == 0 ? 1 : 0;
  return true;
}
