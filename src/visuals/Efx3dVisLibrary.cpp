/*
 * Turns ".vis" chunk files into named primitive lists and answers lookups among them. A load
 * builds the path, transfers the primitives, plays them through once for their box and appends the
 * result under its name. The array must then be sorted before the next lookup, because Find is a
 * binary search. The duplicate check, the sort and the search share one comparison, so they agree
 * on what counts as the same name. Visualisations are owned here, and pointers handed out by Find
 * die with Clear.
 */
#include "visuals/Efx3dVisLibrary.h"

#include <string>
#include <vector>

#include "core/ChunkFile.h"
#include "core/Console.h"
#include "core/GlobalTimer.h"
#include "core/PakFile.h"
#include "platform/Ascii.h"
#include "platform/Platform.h"
#include "properties/GameDebugFeel.h"
#include "properties/MainFeel.h"
#include "render/TextureManager.h"
#include "visuals/Efx3dPrimitive.h"
#include "world/templates/BaseTemplate.h"
#include "world/templates/TemplateManager.h"

CEfx3dVisLibrary gEfx3dVisLibrary;

namespace {

// The game's start mode, in which data comes out of the archives.
constexpr int kGameStartMode = 2;
// One step every hundredth of a second over 20 seconds means about 2000 evaluations of each
// enabled primitive for every file loaded, so a finer step or longer span slows loading in
// proportion.
constexpr float kBoundsStep = 0.01f;
constexpr float kBoundsDuration = 20.0f;

// Bytes compared after turning letters into lower case; a missing name sorts as empty.
int CompareNoCase(const char* a, const char* b) {
  if (!a) a = "";
  if (!b) b = "";
  for (;; ++a, ++b) {
    const unsigned char x = static_cast<unsigned char>(AsciiLower(*a));
    const unsigned char y = static_cast<unsigned char>(AsciiLower(*b));
    // Stops at the first difference or at a shared terminator. A prefix sorts first: "ab" against
    // "abc" compares 0 with 'c' and gives -99. The unsigned bytes put characters above 127 after
    // the ASCII ones.
    if (x != y || !x) return int(x) - int(y);
  }
}

// An empty name becomes null, which CompareNoCase treats as empty again. The copy comes from
// new[], so it must be freed with delete[], as DeleteVisualization does.
char* CopyName(const char* name) {
  if (!name || !*name) return nullptr;
  const std::string text(name);
  char* copy = new char[text.size() + 1];
  text.copy(copy, text.size());
  copy[text.size()] = 0;
  return copy;
}

bool ReportLoading() {
  return gGameDebugFeel && gGameDebugFeel->Report_efx3d_visualizations_loading;
}

// Without the main properties the result is empty, and the paths built from it begin at "\visefx".
std::string GlobalsFolder() {
  const char* folder = gMainFeel ? gMainFeel->GetGlobalsDirectory() : nullptr;
  return folder ? folder : "";
}

// Per axis the smaller minimum and the larger maximum: an empty box widens nothing.
void Widen(CBoundingBox& bounds, const CBoundingBox& box) {
  bounds.min.x = std::min(bounds.min.x, box.min.x);
  bounds.min.y = std::min(bounds.min.y, box.min.y);
  bounds.min.z = std::min(bounds.min.z, box.min.z);
  bounds.max.x = std::max(bounds.max.x, box.max.x);
  bounds.max.y = std::max(bounds.max.y, box.max.y);
  bounds.max.z = std::max(bounds.max.z, box.max.z);
}

// The array holds plain pointers, so the primitives must be deleted before the visualisation that
// lists them.
void DeleteVisualization(sEfx3dVisualization* visualization) {
  delete[] visualization->name;
  DeleteEfx3dPrimitives(visualization->primitives);
  delete visualization;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The file

void DeleteEfx3dPrimitives(Dynarray<CEfx3dPrimitive*>& primitives) {
  for (CEfx3dPrimitive* primitive : primitives) delete primitive;
  primitives.Clear();
}

// One routine serves both directions, which keeps the order of items the same for reading and
// writing: a count, then for each primitive its type followed by a chunk of its own.
void TransferEfx3dPrimitives(CChunkFile& file, Dynarray<CEfx3dPrimitive*>& primitives) {
  const bool reading = file.GetMode() == CChunkFile::MODE_READ;
  if (reading) DeleteEfx3dPrimitives(primitives);
  file.BeginChunk("fx3d");
  // Reading starts from 0, so the loop runs only if the item supplies a count.
  int32_t count = reading ? 0 : primitives.count;
  file.ItemI32("numf", &count);
  // The count only bounds the loop: it stops where the chunk holds no more primitives, so a
  // damaged count reads nothing twice and a negative one reads nothing.
  for (int32_t i = 0; i < count; ++i) {
    const long before = file.Tell();
    int32_t type = reading ? -1 : primitives[i]->type;
    file.ItemI32("type", &type);
    if (!file.AdvancedFrom(before)) break;
    CEfx3dPrimitive* primitive = reading ? CreateEfx3dPrimitive(type) : primitives[i];
    if (!file.BeginNextChunk("efxv")) {
      // A primitive just created is not in the array yet and would leak here. When writing, it
      // belongs to the caller's array and must stay.
      if (reading) delete primitive;
      break;
    }
    if (primitive) {
      primitive->Transfer(file);
      // Ownership passes to the array only now, after the contents have been transferred.
      if (reading) primitives.Add(primitive, true);
    } else {
      CConsole::print(1, "Error: efx3dvis primitive of unknown type %d skipped!", type);
    }
    // Closed for an unknown type too, so that the next pass starts behind the skipped contents.
    file.EndChunk("efxv");
  }
  file.EndChunk("fx3d");
}

// ---------------------------------------------------------------------------------------------
// The library

CEfx3dVisLibrary::~CEfx3dVisLibrary() {
  for (sEfx3dVisualization* visualization : Visualizations) DeleteVisualization(visualization);
  Visualizations.Clear();
}

// Scans the whole array instead of calling Find, which leaves the Comparisons counter untouched. A
// failed load leaves no entry, so the next request for that name tries the file again.
void CEfx3dVisLibrary::Load(const char* name) {
  if (!name) name = "";
  for (const sEfx3dVisualization* loaded : Visualizations)
    if (CompareNoCase(loaded->name, name) == 0) return;
  // The name is joined to the visefx folder: it must not lead out of it.
  if (LeavesFolder(name)) {
    CConsole::print(1, "Error: efx3dvis name \"%s\" leads out of its folder!", name);
    return;
  }
  const std::string path = GlobalsFolder() + "\\visefx\\" + name + ".vis";
  const bool fromArchive = CConsole::GetStartMode() == kGameStartMode;
  if (!LoadFile(path.c_str(), name, fromArchive)) return;
  Sort();
}

// Neither checks for a duplicate name nor keeps the order: the caller must call Sort afterwards.
// Nothing is allocated until the file is open, so a failure leaves the library as it was. A failed
// open prints an error only when loading from the archive.
bool CEfx3dVisLibrary::LoadFile(const char* path, const char* name, bool fromArchive) {
  CChunkFile file;
  if (fromArchive) {
    if (ReportLoading()) CConsole::print(3, "Loading efx3dvis \"%s\"", path);
    // Has to be set before Open, which looks the path up.
    file.Pak = &gGlobalsPak;
    if (!file.Open(CChunkFile::MODE_READ, path)) {
      CConsole::print(1, "Error: Cannot load efx3dvis \"%s\"!", path);
      return false;
    }
  } else if (!file.Open(CChunkFile::MODE_READ, path)) {
    return false;
  }
  auto* visualization = new sEfx3dVisualization;
  TransferEfx3dPrimitives(file, visualization->primitives);
  ComputeBounds(*visualization);
  file.Close();
  visualization->name = CopyName(name);
  Visualizations.Add(visualization, true);
  return true;
}

void CEfx3dVisLibrary::Sort() {
  if (Visualizations.count < 2) return;
  // Stable, so entries with equal names stay in the order they were loaded.
  std::stable_sort(Visualizations.begin(), Visualizations.end(),
                   [](const sEfx3dVisualization* a, const sEfx3dVisualization* b) {
                     return CompareNoCase(a->name, b->name) < 0;
                   });
}

// Halves the range each time: with five entries it tries index 2, then 0 or 3, and needs at most
// three comparisons. Among entries of equal name it returns whichever one the halving meets first.
// An empty name is searched for like any other, while null finds nothing.
sEfx3dVisualization* CEfx3dVisLibrary::Find(const char* name) const {
  if (Visualizations.count == 0 || !name) return nullptr;
  int low = 0;
  int high = Visualizations.count - 1;
  while (low <= high) {
    const int middle = low + (high - low) / 2;
    ++Comparisons;
    const int order = CompareNoCase(name, Visualizations[middle]->name);
    if (order == 0) return Visualizations[middle];
    if (order < 0) {
      high = middle - 1;
    } else {
      low = middle + 1;
    }
  }
  return nullptr;
}

void CEfx3dVisLibrary::Clear() {
  for (sEfx3dVisualization* visualization : Visualizations) DeleteVisualization(visualization);
  Visualizations.Clear();
  if (!gTemplateManager) return;
  int cursor = 0;
  while (CBaseTemplate* loaded = gTemplateManager->NextLoadedTemplate(&cursor))
    loaded->Prepared = 0;
}

// Appends everything first and sorts once at the end, so Find must not be used between the two.
void CEfx3dVisLibrary::LoadAll() {
  const std::string globals = GlobalsFolder();
  if (CConsole::GetStartMode() == kGameStartMode) {
    // The archive's names are relative to the main data folder.
    const std::string root = gMainFeel ? gMainFeel->Main_data_directory : "";
    for (int i = 0; i < gGlobalsPak.GetEntryCount(); ++i) {
      const char* entry = gGlobalsPak.GetEntryName(i);
      if (!entry) continue;
      std::string drive, folder, base, extension;
      Sys_SplitPath(entry, &drive, &folder, &base, &extension);
      // Entries from any folder of the archive qualify, and each is known by its base name alone.
      if (!EqualsNoCase(extension, ".vis")) continue;
      // Avoids a doubled separator: an entry "visefx\a.vis" gets one put before it,
      // "\visefx\a.vis" does not.
      const bool rooted = entry[0] == '\\' || entry[0] == '/';
      LoadFile((root + (rooted ? "" : "\\") + entry).c_str(), base.c_str(), true);
    }
  } else {
    const std::string folder = globals + "\\visefx";
    // The resolved path serves only to list the folder; the files are opened through the
    // unresolved one.
    const std::string real = Sys_ResolvePath(folder);
    std::vector<std::string> names;
    if (!real.empty() && Sys_ListFolder(real, &names)) {
      for (const std::string& file : names) {
        std::string drive, at, base, extension;
        Sys_SplitPath(file, &drive, &at, &base, &extension);
        if (!EqualsNoCase(extension, ".vis")) continue;
        LoadFile((folder + "\\" + file).c_str(), base.c_str(), false);
      }
    }
  }
  Sort();
}

void CEfx3dVisLibrary::PrecacheAll() {
  for (sEfx3dVisualization* visualization : Visualizations)
    for (CEfx3dPrimitive* primitive : visualization->primitives) primitive->Precache();
}

void CEfx3dVisLibrary::ComputeBounds(sEfx3dVisualization& visualization) {
  visualization.bounds.Reset();
  Matrix identity;
  identity[0] = Vector(1, 0, 0, 0);
  identity[1] = Vector(0, 1, 0, 0);
  identity[2] = Vector(0, 0, 1, 0);
  identity[3] = Vector(0, 0, 0, 1);
  const double frequency = CGlobalTimer::GetFrequency();
  Dynarray<CEfx3dPrimitive*>& primitives = visualization.primitives;
  // The time is summed in single precision, as the steps of a played visualisation are.
  for (float t = 0; t <= kBoundsDuration; t += kBoundsStep) {
    // Seconds become timer ticks: at a frequency of 1000 ticks a second, t = 0.5 gives 500.
    const CGameTime now(int64_t(double(t) * frequency));
    for (CEfx3dPrimitive* primitive : primitives) {
      if (!primitive->enabled) continue;
      primitive->EvaluateParameters(now, now);
      primitive->Update(identity);
    }
    // A separate pass, so that every enabled primitive has reached this moment before the first
    // one is drawn. The box is read after Draw, and disabled primitives add nothing to it.
    for (CEfx3dPrimitive* primitive : primitives) {
      if (!primitive->enabled) continue;
      primitive->Draw(identity, false);
      Widen(visualization.bounds, primitive->worldBox);
    }
  }
  // The primitives remain as patterns, so what the trial run acquired is given back and their
  // state returns to the start. The parameter list ends at the first null.
  for (CEfx3dPrimitive* primitive : primitives) {
    for (int i = 0;; ++i) {
      CEfx3dParameter* parameter = primitive->GetParameter(i);
      if (!parameter) break;
      parameter->ReleaseResources();
    }
    primitive->Reset();
  }
}
