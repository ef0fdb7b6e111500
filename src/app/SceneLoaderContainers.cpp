// Container files: a piece of a scene (selected objects with their location matrices, selected
// terrain blocks) carried out of one scene and into another. They live in the user folder.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "app/Game.h"
#include "app/SceneLoader.h"
#include "core/Console.h"
#include "core/FileSystem.h"
#include "core/FileUtilities.h"
#include "core/TextReader.h"
#include "platform/Platform.h"
#include "properties/EditFeel.h"
#include "properties/PropertySchema.h"
#include "terrain/Terrain.h"
#include "world/templates/BaseTemplate.h"
#include "world/math/MathTypes.h"
#include "world/manager/ObjectManager.h"
#include "world/scene/Scene.h"
#include "world/scene/SceneIterator.h"

namespace {

// Block indexes run from 0 to kGrid - 1 on both axes, and each index pair read from a container is
// tested against this range before it touches a slot.
constexpr int kGrid = CTerrain::kGridSize;
constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;

// A container's name stays inside the user folder; empty for one that would leave it.
std::string ContainerPath(const char* path) {
  // Both callers take the empty answer as "no file": the export writes nothing and the load
  // returns false.
  if (!IsNameKeptInsideFolder(path)) {
    CConsole::print(1, "Container file \"%s\" is not a name inside the user folder", path ? path : "");
    return "";
  }
  return Sys_ResolvePath(Sys_GetUserFolder() + path);
}

// The first selected block slot, the second index outer; with `existing`, only a slot that holds
// a block counts.
bool FirstSelectedBlock(const CTerrain* terrain, bool existing, int* i, int* j) {
  if (!terrain) return false;
  // The lowest second index wins, then the lowest first: with slots (5, 2) and (1, 3) marked, the
  // answer is 5 and 2. The outputs stay untouched when no slot qualifies.
  for (int b = 0; b < kGrid; ++b)
    for (int a = 0; a < kGrid; ++a)
      if (terrain->GetBlockSlot(a, b)->Mark && (!existing || terrain->GetBlock(a, b))) {
        *i = a;
        *j = b;
        return true;
      }
  return false;
}

bool IsInGrid(int i, int j) { return i >= 0 && i < kGrid && j >= 0 && j < kGrid; }

// Rounding can push a sine or cosine slightly past 1, where asin would give NaN.
float Clamp1(double v) { return float(v < -1 ? -1 : v > 1 ? 1 : v); }
// A quotient whose divisor is 0 (a flat scale) counts as 0, never as infinity or NaN.
double Ratio(double a, double b) { return b != 0 ? a / b : 0.0; }

// Each call needs a matching EndConsole, which pops the state, ends the progress and withdraws the
// automatic showing. With a null progress title the caller starts the progress itself, because
// EndConsole ends it in either case.
void BeginConsole(const char* state, const char* progress, const char* path) {
  if (gConsole) {
    gConsole->AutoShow(true);
    if (progress) gConsole->BeginProgress(progress);
  }
  CConsole::print("%s", "");
  if (gConsole) gConsole->PushStateString(state);
  CConsole::print("Opening container file %s", path);
}

void EndConsole() {
  if (!gConsole) return;
  gConsole->PopStateString();
  gConsole->EndProgress();
  gConsole->AutoShow(false);
}

}  // namespace

// The first three rows of the matrix are the object's axes, each multiplied by its scale. So row
// lengths give the scale, and dividing a row by its scale leaves the pure rotation from which the
// angles are taken.
void LocationMatrixToTransform(const float m[16], Vector& position, Vector& scale,
                               Vector& rotation) {
  position = Vector(m[12], m[13], m[14], m[15]);
  scale.x = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
  scale.y = std::sqrt(m[4] * m[4] + m[5] * m[5] + m[6] * m[6]);
  scale.z = std::sqrt(m[8] * m[8] + m[9] * m[9] + m[10] * m[10]);
  // The 4 by 4 determinant, expanded along the fourth column.
  const float determinant =
      -m[3] * Determinant3Values(m[4], m[5], m[6], m[8], m[9], m[10], m[12], m[13], m[14]) +
      m[7] * Determinant3Values(m[0], m[1], m[2], m[8], m[9], m[10], m[12], m[13], m[14]) -
      m[11] * Determinant3Values(m[0], m[1], m[2], m[4], m[5], m[6], m[12], m[13], m[14]) +
      m[15] * Determinant3Values(m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]);
  // Row lengths are never negative, so a mirroring shows only in the determinant's sign. Putting
  // it into z makes the divisions by scale.z below undo the mirroring, which leaves a proper
  // rotation for the angles.
  if (determinant < 0) scale.z = -scale.z;

  const double a = Clamp1(Ratio(m[2], scale.x));
  // The asin keeps ry within -90 to 90 degrees, so its cosine c is never negative and the signs of
  // the quotients below belong to rx and rz alone.
  double ry = std::asin(-a) * kDegreesPerRadian;
  const double c = std::sqrt(1 - a * a);
  double rx, rz;
  // At ry of 90 or -90 degrees the cosine is 0 and cannot be divided by. The x and z turns then
  // act about the same axis, so rz is fixed at 0 and rx carries the whole turn.
  if (std::fabs(c) < 1e-6) {
    rz = 0;
    rx = std::asin(Clamp1(Ratio(m[4], scale.y))) * kDegreesPerRadian;
    if (Ratio(m[5], scale.y) < 0) rx = 180 - rx;
  } else {
    const double p = Clamp1(Ratio(m[6], scale.y) / c);
    const double q = Clamp1(Ratio(m[10], scale.z) / c);
    const double r = Clamp1(Ratio(m[0], scale.x) / c);
    const double s = Clamp1(Ratio(m[1], scale.x) / c);
    rx = std::asin(p) * kDegreesPerRadian;
    // asin alone covers only half a circle, and a negative cosine tells the other half. For a true
    // 120 degrees the sine 0.866 gives 60, the cosine is -0.5, and 180 - 60 restores 120. The same
    // holds for rz below.
    if (q < 0) rx = 180 - rx;
    rz = std::asin(s) * kDegreesPerRadian;
    if (r < 0) rz = 180 - rz;
  }
  double angles[3] = {rx, ry, rz};
  // With ry at 0, turning all three angles by 180 degrees describes the same rotation: (0, 0, 90)
  // becomes (180, 180, 270). An unrotated object takes the other branch and keeps (0, 0, 0). Both
  // branches bring negative angles into the range from 0 up, so -30 becomes 330 in the second.
  if (std::fabs(ry) < 0.0001 && (std::fabs(rx) > 0.0001 || std::fabs(rz) > 0.0001)) {
    for (double& angle : angles) {
      angle += 180;
      if (angle >= 360) angle -= 360;
    }
  } else {
    for (double& angle : angles)
      if (angle < 0) angle += 360;
  }
  rotation = Vector(float(angles[0]), float(angles[1]), float(angles[2]), 1);
}

// The text is built whole in memory and written in one go at the end. The answer is true even when
// the name was refused or there is no object manager, so it says nothing about whether a file was
// written.
bool CSceneLoader::ExportContainer(const char* path) {
  const std::string file = ContainerPath(path);
  BeginConsole("SAVE SCENE", "Exporting objects", file.c_str());
  CObjectManager* manager = gObjectManager;
  if (!file.empty() && manager) {
    // The scripts file lying beside an earlier container of this name is backed up and removed,
    // and this export writes no new one.
    const std::string scripts = file + "_scripts.vs";
    if (FileExists(scripts.c_str())) {
      BackupFile(Sys_GetUserFolder().c_str(), scripts.c_str());
      Sys_RemoveFile(scripts);
    }
    // The selection is gathered first because the header states its size before the first object
    // is written.
    std::vector<CBaseObject*> selected;
    CSceneIterator walk(manager, GS_ALLSELECTED);
    while (CBaseObject* o = walk.Next()) selected.push_back(o);
    CTerrain* terrain = manager->Terrain;
    int blocks = 0;
    if (terrain)
      for (int j = 0; j < kGrid; ++j)
        for (int i = 0; i < kGrid; ++i)
          if (terrain->GetBlockSlot(i, j)->Mark && terrain->GetBlock(i, j)) ++blocks;
    int refI = 0, refJ = 0;
    // The test is the same as in the count above, so there is a reference block exactly when the
    // count is above 0.
    const bool reference = FirstSelectedBlock(terrain, true, &refI, &refJ);

    std::string text = "objcnt\n";
    char line[1200];
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The loader skips these lines as comments, but only because a blank follows each semicolon:
    // it compares whole words. tm_year counts from 1900 and tm_mon from 0.
    std::snprintf(line, sizeof line,
                  "; file %s\n; version %.1f\n; date %d-%d-%d %d:%d\n; user %.255s\n", path, 0.5,
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, Sys_GetLoginName().c_str());
    text += line;
    std::snprintf(line, sizeof line, "object-count %d\nterrain-count %d\nFormat-version %d\n",
                  int(selected.size()), blocks, 2);
    text += line;
    int written = 0;
    for (CBaseObject* o : selected) {
      // Group members get no block of their own, though object-count includes them. The loader
      // uses that count for its messages and progress alone.
      if (o->groupMember) continue;
      // A parent that is not exported cannot be named in the file, so such an object is written
      // under parent 0 and gets its location matrix. A child of a selected parent needs no matrix,
      // as it is loaded under that parent again.
      const bool parentSelected = o->belongsTo && o->belongsTo->isSelected;
      AppendObjectBlock(text, o, parentSelected ? int(o->belongsTo->id) : 0);
      if (!parentSelected) {
        text += "  Location-matrix ";
        for (float v : o->locationMatrix.m) {
          // Nine significant digits already identify a float, so 16 bring back exactly the same
          // value through strtof. The trailing blank separates the words.
          std::snprintf(line, sizeof line, "%.16g ", double(v));
          text += line;
        }
        text += "\n";
      }
      if (gConsole) gConsole->ShowProgress(++written, int(selected.size()));
    }
    if (reference) {
      // The reference indexes must come ahead of the blocks, since the loader shifts each block by
      // the distance from this slot to its target.
      std::snprintf(line, sizeof line, "terrain %d %d\n", refI, refJ);
      text += line;
      terrain->WriteTextBlocks(text);
    }
    // The writer reports nothing when the file cannot be written.
    gFileSystem.WriteAtomically(file.c_str(), text.data(), text.size());
    CConsole::print("Closing container file %s", file.c_str());
  }
  EndConsole();
  return true;
}

// One pass over the file's words drives the load. inObject tells whether the words belong to an
// object block being taken in, current is the object made for it, and refI and refJ hold the
// file's reference slot. Lines that the kind does not use are skipped.
bool CSceneLoader::LoadContainer(const char* path, int kind) {
  CObjectManager* manager = gObjectManager;
  if (!manager) return false;
  CTerrain* terrain = manager->Terrain;
  int selectedBlocks = 0;
  if (kind == 2 && terrain)
    for (int j = 0; j < kGrid; ++j)
      for (int i = 0; i < kGrid; ++i)
        if (terrain->GetBlockSlot(i, j)->Mark) ++selectedBlocks;
  // Kinds 2 and 3 lay the container's reference block on the first marked slot, whether or not it
  // holds a block. Without one they return before anything is changed and before the console state
  // is pushed.
  int targetI = 0, targetJ = 0;
  if ((kind == 2 || kind == 3) && !FirstSelectedBlock(terrain, false, &targetI, &targetJ))
    return false;

  // Emptied here so that at the end the list holds just the objects of this load, which the last
  // loop selects.
  manager->ClearTemporaryList();
  if (gEditFeel && gEditFeel->Unselect_before_adding_new_object) {
    if (CBaseObject* root = manager->GetScene()) root->Select(2 | 8);
  }
  // Taken before the first object is made, so that one fixed offset applies to all ids in the file
  // and parent links stay intact.
  const uint32_t idBase = CObjectManager::GetNextObjectID();

  const std::string file = ContainerPath(path);
  BeginConsole("LOAD SCENE", nullptr, file.c_str());
  if (gConsole) gConsole->BeginProgress("Reading");
  int objectCount = -1, terrainCount = -1, formatVersion = 1, counter = 0;
  bool inObject = false;
  bool result = false;
  int objectID = 0, refI = 0, refJ = 0;
  bool haveReference = false;
  std::string templateName;
  CBaseObject* current = nullptr;
  std::vector<int> textures;

  std::FILE* stream = file.empty() ? nullptr : OpenResolvedFile(file, "rb");
  if (stream) {
    CTextReader reader(stream);
    char word[256];
    if (reader.ReadWord(word, sizeof word) && std::strcmp(word, "objcnt") == 0) {
      bool stopped = false;
      while (!stopped && reader.ReadWord(word, sizeof word)) {
        if (std::strcmp(word, ";") == 0) {
          // A comment also closes an open object block: later lines of that block are skipped
          // until the next "object".
          inObject = false;
          SkipRestOfLine(reader);
        } else if (std::strcmp(word, "object-count") == 0) {
          ReadNumbers(reader, word, &objectCount, 1);
        } else if (std::strcmp(word, "terrain-count") == 0) {
          // For the fit check the numbers of blocks and marked slots must agree: 4 blocks against
          // 3 marked slots end the reading, and the answer is false.
          if (ReadNumbers(reader, word, &terrainCount, 1) && kind == 2 &&
              terrainCount != selectedBlocks)
            stopped = true;
        } else if (std::strcmp(word, "Format-version") == 0) {
          ReadNumbers(reader, word, &formatVersion, 1);
        } else if (std::strcmp(word, "object") == 0 && (kind == 0 || kind == 3)) {
          // A block whose object is not made leaves nothing current, so its lines change no
          // object made before it.
          current = nullptr;
          inObject = ReadNumbers(reader, word, &objectID, 1) && objectID >= 0;
        } else if (inObject && std::strcmp(word, "based-on-template") == 0) {
          if (reader.ReadWord(word, sizeof word)) templateName = word;
        } else if (inObject && std::strcmp(word, "parent") == 0) {
          // The object is made on this line, when both its template and its parent are known, so
          // "based-on-template" has to come before it.
          int parentID = 0;
          if (!ReadNumbers(reader, word, &parentID, 1)) {
            inObject = false;
            continue;
          }
          // With an offset of 1000, file id 7 becomes 1007 and parent 3 becomes 1003, while parent
          // 0 stays 0. The sums are 64 bits wide so that an overflow is refused: 4294967290 + 10
          // would wrap to 4 in 32 bits.
          const uint64_t id = uint64_t(objectID) + idBase;
          const uint64_t parent = parentID > 0 ? uint64_t(parentID) + idBase : uint64_t(parentID);
          // The lookup finds only objects that already exist, so a parent's block must precede
          // those of its children.
          CBaseObject* under =
              parentID >= 0 && parent < 0xFFFFFFFFu ? manager->FindObjectByID(uint32_t(parent))
                                                    : nullptr;
          CBaseObject* made = under && id < 0xFFFFFFFFu
                                  ? manager->SpawnObjectByTemplateName(templateName.c_str(), under)
                                  : nullptr;
          if (!made) {
            inObject = false;
            continue;
          }
          // The shifted id must be set before the next block is read, because a child's parent
          // line searches for it.
          made->SetID(uint32_t(id));
          manager->AddObjectToTemporaryList(made);
          current = made;
        } else if (inObject && current && std::strcmp(word, "Location-matrix") == 0) {
          float m[16];
          int read = 0;
          for (; read < 16 && reader.ReadWord(word, sizeof word); ++read) {
            char* end = nullptr;
            m[read] = std::strtof(word, &end);
            // The whole word must be a finite number, so "1.5x", "inf" and "nan" are refused. The
            // break comes before the increment, which leaves read below 16 for the test that
            // follows.
            if (end == word || *end != '\0' || !std::isfinite(m[read])) break;
          }
          if (read < 16) {
            CConsole::print(1, "Error: container line 'Location-matrix' has no 16 numbers; line "
                               "skipped.");
            continue;
          }
          // The export writes the matrix after the object's fields, so this placement is applied
          // last and replaces the one set before it.
          LocationMatrixToTransform(m, current->Position, current->Scale, current->Rotation);
          current->UpdateProperties();
          current->UpdateLocation();
        } else if (inObject && std::strcmp(word, "variables") == 0) {
          if (!current) {
            // The fields are passed over up to their end, so that none of them is taken for a word
            // of the container itself.
            SkipFields(reader);
            continue;
          }
          CPropertySchema::ReadFields(current, reader);
          ++counter;
          CConsole::print("Loading object %d of %d", counter, objectCount);
          const std::string templateShown =
              current->Template ? current->Template->GetTemplateName() : std::string("object");
          // The name is rebuilt after the fields are read, from the template's name and the new
          // id, such as "object-1007" for an object without a template.
          std::snprintf(current->Name, sizeof current->Name, "%s-%d", templateShown.c_str(),
                        int(current->id));
          // The progress fills the second half of the bar: with 10 objects the first shows 11 of
          // 20 and the last 20 of 20.
          if (gConsole && objectCount > 0) gConsole->ShowProgress(objectCount + counter, 2 * objectCount);
          current->UpdateLocation();
          current->UpdateProperties();
        } else if (std::strcmp(word, "terrain") == 0 && kind >= 1 && kind <= 3) {
          int indexes[2];
          if (!ReadNumbers(reader, word, indexes, 2)) continue;
          if (!IsInGrid(indexes[0], indexes[1])) {
            CConsole::print(1, "Error: container terrain block %d %d lies outside the grid; "
                               "line skipped.", indexes[0], indexes[1]);
            continue;
          }
          refI = indexes[0];
          refJ = indexes[1];
          haveReference = true;
          if (kind == 1 && terrain) terrain->GetBlockSlot(refI, refJ)->Mark = 1;
          if (kind == 3 && terrain) {
            // The texture list follows the terrain line directly and must be read before any
            // block, since ReadTextBlock is given these textures.
            terrain->ReadTextureListAndData(reader, nullptr, &textures);
            // The count comes from the file: no container makes more blocks than the grid holds.
            manager->NewBlocks.clear();
            manager->NewBlocks.reserve(size_t(std::clamp(terrainCount, 0, kGrid * kGrid)));
          }
        } else if (std::strcmp(word, "terrain-object") == 0 && kind >= 1 && kind <= 3) {
          int indexes[2];
          if (!ReadNumbers(reader, word, indexes, 2)) continue;
          int i = indexes[0], j = indexes[1];
          if (kind >= 2) {
            // With the reference at (10, 4) and the target at (20, 7), block (11, 4) goes to (21,
            // 7). Kind 1 marks the slots at the file's own indexes, unshifted.
            i += targetI - refI;
            j += targetJ - refJ;
          }
          if (!IsInGrid(i, j)) {
            CConsole::print(1, "Error: container terrain block %d %d lies outside the grid; "
                               "line skipped.", i, j);
            continue;
          }
          if (!terrain) continue;
          if (kind == 1) {
            terrain->GetBlockSlot(i, j)->Mark = 1;
          } else if (kind == 2) {
            // One block that falls on an unmarked slot is enough to end the check with false.
            if (!terrain->GetBlockSlot(i, j)->Mark) stopped = true;
          } else if (haveReference && int(manager->NewBlocks.size()) < terrainCount) {
            if (CTerrainBlock* block = terrain->ReadTextBlock(reader, i, j, textures))
              manager->NewBlocks.push_back(block);
          }
        } else {
          SkipRestOfLine(reader);
        }
      }
      if (!stopped) {
        result = true;
        // The ids were set by hand above, so the counter is brought up to date before other
        // objects are made. Only kind 2 can stop early, and it makes no objects.
        manager->ResetObjectIDCounter();
      }
    }
    CConsole::print("Closing container file %s", file.c_str());
    std::fclose(stream);
    // Kinds 1 and 2 make neither objects nor blocks, so only the other two refresh the bounds,
    // once, after the last line is read.
    if (result && (kind == 0 || kind == 3) && terrain) {
      for (int i = 0; i < kGrid; ++i)
        for (int j = 0; j < kGrid; ++j) {
          terrain->UpdateBlockHeightBounds(i, j);
          terrain->UpdateSlotObjectBounds(i, j);
        }
    }
  }
  EndConsole();
  if (result && gEditFeel && gEditFeel->Select_created_object) {
    for (CBaseObject* o = manager->Temporary.first; o; o = o->TemporaryNode.next) o->Select(1);
  }
  return result;
}
