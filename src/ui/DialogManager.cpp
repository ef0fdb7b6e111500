/*
 * Owns the loaded dialogs and the global flags. SerializeFile reads a dialog file into what is
 * already there, merging owners by name, and then has ResolveReferences turn the names held by
 * conditions and actions into indices. A missing label or dialog sets hasErrors, which turns later
 * resolving into a no-op until Reset or Unload. Lookups by name walk the lists in order and ignore
 * letter case.
 */
#include "ui/DialogManager.h"

#include <cstring>

#include "core/ChunkFile.h"
#include "core/Console.h"
#include "core/DistReport.h"
#include "core/PakFile.h"
#include "core/WideChunkFile.h"
#include "platform/Ascii.h"
#include "properties/GameDebugFeel.h"
#include "properties/GlobalFeel.h"
#include "properties/MainFeel.h"
#include "ui/Dialog.h"
#include "ui/DialogActionChoice.h"
#include "ui/DialogActionJumpToLabel.h"
#include "ui/DialogActionMoveCamera.h"
#include "ui/DialogActionRandomLabel.h"
#include "ui/DialogActionSpeech.h"
#include "ui/DialogLabel.h"
#include "ui/DialogOwner.h"
#include "world/manager/ObjectManager.h"
#include "world/objects/BaseObject.h"

CDialogManager gDialogManager;

namespace {

// The world reaches the dialogs through its interface.
const bool kInstalled = (gWorldDialogs = &gDialogManager, true);

}  // namespace

CDialogManager::~CDialogManager() {
  // At the program's exit the sound engine, another global, may already be gone: a line still
  // speaking is not stopped through it.
  CurrentAction = nullptr;
  Clear();
}

void CDialogManager::Reset() {
  Clear();
  hasErrors = false;
}

void CDialogManager::Unload() {
  Clear();
  hasErrors = false;
}

// This leaves hasErrors as it is; Reset and Unload clear it themselves.
void CDialogManager::Clear() {
  // The running dialog is one of those deleted.
  ClearRunningDialog();
  for (CDialogOwner* owner : Owners) delete owner;
  Owners.clear();
  Flags.clear();
  Participants.clear();
  DialogFiles.clear();
}

int CDialogManager::FindOwner(const char* ownerName) const {
  if (!ownerName) return -1;
  for (size_t i = 0; i < Owners.size(); i++)
    if (EqualsNoCase(Owners[i]->name, ownerName)) return int(i);
  return -1;
}

int CDialogManager::FindFlag(const char* flagName) const {
  if (!flagName) return -1;
  for (size_t i = 0; i < Flags.size(); i++)
    if (EqualsNoCase(Flags[i].Name, flagName)) return int(i);
  return -1;
}

int CDialogManager::GetFlagState(const char* flagName) const {
  const int index = FindFlag(flagName);
  // An unknown flag reads as 0, just like one that is off. FindFlag tells the two apart.
  return index >= 0 && Flags[size_t(index)].Value ? 1 : 0;
}

void CDialogManager::SetFlagState(const char* flagName, bool value) {
  const int index = FindFlag(flagName);
  if (index >= 0) Flags[size_t(index)].Value = value;
}

void CDialogManager::AddFlag(const char* flagName) {
  if (!flagName || FindFlag(flagName) >= 0) return;
  // The size is taken before the flag is appended, so it is the place the flag will have: with
  // three flags loaded the new one gets index 3.
  Flags.push_back({false, flagName, int(Flags.size())});
}

bool CDialogManager::FindActionById(int id, int* owner, int* dialog, int* action,
                                    int* option) const {
  for (size_t o = 0; o < Owners.size(); o++) {
    const std::vector<CDialog*>& dialogs = Owners[o]->dialogs;
    for (size_t d = 0; d < dialogs.size(); d++) {
      const std::vector<CDialogAction*>& actions = dialogs[d]->actions;
      for (size_t a = 0; a < actions.size(); a++) {
        // Here -2 means no match, -1 the action itself and 0 or more the option of a choice. The
        // action's own id goes first, since options are compared only while this is still -2. The
        // outputs are written only on a match, and each pointer may be null.
        int found = -2;  // no match
        if (actions[a]->Id == id) found = -1;
        if (const auto* choice = dynamic_cast<const CDialogActionChoice*>(actions[a])) {
          for (size_t c = 0; c < choice->Options.size() && found == -2; c++)
            if (choice->Options[c].Id == id) found = int(c);
        }
        if (found == -2) continue;
        if (owner) *owner = int(o);
        if (dialog) *dialog = int(d);
        if (action) *action = int(a);
        if (option) *option = found;
        return true;
      }
    }
  }
  return false;
}

bool CDialogManager::SerializeFile(int mode, const char* path) {
  if (!path || (mode != CChunkFile::MODE_READ && mode != CChunkFile::MODE_WRITE)) return false;
  CWideChunkFile file;
  if (mode == CChunkFile::MODE_READ && DialogFilesFlag) file.Pak = &gGlobalsPak;
  if (!file.Open(mode, path)) {
    CConsole::print(1, mode == CChunkFile::MODE_READ ? "Cannot open dialog file %s"
                                                     : "Cannot write dialog file %s",
                    path);
    return false;
  }
  const bool reading = mode == CChunkFile::MODE_READ;
  file.BeginChunk("DLGF");
  int32_t count = reading ? 0 : int32_t(Owners.size());
  file.ItemI32("nOwn", &count);
  for (int32_t i = 0; i < count; i++) {
    // The count comes from the file when reading, so the loop also stops when no further owner
    // chunk is found.
    if (!file.BeginNextChunk("DLGO")) break;
    if (reading) {
      CDialogOwner* owner = new CDialogOwner;
      owner->Serialize(file);
      // The name is known only once the whole owner has been read. An owner already loaded takes
      // the dialogs through MergeDialogs and the temporary one is deleted, which keeps the names
      // in Owners unique.
      const int known = FindOwner(owner->name);
      if (known >= 0) {
        Owners[size_t(known)]->MergeDialogs(*owner);
        delete owner;
      } else {
        Owners.push_back(owner);
      }
    } else {
      Owners[size_t(i)]->Serialize(file);
    }
    file.EndChunk("DLGO");
  }

  file.BeginChunk("FLGS");
  count = reading ? 0 : int32_t(Flags.size());
  file.ItemI32("nFlg", &count);
  for (int32_t i = 0; i < count; i++) {
    char name[sDialogFlag::kNameSize] = "";
    if (!reading) std::strncpy(name, Flags[size_t(i)].Name.c_str(), sizeof name - 1);
    const long before = file.Tell();
    file.ItemString("flNm", name);
    // A count larger than the names that follow would keep the loop running at one spot, so it
    // stops as soon as an item no longer moves the file position.
    if (!file.AdvancedFrom(before)) break;
    // AddFlag passes over known names, so a flag declared again by another file keeps its present
    // state.
    if (reading && file.ItemFound()) AddFlag(name);
  }
  file.EndChunk("FLGS");
  file.EndChunk("DLGF");
  const bool ok = file.Close();
  // This runs after each file, so a jump's target must be loaded by the end of the file that names
  // it. If it is missing, hasErrors is set, and files read later are no longer resolved.
  if (reading) ResolveReferences();
  return ok;
}

namespace {

// "Dialog Error: Missing label" with the owner, the dialog holding the label, the label, and
// where it is named.
void MissingLabel(const char* owner, const char* target, const char16_t* label,
                  const char* dialog, const char* kind) {
  // The first path is where the label was looked for, the second where it is named: a jump in
  // dialog A to label "end" of dialog B gives owner\B\end, then owner\A\JumpToLabel.
  CConsole::print(1, "Dialog Error: Missing label '%s\\%s\\%s'. Check '%s\\%s\\%s'", owner, target,
                  LabelText(label).c_str(), owner, dialog, kind);
}

}  // namespace

// All owners are gone through again on each call, not just new ones, because merging can change
// the dialog lists that the stored indices refer to.
void CDialogManager::ResolveReferences() {
  if (hasErrors) return;
  for (CDialogOwner* owner : Owners) {
    for (CDialog* dialog : owner->dialogs) {
      for (sDialogFlag& condition : dialog->conditions) {
        condition.Index = FindFlag(condition.Name.c_str());
        // An unknown flag keeps index -1 and is only reported, without setting hasErrors. The
        // Polish message says that the flag in the properties of this dialog of this character is
        // wrong.
        if (condition.Index < 0)
          CConsole::print(1, "Zla flaga \"%s\" w properties dialogu \"%s\" w postaci \"%s\".",
                          condition.Name.c_str(), dialog->name, owner->name);
      }
      for (CDialogAction* action : dialog->actions) {
        if (auto* choice = dynamic_cast<CDialogActionChoice*>(action)) {
          for (sDialogChoiceOption& option : choice->Options) {
            // Options lead only to labels of their own dialog. The first missing one stops the
            // whole pass, so whatever comes after it is not resolved.
            option.TargetIndex = dialog->FindActionByLabel(option.Label);
            if (option.TargetIndex < 0) {
              MissingLabel(owner->name, dialog->name, option.Label, dialog->name, "Choice");
              hasErrors = true;
              return;
            }
          }
        } else if (auto* jump = dynamic_cast<CDialogActionJumpToLabel*>(action)) {
          // A jump may lead into another dialog of the same owner, so the dialog is found first
          // and the label is then searched there. Returning on a negative index also keeps the
          // access to the dialog list below in range.
          jump->TargetDialogIndex = owner->FindDialog(jump->TargetDialog);
          if (jump->TargetDialogIndex < 0) {
            CConsole::print(1, "Dialog Error: Missing dialog '%s\\%s'. Check '%s\\%s\\%s'",
                            owner->name, jump->TargetDialog, owner->name, dialog->name,
                            "JumpToLabel");
            hasErrors = true;
            return;
          }
          const CDialog* target = owner->dialogs[size_t(jump->TargetDialogIndex)];
          jump->TargetActionIndex = target->FindActionByLabel(jump->TargetLabel);
          if (jump->TargetActionIndex < 0) {
            MissingLabel(owner->name, target->name, jump->TargetLabel, dialog->name,
                         "JumpToLabel");
            hasErrors = true;
            return;
          }
        } else if (auto* random = dynamic_cast<CDialogActionRandomLabel*>(action)) {
          for (sDialogRandomLabel& label : random->Labels) {
            label.TargetIndex = dialog->FindActionByLabel(label.Name);
            if (label.TargetIndex < 0) {
              MissingLabel(owner->name, dialog->name, label.Name, dialog->name, "RandomLabel");
              hasErrors = true;
              return;
            }
          }
        } else if (auto* camera = dynamic_cast<CDialogActionMoveCamera*>(action)) {
          // Camera objects are checked only for CameraKind 1 and with the debug setting on. The
          // check stores nothing and leaves hasErrors alone; without an object manager each camera
          // checked is reported.
          if (camera->CameraKind != 1 || !gGameDebugFeel ||
              !gGameDebugFeel->Report_missing_objects_in_dialogs)
            continue;
          const CBaseObject* object =
              gObjectManager ? gObjectManager->FindObjectByName(camera->CameraObject) : nullptr;
          if (!object || !(object->kind & OBJ_CAMERA))
            CConsole::print(2, "Dialog warning: Missing Camera Object or bad object '%s'. Check "
                            "'%s\\%s\\%s'",
                            camera->CameraObject, owner->name, dialog->name, "MoveCamera");
        }
      }
    }
  }
}

void CDialogManager::ReportDistributionFiles() const {
  // Speech files follow the sounds folder directly; music is named without folder or extension.
  const std::string sounds = gMainFeel ? gMainFeel->GetSoundsDirectory() : "";
  const std::string music = gMainFeel ? gMainFeel->SoundsFolder() : std::string("Sounds");
  const char* extension = gGlobalFeel ? gGlobalFeel->Music_files_extension : "ogg";
  for (const std::string& file : DialogFiles) DistReportAddFile(file.c_str());
  for (const CDialogOwner* owner : Owners) {
    for (const CDialog* dialog : owner->dialogs) {
      // With the folder "Sounds", the music "theme" and the extension "ogg" this adds
      // Sounds\theme.ogg.
      if (dialog->ownMusic[0])
        DistReportAddFile((music + "\\" + dialog->ownMusic + "." + extension).c_str());
      for (const CDialogAction* action : dialog->actions) {
        if (const auto* speech = dynamic_cast<const CDialogActionSpeech*>(action)) {
          // The path is joined the same way as in CDialogActionSpeech::Update, so the report names
          // the file that is played. No separator is put between folder and file; a change to one
          // place must be made in the other.
          if (speech->SpeechFile[0]) DistReportAddFile((sounds + speech->SpeechFile).c_str());
        } else if (const auto* choice = dynamic_cast<const CDialogActionChoice*>(action)) {
          for (const sDialogChoiceOption& option : choice->Options)
            if (option.Wave[0]) DistReportAddFile((sounds + option.Wave).c_str());
        }
      }
    }
  }
}
