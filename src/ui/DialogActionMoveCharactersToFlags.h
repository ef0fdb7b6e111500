// Places characters on flag objects.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/DialogAction.h"
#include "ui/DialogPlacement.h"

class CDialogActionMoveCharactersToFlags : public CDialogAction {
 public:
  CDialogActionMoveCharactersToFlags() : CDialogAction(DAT_MOVE_CHARACTERS_TO_FLAGS) {}
  void CopyTo(CDialogAction& other) const override;
  CDialogAction* Clone() const override { return CloneAs(*this); }
  void Serialize(CWideChunkFile& file) override;
  void Begin(const CGameTime& time) override;

  std::vector<sDialogPlacement> Placements;  // the characters and their flag objects
};
