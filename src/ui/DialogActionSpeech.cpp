#include "ui/DialogActionSpeech.h"

#include <cstring>

#include "core/WideChunkFile.h"

CDialogActionSpeech::~CDialogActionSpeech() {
  delete[] SpokenText;
}

void CDialogActionSpeech::CopyTo(CDialogAction& other) const {
  CDialogAction::CopyTo(other);
  auto* copy = dynamic_cast<CDialogActionSpeech*>(&other);
  if (!copy) return;
  delete[] copy->SpokenText;
  copy->SpokenText = CopyWide(SpokenText);
  copy->SpeechCs = SpeechCs;
  std::memcpy(copy->Speaker, Speaker, sizeof Speaker);
  std::memcpy(copy->Listener, Listener, sizeof Listener);
  std::memcpy(copy->SpeechFile, SpeechFile, sizeof SpeechFile);
  copy->WaitLe = WaitLe;
}

void CDialogActionSpeech::GetText2(std::u16string& out) const {
  out = SpokenText ? SpokenText : u"";
}

void CDialogActionSpeech::Serialize(CWideChunkFile& file) {
  CDialogAction::Serialize(file);
  file.BeginChunk("aSpe");
  file.ItemOwnedWideString("spTx", &SpokenText);
  file.Item("spCs", &SpeechCs, 1);
  file.ItemString("acts", Speaker);
  file.ItemString("spto", Listener);
  file.ItemString("spwv", SpeechFile);
  file.Item("wtle", &WaitLe, 1);
  file.EndChunk("aSpe");
}
