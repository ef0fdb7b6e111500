/*
 * Shares loaded animation sets between holders by file name and counts the holders. Acquire finds
 * or links a stub, and the stub's Load picks the cache, the dotXSI parser or LoadHrc. Release
 * finds the set again by its pointer, first among the stubs and then among the loose sets, so each
 * successful Acquire needs one Release with the pointer it gave out. Sets displaced by a reload
 * and empty sets from failed loads live in the loose list with counts of their own.
 */
#include "mesh/animation/AnimationManager.h"

#include <cstring>
#include <string>

#include "core/Console.h"
#include "core/DistReport.h"
#include "core/FileSystem.h"
#include "core/FileUtilities.h"
#include "core/PakFile.h"
#include "mesh/animation/AnimationSet.h"
#include "mesh/xsi/XsiScene.h"
#include "platform/Platform.h"
#include "properties/EngineFeel.h"
#include "properties/GameDebugFeel.h"
#include "properties/MainFeel.h"

CAnimationManager gAnimationManager;
bool (*CAnimationManager::ParseXsiAnimation)(const char*, std::unique_ptr<CAnimationSet>&) =
    LoadXsiAnimationSet;

namespace {

// Caches larger than this are refused.
constexpr long kMaxCacheSize = 64L << 20;

bool ReportLoads() { return gGameDebugFeel && gGameDebugFeel->Report_loaded_animations; }

// A cache older than the key-shape tracks is refused where its source can rebuild it; where the
// cache is all there is (shipped), its node tracks are still played.
bool ReadCache(const std::string& binName, CAnimationSet& set, bool sourceAvailable) {
  if (ReportLoads()) CConsole::print(0, "Loading animation (bin): '%s'", binName.c_str());
  std::string bytes;
  if (!gFileSystem.ReadWhole(&gTemplatesPak, binName.c_str(), kMaxCacheSize, bytes)) return false;
  const int32_t version = CAnimationSet::XsibinVersion(bytes.data(), bytes.size());
  // Versions below 1 skip this check and are left for ReadXsibin to accept or refuse.
  if (version >= 1 && version < CAnimationSet::kFirstShapeTrackVersion) {
    if (sourceAvailable) {
      CConsole::print(2, "Animation cache '%s' is of version %d, without key shapes; rebuilding it",
                      binName.c_str(), int(version));
      return false;
    }
    CConsole::print(2, "Animation cache '%s' is of version %d: its key shapes are not played",
                    binName.c_str(), int(version));
  }
  return set.ReadXsibin(bytes.data(), bytes.size());
}

// Written under a temporary name and renamed into place only when whole, so a failed write
// never leaves a cut cache that looks newer than its source. Whether the file could be opened.
bool WriteCache(const std::string& binName, const CAnimationSet& set) {
  SysAtomicFile* file = BeginAtomicDataWrite(binName.c_str());
  if (!file) return false;
  const bool written = set.WriteXsibin(Sys_GetAtomicStream(file));
  Sys_EndAtomicWrite(file, written);
  return true;
}

// The mere presence of the file is the switch. It is looked up at each call, so it can be added or
// removed while the program runs.
bool NoBinFlagSet() {
  if (!gMainFeel) return false;
  const std::string flag = std::string(gMainFeel->GetGlobalsDirectory()) + "\\nobin";
  return FileExists(flag.c_str());
}

}  // namespace

// Stubs call back into the manager to free themselves and to hand over replaced sets, so each
// needs this pointer before its first Load.
CAnimationManager::CAnimationManager() {
  for (sAnimationStub& stub : stubs) stub.manager = this;
}

// Defined here because deleting the owned sets needs the complete CAnimationSet type, which the
// header only declares.
CAnimationManager::~CAnimationManager() = default;

bool sAnimationStub::Load() {
  // The holder is counted before anything can fail, so a caller that gets false must take this
  // reference back, as Acquire does.
  ++references;
  if (references > 1 && !reload && set) return true;
  reload = 0;
  const std::string name = fileName;
  const std::string binName = name + ".bin";
  const size_t dot = name.rfind('.');
  // The comparison is exact: a name ending in lower-case ".xsi" is treated as dotXSI, and any
  // other goes to LoadHrc.
  const bool xsi = dot != std::string::npos && name.compare(dot, std::string::npos, ".xsi") == 0;
  auto loaded = std::make_unique<CAnimationSet>();
  bool ok = false;
  bool cacheUsed = false;
  if (!xsi) {
    ok = loaded->LoadHrc(name.c_str());
  } else if (gFileSystem.AreCachesShipped()) {
    ok = ReadCache(binName, *loaded, false);
    // Set whatever the result, so the report below names the cache, the only file tried here.
    cacheUsed = true;
  } else {
    const bool animationOnly = GetAnimationLoadFlag();
    const bool force = gEngineFeel && gEngineFeel->Force_loading_bin_animations;
    // The cache is considered only while animations alone are being loaded; the force setting
    // skips the age comparison.
    if (animationOnly && (force || !IsFileOlder(binName.c_str(), name.c_str()))) {
      ok = ReadCache(binName, *loaded, true);
      cacheUsed = ok;
    }
    if (!ok) {
      if (ReportLoads()) CConsole::print(0, "Loading animation: '%s'", name.c_str());
      // Drops whatever a failed cache read left behind; the parser supplies a set of its own. The
      // last test refuses a parser that reports success without giving a set.
      loaded.reset();
      ok = CAnimationManager::ParseXsiAnimation &&
           CAnimationManager::ParseXsiAnimation(name.c_str(), loaded) && loaded;
      if (ok && animationOnly) {
        if (NoBinFlagSet()) {
          CConsole::print(2, "'globals\\nobin' didnt allow to write XSI.BIN '%s'", binName.c_str());
        } else {
          CConsole::print(2, "Compressing XSI to XSI.BIN '%s'", binName.c_str());
          cacheUsed = WriteCache(binName, *loaded);
        }
      }
    }
  }
  // Records the file before the failure return, so a load that failed is listed too.
  const std::string used = cacheUsed ? binName : name;
  if (!gTemplatesPak.AddEntry(used.c_str(), true, false)) DistReportAddFile(used.c_str());
  if (!ok) return false;
  // Holders of a set that a reload replaces keep it until they let go.
  if (set && references > 1) {
    // The count already includes the caller. With two earlier holders it is 3: the old set moves
    // to the loose list with 2, and the stub restarts at 1 for the new set.
    manager->KeepLoose(std::move(set), references - 1);
    references = 1;
  }
  set = std::move(loaded);
  return true;
}

bool sAnimationStub::DropReference() {
  if (--references > 0) return true;
  manager->FreeStub(this);
  return false;
}

void CAnimationManager::FreeStub(sAnimationStub* stub) {
  // The neighbours and list ends are patched while the stub's own links are still intact; the stub
  // is then blanked for re-use.
  if (stub->previous) {
    stub->previous->next = stub->next;
  } else if (first == stub) {
    first = stub->next;
  }
  if (stub->next) {
    stub->next->previous = stub->previous;
  } else if (last == stub) {
    last = stub->previous;
  }
  stub->previous = stub->next = nullptr;
  stub->set.reset();
  stub->references = 0;
  stub->fileName[0] = 0;
  stub->reload = 1;
}

void CAnimationManager::KeepLoose(std::unique_ptr<CAnimationSet> set, int32_t references) {
  looseSets.push_back({std::move(set), references});
}

bool CAnimationManager::Acquire(const char* fileName, CAnimationSet** out, bool reload) {
  if (!fileName || !out) return false;
  sAnimationStub* stub = FindStubByName(fileName);
  if (!stub) {
    for (sAnimationStub& candidate : stubs) {
      // A linked stub can lack a set, so IsFree alone is not enough. The head has no previous link
      // and needs its own test.
      if (!candidate.IsFree() || candidate.previous || &candidate == first) continue;
      stub = &candidate;
      break;
    }
    if (!stub) {
      CConsole::print(1, "Not enough free animation stubs (%d). Soft will die.", kStubCount);
      CConsole::print(1, "animation manager error: not enough animation stubs (%d)", kStubCount);
      return false;
    }
    // The stub is linked before loading, so FreeStub can undo a failed first load by unlinking it.
    stub->previous = last;
    if (last) last->next = stub;
    last = stub;
    if (!first) first = stub;
    std::memset(stub->fileName, 0, sizeof stub->fileName);
    // At most 255 characters are copied into the zeroed buffer, which keeps the name terminated.
    std::memcpy(stub->fileName, fileName, strnlen(fileName, sizeof stub->fileName - 1));
  }
  // Combined with OR so that a caller passing false does not cancel a reload that is still
  // pending.
  stub->reload |= reload ? 1 : 0;
  // Taking the reference back frees a newly linked stub, while one with other holders keeps its
  // previous set for them.
  if (!stub->Load()) {
    // The holder still gets a set, an empty one of its own that no stub keeps.
    if (--stub->references <= 0) FreeStub(stub);
    auto empty = std::make_unique<CAnimationSet>();
    *out = empty.get();
    KeepLoose(std::move(empty), 1);
    return true;
  }
  *out = stub->set.get();
  return true;
}

bool CAnimationManager::Release(CAnimationSet* set) {
  if (!set) return false;
  if (sAnimationStub* stub = FindStubBySet(set)) return ReleaseStub(stub);
  for (size_t i = 0; i < looseSets.size(); ++i) {
    if (looseSets[i].set.get() != set) continue;
    // Erasing the entry deletes the set, since the list owns it.
    if (--looseSets[i].references <= 0) looseSets.erase(looseSets.begin() + long(i));
    return true;
  }
  return false;
}

// The answer is true even when the last holder left or the stub is null, so it does not tell
// whether the set still exists.
bool CAnimationManager::ReleaseStub(sAnimationStub* stub) {
  if (stub) stub->DropReference();
  return true;
}

sAnimationStub* CAnimationManager::FindStubByName(const char* name) {
  for (sAnimationStub* s = first; s; s = s->next) {
    if (name && std::strcmp(s->fileName, name) == 0) return s;
  }
  return nullptr;
}

sAnimationStub* CAnimationManager::FindStubBySet(const CAnimationSet* set) {
  // Only linked stubs are searched. A null pointer would match a linked stub without a set, which
  // Release rules out beforehand.
  for (sAnimationStub* s = first; s; s = s->next) {
    if (s->set.get() == set) return s;
  }
  return nullptr;
}

int CAnimationManager::UsedStubCount() const {
  int count = 0;
  for (const sAnimationStub* s = first; s; s = s->next) ++count;
  return count;
}
