// The action-mode machine of the upper-body (action) channel. So far it starts the free mode
// alone, which every character enters as it begins and after each important movement: without
// it the action channel would hold no animation at all.
#include "characters/BaseCharacterObject.h"
#include "characters/MovementModes.h"
#include "core/Console.h"
#include "properties/GameDebugFeel.h"

void CBaseCharacterObject::StartAction(int mode) {
  if (Dead || mode != AM_FREE || !CanChangeAction(mode)) return;
  CurrentActionMode = AM_FREE;
  if (ChannelRecords[0].Animation == ChannelRecords[1].Animation) {
    ActivateAnimationByUniidIfDiff(3, ChooseIdleAnimation(), CurrentActionModeFlags | ACTANIM_LOOP,
                                   eventtype{gEventNone, 0}, -1, -1, -1);
  } else {
    SynchroniseAnimationChannel(1, 2);
  }
  if (gGameDebugFeel && gGameDebugFeel->Report_action_modes)
    CConsole::print("(%s) Current action mode: AM_FREE @ %f", Name,
                    gGlobalTimer.GetTime().TimeDifference(CGameTime()));
}
