/*
 * Hands a list of named animations and their start times to the dialog manager when the action
 * begins; the action itself is done at its first Update, so the dialog goes on while the manager
 * starts them.
 */
#include "ui/DialogActionAnimationSequence.h"

#include <cstdio>

#include "core/WideChunkFile.h"
#include "ui/DialogManager.h"

void CDialogActionAnimationSequence::CopyTo(CDialogAction& other) const {
  CDialogAction::CopyTo(other);
  if (auto* copy = dynamic_cast<CDialogActionAnimationSequence*>(&other)) copy->Entries = Entries;
}

void CDialogActionAnimationSequence::Serialize(CWideChunkFile& file) {
  CDialogAction::Serialize(file);
  TransferChunkList(file, "nAns", "anse", Entries, [&](sDialogAnimationEntry& entry) {
    file.ItemString("actN", entry.Object).ItemString("name", entry.Animation);
    file.ItemFloat("time", &entry.Time);
  });
}

void CDialogActionAnimationSequence::Begin(const CGameTime& time) {
  CDialogAction::Begin(time);
  CDialogManager& manager = gDialogManager;
  // The new list replaces the one an earlier sequence left, so entries of that one not yet started
  // are dropped.
  manager.TimedAnimations.clear();
  for (const sDialogAnimationEntry& entry : Entries) {
    CDialogManager::sTimedAnimation timed{};
    std::snprintf(timed.Object, sizeof timed.Object, "%s", entry.Object);
    std::snprintf(timed.Animation, sizeof timed.Animation, "%s", entry.Animation);
    timed.Time = entry.Time;
    manager.TimedAnimations.push_back(timed);
  }
  // Entry times count from this moment, and -1 stands before the first index.
  manager.TimedAnimationsBase = time;
  manager.LastTimedAnimation = -1;
}
