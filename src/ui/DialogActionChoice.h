// Options for the player, each with its conditions, a target label and an id. The options' target
// labels are resolved to actions of the same dialog when the file is loaded.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/DialogAction.h"
#include "ui/DialogFlag.h"

struct sDialogChoiceOption {
  enum : int { kTextSize = 256 };

  char16_t Text[kTextSize] = {};                   // "text": what the option says
  char16_t Label[CDialogAction::kLabelSize] = {};  // "labl": the action it leads to
  char Wave[260] = "";                             // "wave": its sound, after the sounds folder
  int32_t Id = 0;                                  // "acID": saved games and lookups refer by it
  std::vector<sDialogFlag> Conditions;             // flag states required to offer it
  int TargetIndex = -1;  // set by the reference resolver: the labelled action's index
};

class CDialogActionChoice : public CDialogAction {
 public:
  CDialogActionChoice() : CDialogAction(DAT_CHOICE) {}
  void CopyTo(CDialogAction& other) const override;
  CDialogAction* Clone() const override { return CloneAs(*this); }
  void Serialize(CWideChunkFile& file) override;
  int Update(const CGameTime&) override { return kKeepRunning; }

  std::vector<sDialogChoiceOption> Options;  // "nChs", per option chunk "chos"
};
