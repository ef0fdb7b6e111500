/*
 * Holds a dialog for a set length: Begin turns the seconds into an absolute end time, and Update
 * compares the clock with it.
 */
#include "ui/DialogActionSleep.h"

#include "core/WideChunkFile.h"

void CDialogActionSleep::CopyTo(CDialogAction& other) const {
  CDialogAction::CopyTo(other);
  auto* copy = dynamic_cast<CDialogActionSleep*>(&other);
  if (!copy) return;
  copy->Seconds = Seconds;
}

void CDialogActionSleep::Serialize(CWideChunkFile& file) {
  CDialogAction::Serialize(file);
  file.BeginChunk("aSlp");
  file.ItemFloat("slTm", &Seconds);
  file.EndChunk("aSlp");
}

void CDialogActionSleep::Begin(const CGameTime& time) {
  CDialogAction::Begin(time);
  CGameTime length;
  length.Set(double(Seconds));
  EndTime = time + length;
}

int CDialogActionSleep::Update(const CGameTime& time) {
  // The wait is over at EndTime itself, so a length of 0 ends at the first Update.
  return time < EndTime ? kKeepRunning : kDone;
}
