// The one shared store of loaded animation sets. Templates ask it for an animation by file name;
// it hands out the set another template already holds, or loads it (from the animation cache,
// from dotXSI text writing the cache, or from Softimage text) into one of 1000 fixed stubs. Each
// stub counts its holders and deletes its set when the last one lets go. Main thread only.
//
// Sets that no stub names are still counted: the empty set handed out after a failed load, and a
// set that a reload replaced while others held it. Releasing them deletes them with their last
// holder, and they use up no stub.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CAnimationManager;
class CAnimationSet;

struct sAnimationStub {
  // Counts the new holder and loads the set unless it is there and no reload was asked for.
  bool Load();
  // One holder less; at none the stub is freed and the answer is false.
  bool DropReference();
  bool IsFree() const { return !set; }

  int32_t references = 0;
  sAnimationStub* previous = nullptr;
  sAnimationStub* next = nullptr;
  char fileName[256] = {};
  std::unique_ptr<CAnimationSet> set;
  uint8_t reload = 1;
  CAnimationManager* manager = nullptr;
};

class CAnimationManager {
 public:
  static constexpr int kStubCount = 1000;

  CAnimationManager();
  ~CAnimationManager();
  CAnimationManager(const CAnimationManager&) = delete;
  CAnimationManager& operator=(const CAnimationManager&) = delete;

  // The set of that file name (compared exactly) for one more holder; after a failed load an
  // empty "<Not_loaded>" set. False, with two kind-1 lines, only when all stubs are in use.
  bool Acquire(const char* fileName, CAnimationSet** set, bool reload);
  // One holder of the set less; false for a set the manager does not know.
  bool Release(CAnimationSet* set);
  bool ReleaseStub(sAnimationStub* stub);
  sAnimationStub* FindStubByName(const char* name);
  sAnimationStub* FindStubBySet(const CAnimationSet* set);
  int UsedStubCount() const;
  // Sets held outside the stubs.
  int LooseSetCount() const { return int(looseSets.size()); }

  // The dotXSI text reader: builds a set from a scene file, false when the file does not parse.
  // The scene reader stands behind it; tests may put a recorder in its place.
  static bool (*ParseXsiAnimation)(const char* path, std::unique_ptr<CAnimationSet>& set);

 private:
  friend struct sAnimationStub;
  struct sLooseSet {
    std::unique_ptr<CAnimationSet> set;
    int32_t references;
  };

  void FreeStub(sAnimationStub* stub);
  void KeepLoose(std::unique_ptr<CAnimationSet> set, int32_t references);

  sAnimationStub stubs[kStubCount];
  sAnimationStub* first = nullptr;
  sAnimationStub* last = nullptr;
  std::vector<sLooseSet> looseSets;
};

extern CAnimationManager gAnimationManager;
