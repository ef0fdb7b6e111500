/*
 * Picks one of the stored labels at random when the action begins, and continues the dialog at the
 * action that label was resolved to.
 */
#include "ui/DialogActionRandomLabel.h"

#include "core/Random.h"
#include "core/WideChunkFile.h"
#include "ui/DialogManager.h"

void CDialogActionRandomLabel::CopyTo(CDialogAction& other) const {
  CDialogAction::CopyTo(other);
  if (auto* copy = dynamic_cast<CDialogActionRandomLabel*>(&other)) copy->Labels = Labels;
}

void CDialogActionRandomLabel::Serialize(CWideChunkFile& file) {
  CDialogAction::Serialize(file);
  TransferChunkList(file, "nLbl", "labl", Labels,
                    [&](sDialogRandomLabel& label) { file.ItemWideBuffer("name", label.Name); });
}

void CDialogActionRandomLabel::Begin(const CGameTime& time) {
  CDialogAction::Begin(time);
  const int n = int(Labels.size());
  if (n == 0) return;
  const int r = RandomNext(RANDOM_ROLLS);
  // The product is taken in 64 bits so it cannot overflow. With n = 3, an r of 16384 gives 1; an r
  // of 32767 would give 3, one past the end, hence the limit below.
  int k = int(int64_t(n) * r / 32767);
  if (k > n - 1) k = n - 1;
  gDialogManager.ContinueAt(Labels[size_t(k)].TargetIndex);
}
