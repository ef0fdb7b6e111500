// The object manager's smaller services: the animated target marker, the scene statistics and
// the class-word cross reference, the keyed text list, named positions in chunk files and the
// folder deletion.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/ChunkFile.h"
#include "core/Console.h"
#include "core/FileUtilities.h"
#include "core/GlobalTimer.h"
#include "mesh/MeshModel.h"
#include "properties/GlobalFeel.h"
#include "properties/RenderingFeel.h"
#include "render/CameraController.h"
#include "terrain/Terrain.h"
#include "world/templates/BaseTemplate.h"
#include "world/manager/CharacterHooks.h"
#include "world/templates/KeyedTextList.h"
#include "world/objects/NamedPosition.h"
#include "world/manager/ObjectManager.h"
#include "world/scene/SceneIterator.h"
#include "world/templates/TemplateManager.h"

namespace {

constexpr int kTerrainTrianglesPerBlock = 512;
constexpr size_t kClassTextLength = 119;

// A mesh gives its centre by its markers; for other objects the centre of the bounding box is
// carried through the render matrix.
CVector3 AimPoint(CBaseObject& object) {
  if (auto* mesh = dynamic_cast<CMeshObject*>(&object)) return mesh->GetCenterUsingMarkers();
  CBoundingBox box;
  object.GetMyBoundingBox(box);
  return CVector3(object.renderMatrix * Vector(box.GetCenter()));
}

// The text cut to the bound, with one error line naming what was cut.
std::string Bounded(const char* text, size_t bound, const char* what) {
  const size_t length = std::strlen(text);
  if (length <= bound) return std::string(text, length);
  CConsole::print(2, "%s of %zu characters cut to %zu", what, length, bound);
  return std::string(text, bound);
}

// Splits at spaces and semicolons and drops one leading sign from each word: "-tree; +rock" files
// the label under "tree" and "rock". The empty piece between ";" and the space is skipped, and an
// empty text or "*" adds nothing.
void AddClassWords(sKeyedTextList& list, const std::string& classText, const char* label) {
  if (classText.empty() || classText == "*") return;
  const std::string text = Bounded(classText.c_str(), kClassTextLength, "Class text");
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of(" ;", start);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(start, end - start);
    if (!word.empty() && (word[0] == '-' || word[0] == '+')) word.erase(0, 1);
    if (!word.empty()) AppendKeyedText(list, word.c_str(), label);
    start = end + 1;
  }
}

}  // namespace

void CObjectManager::UpdateTargetMarker() {
  const CBaseObject* player = PlayerCharacters.first;
  if (!player) return;
  Targetter.validTarget = 1;
  CBaseObject* candidate = SelectedObject;
  // Without the isMarkable hook no object counts as markable. validTarget drops to 0 only for a
  // refused selection; with nothing selected it stays 1.
  if (candidate && !(gCharacterHooks.isMarkable && gCharacterHooks.isMarkable(*player, *candidate))) {
    candidate = nullptr;
    Targetter.validTarget = 0;
  }

  const int64_t now = gGlobalTimer.GetTime().Value;
  const float moveTime = gGlobalFeel ? gGlobalFeel->Autotargetter_move_time : 0.2f;
  const int64_t moveTicks = int64_t(double(moveTime) * CGlobalTimer::GetFrequency());
  if (candidate != MarkedObject) {
    // Passing from one object to another moves the marker; appearing or leaving does not.
    MarkerMoveStart = candidate && MarkedObject ? now : now - moveTicks;
    MarkerStart = MarkerPosition;
    MarkedObject = candidate;
  }
  // m is the share of the move that is done. It stays 1 for a move time of zero, which also avoids
  // the division.
  float m = 1;
  if (moveTicks > 0) m = std::min(1.0f, float(double(now - MarkerMoveStart) / double(moveTicks)));
  if (MarkedObject) {
    const CVector3 aim = AimPoint(*MarkedObject);
    // During the move the marker lies between its start and the current aim point: at m = 0.5,
    // halfway. Afterwards it closes 60 percent of the gap on each call, so 10 units become 4, then
    // 1.6. The aim point is taken anew each time, so a moving object is followed.
    MarkerPosition = m < 1 ? MarkerStart * (1 - m) + aim * m : MarkerPosition * 0.4f + aim * 0.6f;
  }
  CVector2 screen(Targetter.PosX, Targetter.PosY);
  // When the projection fails, the marker keeps its last screen position.
  if (ProjectToScreen(Vector(MarkerPosition), screen)) {
    Targetter.PosX = screen.x;
    Targetter.PosY = screen.y;
  }
}

void CObjectManager::ReportStatistics() {
  const float threshold = gRenderingFeel ? gRenderingFeel->Lightmapped_objects_threshold : 1;
  int lights = 0, dynamicLights = 0, lightmapped = 0, vertexLit = 0;
  int64_t texels = 0, objectTriangles = 0, terrainTriangles = 0;
  CSceneIterator walk(this, GS_ALLNODES);
  while (CBaseObject* o = walk.Next()) {
    if (o->kind & OBJ_LIGHT) {
      ++lights;
      if (auto* light = dynamic_cast<CLightObject*>(o); light && light->Dynamic_light)
        ++dynamicLights;
    }
    // Lights are counted above this test, so an object with both kind bits enters both counts.
    if (!(o->kind & OBJ_MESH)) continue;
    const CMeshModel* model = static_cast<CMeshObject*>(o)->GetCurrentMesh();
    // A mesh object without a current model falls into the vertex-lit count and adds no triangles.
    if (model && model->lightmapDistance > threshold) {
      ++lightmapped;
      // Lightmaps are square: a size of 256 adds 65536 texels, reported below at 4 bytes each as
      // 0.250MB. The cast comes first so that the product is formed in 64 bits.
      texels += int64_t(model->lightmapSize) * model->lightmapSize;
    } else {
      ++vertexLit;
    }
    if (model) objectTriangles += model->TriangleCount();
  }
  for (int x = 0; Terrain && x < CTerrain::kGridSize; ++x)
    for (int z = 0; z < CTerrain::kGridSize; ++z)
      if (Terrain->GetBlock(x, z)) terrainTriangles += kTerrainTrianglesPerBlock;

  CConsole::print(0, "Object Manager Statistics");
  CConsole::print(0, "%d lightmapped object(s)", lightmapped);
  CConsole::print(0, "%lld texels (%.3fMB)", static_cast<long long>(texels),
                  double(texels) * 4 / (1024.0 * 1024.0));
  CConsole::print(0, "%d vertex-lighted object(s)", vertexLit);
  CConsole::print(0, "%lld object triangles(s)", static_cast<long long>(objectTriangles));
  CConsole::print(0, "%lld terrain triangles(s)", static_cast<long long>(terrainTriangles));
  CConsole::print(0, "%d lights", lights);
  CConsole::print(0, "%d dynamic lights", dynamicLights);
}

// Files each class word with the places that use it: "T:" marks a template, "O:" an object in the
// tree. Templates with no uses are left out.
void CObjectManager::ReportClassWords(sKeyedTextList& list) {
  if (gTemplateManager) {
    int cursor = 0;
    while (CBaseTemplate* t = gTemplateManager->NextLoadedTemplate(&cursor)) {
      if (t->UseCount <= 0) continue;
      const std::string label = "T:" + t->GetTemplateName();
      AddClassWords(list, t->Object_class, label.c_str());
    }
  }
  CSceneIterator walk(this, GS_ALLNODES);
  while (CBaseObject* o = walk.Next()) {
    const std::string label = std::string("O:") + o->Name;
    AddClassWords(list, o->CurrentClass, label.c_str());
  }
}

// Keeps one entry for each key and joins later texts to it: "T:Oak" and then "O:Oak1" under one
// key give "T:Oak; O:Oak1". A null key or text adds nothing.
void AppendKeyedText(sKeyedTextList& list, const char* key, const char* text) {
  if (!key || !text) return;
  constexpr size_t kBound = sKeyedTextList::kMaxLength;
  // The key is cut before the search, so overlong keys that agree up to the bound share an entry.
  const std::string boundedKey = Bounded(key, kBound, "Class-word key");
  for (sKeyedTextEntry& entry : list.entries) {
    if (entry.key != boundedKey) continue;
    // The sizes are unsigned, so a full entry must give 0 here and not a wrapped difference.
    const size_t room = entry.texts.size() < kBound ? kBound - entry.texts.size() : 0;
    const std::string joined = "; " + std::string(text);
    if (joined.size() > room)
      CConsole::print(2, "Texts of class word '%.60s' cut to %zu characters", entry.key.c_str(),
                      kBound);
    entry.texts.append(joined, 0, std::min(room, joined.size()));
    return;
  }
  // Grows as the list always has: to at least count + max(count / 2, 2) + 1 entries.
  const size_t count = list.entries.size();
  // By this rule an empty list reserves 3 entries, and a full one of 10 reserves 16.
  if (count == list.entries.capacity())
    list.entries.reserve(count + std::max<size_t>(count / 2, 2) + 1);
  list.entries.push_back({boundedKey, Bounded(text, kBound, "Class-word text")});
}

// An unused position takes up only its flag in the file; reading one leaves the name and
// coordinates as they were.
void SaveLoadNamedPosition(CChunkFile& file, sNamedPosition& position) {
  file.Item("used", &position.used, 1);
  if (!position.used) return;
  file.ItemString("name", position.name);
  // A name read from the file may fill the whole buffer, so the last byte is forced to end it.
  position.name[sNamedPosition::kNameSize - 1] = '\0';
  file.ItemFloat("posx", &position.x).ItemFloat("posy", &position.y).ItemFloat("posz", &position.z);
}

// A null path gives -1 without touching the disk.
int CObjectManager::DeleteFolderTree(const char* path) { return path ? DeleteTree(path) : -1; }
