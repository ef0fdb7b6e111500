#include <utility>

#include "navigation/FreeSpaceMap.h"
#include "navigation/FsmSceneObjects.h"
#include "navigation/FsmSnapshot.h"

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

void CFsmSnapshotHolder::Publish(std::shared_ptr<const sFsmSnapshot> snapshot) {
  std::shared_ptr<const sFsmSnapshot> old;
  {
    std::lock_guard<std::mutex> hold(Lock);
    old = std::exchange(Latest, std::move(snapshot));
  }
  // The old one goes outside the lock; a reader may still hold it.
}

std::shared_ptr<const sFsmSnapshot> CFsmSnapshotHolder::Get() const {
  std::lock_guard<std::mutex> hold(Lock);
  return Latest;
}

void CFreeSpaceMap::PublishSnapshot(CObjectManager& manager) {
  // Without a scene the path finder's queries read an empty frame.
  Snapshots.Publish(CFsmSceneObjects::Installed
                        ? CFsmSceneObjects::Installed->TakeSnapshot(manager)
                        : std::make_shared<const sFsmSnapshot>());
}
