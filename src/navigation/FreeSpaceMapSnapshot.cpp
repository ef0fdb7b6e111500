#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "navigation/FreeSpaceMap.h"
#include "navigation/FsmSceneObjects.h"
#include "navigation/FsmSnapshot.h"
#include "navigation/PathCalculator.h"

int sFsmSnapshot::FindCharacter(const CBaseCharacterObject* character) const {
  for (size_t i = 0; i < Characters.size(); ++i)
    if (Characters[i].Object == character) return int(i);
  return -1;
}

bool sFsmSnapshot::MeshCounts(const sFsmMeshShot& mesh,
                              const CBaseCharacterObject* character) const {
  if (!character) return true;
  const int i = FindCharacter(character);
  // A character the frame did not list has no filter data: the mesh counts, as for none.
  return i < 0 || size_t(i) >= mesh.Counts.size() || mesh.Counts[size_t(i)] != 0;
}

struct CFsmSnapshotHolder::sSlot {
  sFsmSnapshot Shot;
  int Readers = 0;  // under sShared::Lock
};

struct CFsmSnapshotHolder::sShared {
  std::mutex Lock;
  std::vector<std::unique_ptr<sSlot>> Slots;
  sSlot* Latest = nullptr;
};

CFsmSnapshotHolder::CFsmSnapshotHolder() : Shared(std::make_shared<sShared>()) {
  // The latest, one a reader may still hold and the one being filled: made here, so the first
  // frames allocate no buffer either.
  for (int i = 0; i < 3; ++i) Shared->Slots.push_back(std::make_unique<sSlot>());
}

CFsmSnapshotHolder::CReader& CFsmSnapshotHolder::CReader::operator=(CReader&& other) noexcept {
  if (this != &other) {
    Release();
    Shared = std::move(other.Shared);
    Slot = std::exchange(other.Slot, nullptr);
  }
  return *this;
}

const sFsmSnapshot* CFsmSnapshotHolder::CReader::operator->() const { return &Slot->Shot; }

void CFsmSnapshotHolder::CReader::Release() {
  if (Slot) {
    // Under the lock, so the refill that finds the slot free sees every read of it done.
    std::lock_guard<std::mutex> hold(Shared->Lock);
    --Slot->Readers;
    Slot = nullptr;
  }
  Shared.reset();
}

sFsmSnapshot& CFsmSnapshotHolder::BeginFill() {
  std::lock_guard<std::mutex> hold(Shared->Lock);
  Filling = nullptr;
  for (const std::unique_ptr<sSlot>& slot : Shared->Slots)
    if (slot.get() != Shared->Latest && slot->Readers == 0) {
      Filling = slot.get();
      break;
    }
  // Every buffer is read or is the latest: one more, kept for the frames to come.
  if (!Filling) Filling = Shared->Slots.emplace_back(std::make_unique<sSlot>()).get();
  return Filling->Shot;
}

void CFsmSnapshotHolder::Publish() {
  std::lock_guard<std::mutex> hold(Shared->Lock);
  if (Filling) Shared->Latest = std::exchange(Filling, nullptr);
}

CFsmSnapshotHolder::CReader CFsmSnapshotHolder::Get() const {
  CReader reader;
  std::lock_guard<std::mutex> hold(Shared->Lock);
  if (!Shared->Latest) return reader;
  ++Shared->Latest->Readers;
  reader.Shared = Shared;
  reader.Slot = Shared->Latest;
  return reader;
}

void CFreeSpaceMap::PublishSnapshot(CObjectManager& manager) {
  // With no search waiting, a mesh that kept its place keeps the triangles it has; a waiting
  // search gets every mesh copied afresh.
  PublishSnapshot(manager, !gPathCalculator.IsRequestListEmpty());
}

void CFreeSpaceMap::PublishSnapshot(CObjectManager& manager, bool copyAllMeshes) {
  sFsmSnapshot& shot = Snapshots.BeginFill();
  if (CFsmSceneObjects::Installed) {
    CFsmSceneObjects::Installed->TakeSnapshot(manager, shot, copyAllMeshes);
  } else {
    // Without a scene the path finder's queries read an empty frame.
    shot.Characters.clear();
    shot.Meshes.clear();
    shot.CopiedMeshes = 0;
  }
  Snapshots.Publish();
}
