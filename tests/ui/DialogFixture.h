// Dialogs made in memory for the dialog tests: owners, dialogs and actions of every kind with
// every field away from its default, and a scratch folder with the settings in place.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/FileSystem.h"
#include "core/WideChunkFile.h"
#include "properties/CategoryTable.h"
#include "support/FeelSandbox.h"
#include "ui/Dialog.h"
#include "ui/DialogActionAnimationSequence.h"
#include "ui/DialogActionCheckFlag.h"
#include "ui/DialogActionCheckObject.h"
#include "ui/DialogActionChoice.h"
#include "ui/DialogActionComment.h"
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
#include "ui/DialogManager.h"
#include "ui/DialogOwner.h"

namespace dialog_test {

// Copies size() + 1 units, so the terminator goes along: u"LA" takes 3 units, 6 bytes. The length
// of the target is not known here, so the caller must pass an array with room for all of them.
inline void SetLabel(char16_t* to, const std::u16string& text) {
  std::memcpy(to, text.c_str(), (text.size() + 1) * sizeof(char16_t));
}

// Appends without looking for an owner of the same name. The manager's list and the caller share
// one raw pointer, so use the result only while the manager still holds the owner. snprintf cuts a
// name longer than the field.
inline CDialogOwner* AddOwner(CDialogManager& manager, const char* name) {
  CDialogOwner* owner = new CDialogOwner;
  std::snprintf(owner->name, sizeof owner->name, "%s", name);
  manager.Owners.push_back(owner);
  return owner;
}

// Appends at the end of the owner's list, so the order of calls is the order of the dialogs. Apart
// from the name, the dialog keeps what its constructor set.
inline CDialog* AddDialog(CDialogOwner* owner, const char* name) {
  CDialog* dialog = new CDialog;
  std::snprintf(dialog->name, sizeof dialog->name, "%s", name);
  owner->dialogs.push_back(dialog);
  return dialog;
}

// Actions of kinds 1 to 19 in order, ids 101 to 119, labels "L1" to "L19", every field set.
// References stay inside the dialog: choices and random labels name its labels, the jump names
// the dialog itself.
inline void FillEveryKind(CDialog* dialog) {
  // Flags are only named in this function: it sees no manager, so a caller that needs "Paid" or
  // "Warned" to exist adds them itself.
  dialog->playOnce = 1;
  dialog->needsFacing = 1;
  dialog->triggerMask = 6;
  dialog->mode = 2;
  for (uint8_t& attribute : dialog->attributes) attribute = 7;
  dialog->musicCommand = 2;
  dialog->musicVolume = 40;
  std::snprintf(dialog->ownMusic, sizeof dialog->ownMusic, "dialog_tune");
  dialog->behaviour = 13;
  dialog->useStartCamera = 1;
  // The dialog may already hold a text, which is released before the pointer is overwritten;
  // delete[] on null does nothing.
  delete[] dialog->extraText;
  dialog->extraText = CopyText("extra");
  dialog->conditions.push_back({true, "Paid", -1});
  dialog->placements.push_back({"ferryman", "jetty_flag"});
  dialog->startCamera->CameraKind = 1;
  std::snprintf(dialog->startCamera->CameraObject, 128, "start_camera");
  for (int kind = 1; kind <= 19; kind++) {
    CDialogAction* action = dialog->AddAction(kind, -1);
    // A failed assertion returns from this function alone: the caller goes on with a dialog filled
    // only up to the kind before.
    ASSERT_NE(action, nullptr) << kind;
    action->Id = 100 + kind;
    // u'@' + kind gives a letter: kind 1 makes LA, kind 2 LB, kind 3 LC and kind 19 LS. The
    // targets LA, LB and LC used below are therefore the labels of the first three actions.
    SetLabel(action->Label, u"L" + std::u16string(1, char16_t(u'@' + kind)));
    action->Lacs = uint8_t(kind);
    action->Npci = kind * 3;
    // Just the last kind is inactive, so both values of the field occur in one dialog.
    action->inactive = kind == 19 ? 1 : 0;
    // The chain goes by the action's class, not its number. An action takes the first branch whose
    // cast succeeds, so a class derived from another one listed here would have to stand before
    // it. An action that matches no branch keeps just the common fields set above.
    if (auto* a = dynamic_cast<CDialogActionComment*>(action)) {
      a->CommentText = CopyWide(u"A note");
      a->CommentCs = 1;
    } else if (auto* a = dynamic_cast<CDialogActionSpeech*>(action)) {
      a->SpokenText = CopyWide(u"Evening, traveller.");
      a->SpeechCs = 1;
      std::snprintf(a->Speaker, sizeof a->Speaker, "ferryman");
      std::snprintf(a->Listener, sizeof a->Listener, "player");
      std::snprintf(a->SpeechFile, sizeof a->SpeechFile, "\\speech\\ferryman_1.ogg");
      a->WaitLe = 1;
    } else if (auto* a = dynamic_cast<CDialogActionSetFlag*>(action)) {
      a->Flags.push_back({true, "Paid", -1});
      a->Flags.push_back({false, "Warned", -1});
    } else if (auto* a = dynamic_cast<CDialogActionCheckFlag*>(action)) {
      a->Flags.push_back({true, "Paid", -1});
      SetLabel(a->TargetLabel, u"LA");
    } else if (auto* a = dynamic_cast<CDialogActionChoice*>(action)) {
      // i = 0 gives "Yes", label LC, id 200 and Paid as true; i = 1 gives "No", label LB, id 201
      // and Paid as false.
      for (int i = 0; i < 2; i++) {
        a->Options.emplace_back();
        SetLabel(a->Options.back().Text, i ? u"No" : u"Yes");
        SetLabel(a->Options.back().Label, i ? u"LB" : u"LC");
        std::snprintf(a->Options.back().Wave, 260, "\\speech\\answer_%d.ogg", i);
        a->Options.back().Id = 200 + i;
        a->Options.back().Conditions.push_back({i == 0, "Paid", -1});
      }
    } else if (auto* a = dynamic_cast<CDialogActionGenerateEvent*>(action)) {
      a->Script = CopyText("print('hello')");
    } else if (auto* a = dynamic_cast<CDialogActionJumpToLabel*>(action)) {
      SetLabel(a->TargetLabel, u"LB");
      // Taken from the dialog itself, so the jump stays inside it whatever name the caller chose.
      std::snprintf(a->TargetDialog, sizeof a->TargetDialog, "%s", dialog->name);
    } else if (auto* a = dynamic_cast<CDialogActionRandomLabel*>(action)) {
      for (const char16_t* label : {u"LA", u"LB", u"LC"}) {
        a->Labels.emplace_back();
        SetLabel(a->Labels.back().Name, label);
      }
    } else if (auto* a = dynamic_cast<CDialogActionMoveCamera*>(action)) {
      std::snprintf(a->ObjectName, 128, "ferryman");
      std::snprintf(a->ViewName, 128, "Shoulders left");
      std::snprintf(a->CameraObject, 128, "ferryman_camera");
      a->CameraKind = 1;
      a->CameraTime = 2;
      a->TransitionTime = 1.5f;
      a->WaitForCamera = 1;
      std::snprintf(a->AssociatedObject, 128, "jetty");
      std::snprintf(a->AssociatedCamera, 128, "jetty_cam");
      a->Distance = 3;
    } else if (auto* a = dynamic_cast<CDialogActionPlayAnimation*>(action)) {
      std::snprintf(a->ObjectName, 64, "ferryman");
      std::snprintf(a->AnimationName, 64, "wave");
      a->WaitForEnd = 1;
    } else if (auto* a = dynamic_cast<CDialogActionTransferObject*>(action)) {
      std::snprintf(a->Giver, 50, "player");
      std::snprintf(a->Receiver, 50, "ferryman");
      std::snprintf(a->ItemClass, 128, "+Coin");
      a->AmountGiven = 1;
      a->Amount = 2;
      std::snprintf(a->ItemTexture, 260, "coin.tga");
      a->ItemTime = 4;
      a->ItemSlot = 5;
    } else if (auto* a = dynamic_cast<CDialogActionSleep*>(action)) {
      a->Seconds = 0.75f;
    } else if (auto* a = dynamic_cast<CDialogActionWaitForEvent*>(action)) {
      std::snprintf(a->EventName, 64, "ARRIVED");
      std::snprintf(a->CharacterName, 64, "ferryman");
    } else if (auto* a = dynamic_cast<CDialogActionCheckObject*>(action)) {
      std::snprintf(a->CharacterName, 50, "player");
      std::snprintf(a->ItemClass, 128, "+Coin");
      SetLabel(a->TargetLabel, u"LC");
    } else if (auto* a = dynamic_cast<CDialogActionAnimationSequence*>(action)) {
      a->Entries.push_back({"ferryman", "bow", 0.5f});
      a->Entries.push_back({"guard", "nod", 1.0f});
    } else if (auto* a = dynamic_cast<CDialogActionScreenFade*>(action)) {
      a->Seconds = 0.5f;
      const uint8_t colour[4] = {10, 20, 30, 255};
      std::memcpy(a->Color, colour, 4);
      a->Wait = 1;
    } else if (auto* a = dynamic_cast<CDialogActionMoveCharactersToFlags*>(action)) {
      a->Placements.push_back({"guard", "gate_flag"});
    } else if (auto* a = dynamic_cast<CDialogActionRotateCharacter*>(action)) {
      std::snprintf(a->Character, 100, "guard");
      std::snprintf(a->Target, 100, "player");
    }
  }
}

// DUNVARROW_WRITE_FUZZ_SEEDS=1 copies a file a test made into the corpus of a fuzz target.
inline void WriteFuzzSeed(const std::filesystem::path& made, const char* target, const char* name) {
  const char* write = std::getenv("DUNVARROW_WRITE_FUZZ_SEEDS");
  const char* source = std::getenv("DUNVARROW_SOURCE");
  // Both variables are needed and the first must start with '1'; an ordinary test run leaves here
  // and writes nothing into the source tree.
  if (!write || *write != '1' || !source) return;
  const std::filesystem::path seeds = std::filesystem::path(source) / "fuzz/corpus" / target;
  std::filesystem::create_directories(seeds);
  // A later run replaces the seed; without this option copy_file reports an error when the name is
  // already there.
  std::filesystem::copy_file(made, seeds / name, std::filesystem::copy_options::overwrite_existing);
}

// A chunk file of one outer chunk whose contents are written item by item, for contents the
// engine itself never writes.
template <class F>
void WriteRawChunkFile(const char* path, const char* tag, F&& items) {
  // The callback runs between BeginChunk and EndChunk, so what it writes lands inside the outer
  // chunk, and it has to end the chunks it begins. The assertions leave only this function, so the
  // caller goes on after a failure.
  CWideChunkFile file;
  ASSERT_TRUE(file.Open(CChunkFile::MODE_WRITE, path));
  file.BeginChunk(tag);
  items(file);
  file.EndChunk(tag);
  ASSERT_TRUE(file.Close());
}

// The settings, a scratch program folder read outside the game's start mode, and the category
// table's default rows (the dialogs' attributes follow its group 2).
class DialogTest : public test_support::FeelSandbox {
 protected:
  // The base goes first, so the sandbox stands before the rest is set. The file system's mode is
  // global and is remembered before it changes.
  void SetUp() override {
    FeelSandbox::SetUp();
    SavedMode = gFileSystem.IsGameMode();
    gFileSystem.SetGameMode(false);
    gCategoryTable.FillDefaultRows();
  }
  // Undoes SetUp in reverse: the manager is emptied while the sandbox still stands, and the mode
  // goes back before the base cleans up.
  void TearDown() override {
    Manager.Clear();
    gFileSystem.SetGameMode(SavedMode);
    FeelSandbox::TearDown();
  }

  CDialogManager Manager;
  bool SavedMode = true;
};

}  // namespace dialog_test
