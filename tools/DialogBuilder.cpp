// Makes the demo's string tables and Riverside's dialog file in a data folder:
//   dunvarrow_dialogs <texts folder> <data folder>
// The five tab-separated texts of the texts folder (names, menus, items, a quest, monsters) are
// imported and saved as the string tables the game loads at start-up into "globals". The dialog
// file holds the ferryman's cutscene (the level's dialog controller readies it while the screen
// is dark, the camera turns to his camera, he speaks his three lines over the Toll House's tune,
// and the meeting is marked by a flag even when skipped: the flag's action carries the
// "SkipDialog" label), his later word once he has been met, and the guard's.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/Console.h"
#include "core/FileSystem.h"
#include "core/WideChunkFile.h"
#include "properties/CategoryTable.h"
#include "ui/Dialog.h"
#include "ui/DialogActionComment.h"
#include "ui/DialogActionEnd.h"
#include "ui/DialogActionGenerateEvent.h"
#include "ui/DialogActionMoveCamera.h"
#include "ui/DialogActionSetFlag.h"
#include "ui/DialogActionSpeech.h"
#include "ui/DialogManager.h"
#include "ui/DialogOwner.h"
#include "ui/UIStringTable.h"

namespace {

const char* const kTables[] = {"nameStrings", "systemStrings", "iteminfos", "quests", "monsters"};

bool MakeStringTables(const std::string& texts, const std::string& globals) {
  for (const char* name : kTables) {
    CUIStringTable table;
    if (!table.ImportText((texts + "/" + name + ".txt").c_str())) return false;
    if (!table.Save((globals + "/" + name + ".gamestr").c_str())) return false;
  }
  return true;
}

void SetLabel(char16_t* to, const char16_t* text) {
  std::memcpy(to, text, (std::char_traits<char16_t>::length(text) + 1) * sizeof(char16_t));
}

int gNextId = 1;

template <class T>
T* Add(CDialog* dialog, int kind) {
  T* action = static_cast<T*>(dialog->AddAction(kind, -1));
  action->Id = gNextId++;
  return action;
}

CDialogActionSpeech* Say(CDialog* dialog, const char* speaker, const char* listener,
                         const char16_t* text, const char* file) {
  auto* speech = Add<CDialogActionSpeech>(dialog, DAT_SPEECH);
  std::snprintf(speech->Speaker, sizeof speech->Speaker, "%s", speaker);
  std::snprintf(speech->Listener, sizeof speech->Listener, "%s", listener);
  speech->SpokenText = CopyWide(text);
  // The speech file follows the sounds folder directly.
  if (file) std::snprintf(speech->SpeechFile, sizeof speech->SpeechFile, "\\speech\\%s.ogg", file);
  return speech;
}

CDialog* NewDialog(CDialogOwner* owner, const char* name, int mode, int trigger) {
  CDialog* dialog = new CDialog;
  std::snprintf(dialog->name, sizeof dialog->name, "%s", name);
  dialog->mode = mode;
  dialog->triggerMask = trigger;
  owner->dialogs.push_back(dialog);
  return dialog;
}

CDialogOwner* NewOwner(CDialogManager& manager, const char* name) {
  CDialogOwner* owner = new CDialogOwner;
  std::snprintf(owner->name, sizeof owner->name, "%s", name);
  manager.Owners.push_back(owner);
  return owner;
}

bool MakeRiversideDialogs(const std::string& dialogs) {
  CDialogManager manager;
  manager.AddFlag("MetFerryman");

  CDialogOwner* ferryman = NewOwner(manager, "ferryman");
  // Met on the jetty (trigger 1), once: a cutscene with the Toll House's tune.
  CDialog* meeting = NewDialog(ferryman, "meeting", 1, 1);
  meeting->playOnce = 1;
  meeting->musicCommand = 2;
  std::snprintf(meeting->ownMusic, sizeof meeting->ownMusic, "tollhouse");
  // The level's dialog controller readies the scene while the screen is dark: a dialog's own
  // controller class ("+DialogScriptController") and start events are those it is made with.
  auto* note = Add<CDialogActionComment>(meeting, DAT_COMMENT);
  note->CommentText = CopyWide(u"The ferryman greets the traveller at the jetty.");
  auto* camera = Add<CDialogActionMoveCamera>(meeting, DAT_MOVECAMERA);
  camera->CameraKind = 1;
  std::snprintf(camera->CameraObject, sizeof camera->CameraObject, "ferryman_camera");
  camera->CameraTime = 1;
  camera->TransitionTime = 2;
  camera->WaitForCamera = 1;
  Say(meeting, "ferryman", "player", u"Evening, traveller. The river runs high tonight.",
      "ferryman_1");
  Say(meeting, "ferryman", "player", u"Two coins for the crossing, and mind the rail.",
      "ferryman_2");
  Say(meeting, "ferryman", "player",
      u"The toll house lies beyond the gate. They do not like strangers there.", "ferryman_3");
  auto* met = Add<CDialogActionSetFlag>(meeting, DAT_SETFLAG);
  SetLabel(met->Label, u"SkipDialog");
  met->Flags.push_back({true, "MetFerryman", -1});
  auto* said = Add<CDialogActionGenerateEvent>(meeting, DAT_GENERATEEVENT);
  said->Script = CopyText("print('Riverside: the ferryman has had his say')");
  Add<CDialogActionEnd>(meeting, DAT_END);

  // Spoken to (trigger 2) once he has been met.
  CDialog* later = NewDialog(ferryman, "later", 2, 2);
  later->conditions.push_back({true, "MetFerryman", -1});
  Say(later, "ferryman", "player", u"Two coins for the crossing, and mind the rail.",
      "ferryman_2");

  CDialogOwner* guard = NewOwner(manager, "guard");
  CDialog* gate = NewDialog(guard, "gate", 2, 2);
  Say(gate, "guard", "player", u"Halt. The toll house takes no strangers after dark.", nullptr);

  return manager.SerializeFile(0, (dialogs + "/riverside.dialog").c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <texts folder> <data folder>\n", argv[0]);
    return 2;
  }
  sConsoleOptions options;
  options.saveToFile = false;
  CConsole::SetOptions(options);
  gFileSystem.SetGameMode(false);
  const std::string data = argv[2];
  // The dialogs' attribute bytes follow the category table's groups, as the game reads them.
  gCategoryTable.FillDefaultRows();
  std::ifstream categories(data + "/globals/Categories.set", std::ios::binary);
  std::stringstream text;
  text << categories.rdbuf();
  gCategoryTable.Read(text.str());
  std::filesystem::create_directories(data + "/dialogs");
  if (!MakeStringTables(argv[1], data + "/globals")) return 1;
  return MakeRiversideDialogs(data + "/dialogs") ? 0 : 1;
}
