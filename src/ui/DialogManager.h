// The dialog manager: loads dialog files ("DLGF" chunk files, one owner a chunk "DLGO" holding its
// dialogs, then the flag names "FLGS"), merges owners of one name across files, keeps the global
// dialog flags, resolves the references between actions after every read, answers lookups and
// keeps its state in saved games. It answers what the world asks of the dialogs
// (world/manager/WorldDialogs.h).
#pragma once

#include <string>
#include <vector>

#include "ui/DialogFlag.h"

#include "core/GlobalTimer.h"
#include "mesh/animation/EventNames.h"
#include "world/manager/WorldDialogs.h"

class CBaseObject;
class CChunkFile;
class CDialogOwner;

class CDialogManager : public CWorldDialogs {
 public:
  CDialogManager() = default;
  ~CDialogManager() override;
  CDialogManager(const CDialogManager&) = delete;
  CDialogManager& operator=(const CDialogManager&) = delete;

  // Game start and end: everything is cleared and hasErrors with it; Reset also clears the
  // running dialog state.
  void Reset();
  void Unload();
  // Drops the running dialog without its end sequence (a scene change); dialogs come with the
  // user-interface code.
  void ClearRunningDialog() {}
  // The per-frame update of the running dialog, last in the world update.
  void Update(const CGameTime& time) override {}
  // Starts the first dialog of the owner whose trigger mask and conditions match; none when the
  // owner has no dialogs, as until the dialogs come.
  void StartDialog(const char* ownerName, CBaseObject* owner, int triggerMask,
                   const char* dialogName, const CGameTime& time) override {
    if (StartObserver) StartObserver(ownerName, owner, triggerMask);
  }
  // Sees every start request while the dialogs are not there to answer them.
  void (*StartObserver)(const char* ownerName, CBaseObject* owner, int triggerMask) = nullptr;

  // Deletes every owner with its dialogs and actions, and empties the flags, the participants
  // and the list of dialog files.
  void Clear();
  // Reads (mode 1) or writes (mode 0) one dialog file. Reading adds to what is loaded: an owner
  // of a known name hands its dialogs to the known one, a known flag name adds nothing; the
  // references are resolved afterwards. A file that cannot be opened is reported and adds
  // nothing. False when the file could not be read or written.
  bool SerializeFile(int mode, const char* path);
  // Looks up what the actions and conditions name: flags (their index), the labels of choices,
  // jumps and random labels, and the camera objects of camera moves. A missing label or dialog
  // sets hasErrors and stops; nothing is done while hasErrors is set.
  void ResolveReferences();

  // Lookups by name in any letter case: -1, or state 0, for none.
  int FindOwner(const char* ownerName) const;
  int FindFlag(const char* flagName) const;
  int GetFlagState(const char* flagName) const;
  // Sets the named flag's state; an unknown name is ignored.
  void SetFlagState(const char* flagName, bool value);
  // Appends a flag of state 0 unless one of that name exists.
  void AddFlag(const char* flagName);
  // The owner, dialog and action indices of the action with the id, in file order; for a choice
  // the id of its options is compared too and *option is that option's index (-1 otherwise).
  // False when no action has the id.
  bool FindActionById(int id, int* owner, int* dialog, int* action, int* option) const;
  // Adds the sounds and music the loaded dialogs name to the distribution report.
  void ReportDistributionFiles() const;

  // The loaded owners in file order, names unique in any letter case.
  std::vector<CDialogOwner*> Owners;
  // Set by the reference resolver when a label or dialog an action names is missing; while set
  // no dialog starts. Only Reset and Unload clear it.
  bool hasErrors = false;
  // Full paths of the dialog files read into the manager, in order; saved games keep them.
  std::vector<std::string> DialogFiles;
  // Dialog files are read through the globals archive (the game's start mode keeps them there).
  bool DialogFilesFlag = false;
  // The global dialog flags, in the order the files declare them.
  using sDialogFlag = ::sDialogFlag;
  std::vector<sDialogFlag> Flags;
  // A character changed into another object: the dialogs' participants follow it.
  void ReplaceParticipant(CBaseObject* old, CBaseObject* replacement) override {
    if (AwaitedObject == old) AwaitedObject = replacement;
    for (CBaseObject*& p : Participants)
      if (p == old) p = replacement;
  }
  // The characters taking part in the running dialog; the running dialogs fill it.
  std::vector<CBaseObject*> Participants;
  bool IsParticipant(const CBaseObject* object) const override {
    for (const CBaseObject* p : Participants)
      if (p == object) return true;
    return false;
  }
  void RemoveParticipant(const CBaseObject* object) override {
    for (size_t i = 0; i < Participants.size();) {
      if (Participants[i] == object) {
        Participants.erase(Participants.begin() + long(i));
      } else {
        ++i;
      }
    }
  }
  // The saved game's dialog section: counted chunk "Fils" (the files, relative to the dialogs
  // folder), chunk "DSta" (per owner its name and per dialog its name and played mark) and
  // counted chunk "GlFl" (the flag states in order). Reading clears the manager, loads the files
  // again in their order, marks the dialogs that still exist by name and gives the flags their
  // states by position.
  void SerializeState(CChunkFile& file);

  // Whether a dialog runs now (idle characters then take their dialog idle); set by the running
  // dialogs, which come with the user-interface code.
  bool DialogRunning = false;
  bool IsDialogRunning() const override { return DialogRunning; }
  // A dialog waiting for an object to receive an event: the object's notification of exactly
  // that event ends the wait.
  CBaseObject* AwaitedObject = nullptr;
  eventtype AwaitedEvent;
  void ObjectNotified(const CBaseObject* object, const eventtype& event) override {
    if (AwaitedObject == object && AwaitedEvent == event) {
      AwaitedObject = nullptr;
      AwaitedEvent = eventtype{gEventNames.GetCode(""), 0};
    }
  }
};

extern CDialogManager gDialogManager;
