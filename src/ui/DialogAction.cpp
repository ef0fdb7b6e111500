/*
 * Holds what dialog actions of every kind share: the type names, the copying and storing of the
 * common fields, and a console report when an action begins.
 */
#include "ui/DialogAction.h"

#include <cstring>

#include "core/Console.h"
#include "core/WideChunkFile.h"
#include "properties/GameDebugFeel.h"

namespace {

// Indexed by kind, so the order must follow the DAT_ values.
const char* const kTypeNames[DAT_KIND_COUNT] = {
    "DAT_UNKNOWN",       "DAT_COMMENT",         "DAT_END",
    "DAT_SPEECH",        "DAT_SETFLAG",         "DAT_CHECKFLAG",
    "DAT_CHOICE",        "DAT_GENERATEEVENT",   "DAT_JUMPTOLABEL",
    "DAT_RANDOMLABEL",   "DAT_MOVECAMERA",      "DAT_PLAYANIMATION",
    "DAT_TRANSFEROBJECT", "DAT_SLEEP",          "DAT_WAITFOREVENT",
    "DAT_CHECK_OBJECT",  "DAT_ANIMATION_SEQUENCE", "DAT_SCREEN_FADE",
    "DAT_MOVE_CHARACTERS_TO_FLAGS", "DAT_ROTATE_CHARACTER"};

}  // namespace

const char* GetDialogActionTypeName(int kind) {
  return kind >= 0 && kind < DAT_KIND_COUNT ? kTypeNames[kind] : kTypeNames[0];
}

// Type is left out, as are any fields of a derived class, so the target keeps its own kind.
void CDialogAction::CopyTo(CDialogAction& other) const {
  other.Id = Id;
  std::memcpy(other.Label, Label, sizeof Label);
  other.Lacs = Lacs;
  other.Npci = Npci;
  other.inactive = inactive;
}

void CDialogAction::Serialize(CWideChunkFile& file) {
  // The kind is the class's: the stored one is written back but never changes the class.
  int32_t kind = Type;
  // The locals are stored back in both directions; when writing they simply return the values they
  // came from.
  int32_t id = Id;
  int32_t npci = Npci;
  file.BeginChunk("aDlg");
  file.ItemWideBuffer("labl", Label);
  file.Item("lacs", &Lacs, 1);
  file.ItemI32("actT", &kind).ItemI32("npci", &npci);
  file.Item("inac", &inactive, 1);
  file.ItemI32("acID", &id);
  file.EndChunk("aDlg");
  Id = id;
  Npci = npci;
}

// Reports only while the debug setting is on; without debug settings it does nothing.
void CDialogAction::Begin(const CGameTime& time) {
  if (gGameDebugFeel && gGameDebugFeel->Report_dialog_actions)
    CConsole::print("Begin dialog action: %s\n", GetDialogActionTypeName(Type));
}
