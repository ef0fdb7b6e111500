// A spoken line: the speaker says the text to the listener, with a speech file or for a time by
// its length.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/GlobalTimer.h"
#include "ui/DialogAction.h"
#include "world/manager/LiveObjectRef.h"

class CDialogActionSpeech : public CDialogAction {
 public:
  CDialogActionSpeech() : CDialogAction(DAT_SPEECH) {}
  ~CDialogActionSpeech() override;
  void CopyTo(CDialogAction& other) const override;
  CDialogAction* Clone() const override { return CloneAs(*this); }
  void GetText2(std::u16string& out) const override;
  void Serialize(CWideChunkFile& file) override;
  void Begin(const CGameTime& time) override;
  int Update(const CGameTime& time) override;
  void End(const CGameTime& time) override;
  // The line plays without a speaking character (the dialog player element).
  void ForgetCharacters() {
    SpeakerObject.Clear();
    ListenerObject.Clear();
  }

  char16_t* SpokenText = nullptr;  // "spTx": the line
  uint8_t SpeechCs = 0;  // "spCs": carried and written back
  char Speaker[50] = "";  // "acts": the speaking object's name
  char Listener[50] = "";  // "spto": the listening object's name
  char SpeechFile[260] = "";  // "spwv": relative to the sounds folder; empty for none
  uint8_t WaitLe = 0;  // "wtle": carried and written back

 private:
  void ShowLine();

  int State = 0;  // 0 not begun, 1 begun, 2 speaking
  CLiveObjectRef SpeakerObject;
  CLiveObjectRef ListenerObject;
  CGameTime EndTime;
  CGameTime NextEyeMove;
  // The sound thread sets it to 1 as the speech starts and back to 0 as it ends.
  std::shared_ptr<std::atomic<int>> Playing = std::make_shared<std::atomic<int>>(0);
  bool Heard = false;
};
