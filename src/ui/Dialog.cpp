/*
 * Builds a dialog, keeps its ordered list of actions and moves the whole of it to or from a chunk
 * file. One Serialize serves both directions, so the sequence of its calls is the file's layout
 * and a change to it changes the format. Actions are made through CreateAction, whether added by a
 * caller or read from a file, and once in the list they belong to the dialog, which deletes them.
 */
#include "ui/Dialog.h"

#include "core/WideChunkFile.h"
#include "properties/CategoryTable.h"
#include "ui/DialogActionAnimationSequence.h"
#include "ui/DialogActionCheckFlag.h"
#include "ui/DialogActionCheckObject.h"
#include "ui/DialogActionChoice.h"
#include "ui/DialogActionComment.h"
#include "ui/DialogActionEnd.h"
#include "ui/DialogActionGenerateEvent.h"
#include "ui/DialogActionJumpToLabel.h"
#include "ui/DialogActionMoveCamera.h"
#include "ui/DialogActionMoveCharactersToFlags.h"
#include "ui/DialogActionPlayAnimation.h"
#include "ui/DialogActionRandomLabel.h"
#include "ui/DialogActionRotateCharacter.h"
#include "ui/DialogActionScreenFade.h"
#include "ui/DialogActionSetFlag.h"
#include "ui/DialogActionSleep.h"
#include "ui/DialogActionSpeech.h"
#include "ui/DialogActionTransferObject.h"
#include "ui/DialogActionWaitForEvent.h"
#include "ui/DialogLabel.h"

namespace {

// The category table's group whose entries the attribute bytes follow.
const int kAttributeGroup = 2;

}  // namespace

// The default texts are heap copies because the destructor frees them with delete[]; a literal
// stored directly would break it. Every attribute starts at 1.
CDialog::CDialog()
    : attributes(size_t(gCategoryTable.GetNameCount(kAttributeGroup)), 1),
      controllerClass(CopyText("+DialogScriptController")),
      startEvent(CopyText("DLG-START-BEGIN")),
      startDoneEvent(CopyText("DLG-START-END")),
      startCamera(new CDialogActionMoveCamera) {}

CDialog::~CDialog() {
  for (CDialogAction* action : actions) delete action;
  delete startCamera;
  delete[] controllerClass;
  delete[] startEvent;
  delete[] startDoneEvent;
  delete[] extraText;
}

// The caller owns the new action until it is put into a dialog's list. A new kind needs a case
// here, or reading will pass over its actions.
CDialogAction* CDialog::CreateAction(int kind) {
  switch (kind) {
    case DAT_COMMENT: return new CDialogActionComment;
    case DAT_END: return new CDialogActionEnd;
    case DAT_SPEECH: return new CDialogActionSpeech;
    case DAT_SETFLAG: return new CDialogActionSetFlag;
    case DAT_CHECKFLAG: return new CDialogActionCheckFlag;
    case DAT_CHOICE: return new CDialogActionChoice;
    case DAT_GENERATEEVENT: return new CDialogActionGenerateEvent;
    case DAT_JUMPTOLABEL: return new CDialogActionJumpToLabel;
    case DAT_RANDOMLABEL: return new CDialogActionRandomLabel;
    case DAT_MOVECAMERA: return new CDialogActionMoveCamera;
    case DAT_PLAYANIMATION: return new CDialogActionPlayAnimation;
    case DAT_TRANSFEROBJECT: return new CDialogActionTransferObject;
    case DAT_SLEEP: return new CDialogActionSleep;
    case DAT_WAITFOREVENT: return new CDialogActionWaitForEvent;
    case DAT_CHECK_OBJECT: return new CDialogActionCheckObject;
    case DAT_ANIMATION_SEQUENCE: return new CDialogActionAnimationSequence;
    case DAT_SCREEN_FADE: return new CDialogActionScreenFade;
    case DAT_MOVE_CHARACTERS_TO_FLAGS: return new CDialogActionMoveCharactersToFlags;
    case DAT_ROTATE_CHARACTER: return new CDialogActionRotateCharacter;
    default: return nullptr;
  }
}

CDialogAction* CDialog::AddAction(int kind, int index) {
  CDialogAction* action = CreateAction(kind);
  if (!action) return nullptr;
  // With three actions, index 1 inserts before the second, while 3 or -1 appends.
  if (index < 0 || size_t(index) >= actions.size()) {
    actions.push_back(action);
  } else {
    actions.insert(actions.begin() + index, action);
  }
  return action;
}

int CDialog::FindActionByLabel(const char16_t* label) const {
  for (size_t i = 0; i < actions.size(); i++)
    if (SameLabel(actions[i]->Label, label)) return int(i);
  return -1;
}

// Actions read are appended to those already held, so reading is meant for a freshly made dialog.
void CDialog::Serialize(CWideChunkFile& file) {
  file.ItemString("dlNm", name);
  file.Item("shJO", &playOnce, 1).Item("shWT", &needsFacing, 1);
  file.ItemI32("autR", &behaviour);
  file.Item("ssCT", &useStartCamera, 1);
  file.ItemI32("invM", &triggerMask).ItemI32("dlgM", &mode).ItemI32("dlMC", &musicCommand);
  file.ItemFloat("fmtV", &musicVolume);
  file.ItemString("swtm", ownMusic);
  file.ItemOwnedString("sCLS", &controllerClass).ItemOwnedString("sEVE", &startEvent);
  file.ItemOwnedString("sWFE", &startDoneEvent).ItemOwnedString("sDLC", &extraText);

  const bool reading = file.GetMode() == CChunkFile::MODE_READ;
  // Starts at 0 when reading, so a count that is not filled in means no actions.
  int32_t count = reading ? 0 : int32_t(actions.size());
  file.ItemI32("nAct", &count);
  for (int32_t i = 0; i < count; i++) {
    const long before = file.Tell();
    int32_t kind = reading ? 0 : actions[size_t(i)]->GetType();
    file.ItemI32("actT", &kind);
    // Ends the loop when the item did not move the file on, so a count larger than the stored
    // actions cannot keep it running.
    if (!file.AdvancedFrom(before)) break;
    // An action of an unknown kind is not created: its chunk is passed over.
    CDialogAction* action = reading ? CreateAction(kind) : actions[size_t(i)];
    if (!file.BeginNextChunk("actt")) {
      // The action just created is not in the list yet, so it has to be freed here. When writing,
      // it is the dialog's own and must be left alone.
      if (reading) delete action;
      break;
    }
    if (action) action->Serialize(file);
    // Closed for an unknown kind too, which is how its unread contents are passed over.
    file.EndChunk("actt");
    if (reading && action) actions.push_back(action);
  }

  TransferDialogFlags(file, conditions);

  count = reading ? 0 : int32_t(attributes.size());
  file.ItemI32("nAtt", &count);
  // The list's size comes from the category table, not the file: entries beyond it are not read,
  // and those the file lacks keep their value of 1.
  for (int32_t i = 0; i < count && size_t(i) < attributes.size(); i++) {
    const long before = file.Tell();
    file.Item("atti", &attributes[size_t(i)], 1);
    if (!file.AdvancedFrom(before)) break;
  }

  file.BeginChunk("stCM");
  startCamera->Serialize(file);
  file.EndChunk("stCM");
  TransferDialogPlacements(file, placements);
}
