// A spoken line: the speaker says the text to the listener, with a speech file or for a time by
// its length.
#pragma once

#include <cstdint>

#include "ui/DialogAction.h"

class CDialogActionSpeech : public CDialogAction {
 public:
  CDialogActionSpeech() : CDialogAction(DAT_SPEECH) {}
  ~CDialogActionSpeech() override;
  void CopyTo(CDialogAction& other) const override;
  CDialogAction* Clone() const override { return CloneAs(*this); }
  void GetText2(std::u16string& out) const override;
  void Serialize(CWideChunkFile& file) override;

  char16_t* SpokenText = nullptr;  // "spTx": the line
  uint8_t SpeechCs = 0;  // "spCs": carried and written back
  char Speaker[50] = "";  // "acts": the speaking object's name
  char Listener[50] = "";  // "spto": the listening object's name
  char SpeechFile[260] = "";  // "spwv": relative to the sounds folder; empty for none
  uint8_t WaitLe = 0;  // "wtle": carried and written back
};
