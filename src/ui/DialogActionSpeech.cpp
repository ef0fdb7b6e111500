/*
 * Plays one spoken line of a dialog. Begin finds the speaker and the listener, the first Update
 * starts the sound and shows the text, and later ones drive the speaker's talk value and eye
 * movement until the line is over. The sound side reports through the shared Playing flag; Heard
 * remembers that it was seen at 1, so that a 0 after it means the end and not a start still to
 * come. End cuts the line short.
 */
#include "ui/DialogActionSpeech.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "characters/BaseCharacterObject.h"
#include "core/Random.h"
#include "core/UnicodeText.h"
#include "core/WideChunkFile.h"
#include "platform/Ascii.h"
#include "properties/GlobalFeel.h"
#include "properties/MainFeel.h"
#include "sound/SoundEngine.h"
#include "ui/DialogManager.h"
#include "ui/DialogOwner.h"
#include "ui/LEUserInterfaceScreen.h"
#include "ui/UIStringTable.h"
#include "world/templates/BaseTemplate.h"

CDialogActionSpeech::~CDialogActionSpeech() {
  delete[] SpokenText;
}

void CDialogActionSpeech::CopyTo(CDialogAction& other) const {
  CDialogAction::CopyTo(other);
  auto* copy = dynamic_cast<CDialogActionSpeech*>(&other);
  if (!copy) return;
  // Each action owns its text, so the target's old line is freed before it gets a copy of its own.
  // The target must be another action than this one, whose text would otherwise be gone before it
  // is copied.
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

namespace {

double SecondsOf(const CGameTime& time) {
  // Value counts timer ticks, so dividing by the frequency gives seconds.
  return double(time.Value) / CGlobalTimer::GetFrequency();
}

CGameTime After(const CGameTime& time, double seconds) {
  CGameTime step;
  step.Set(seconds);
  return time + step;
}

// The next moment the speaker's eyes move.
CGameTime NextEyeMoveAfter(const CGameTime& time) {
  const CGlobalFeel* feel = gGlobalFeel;
  if (!feel) return After(time, 2);
  return After(time, feel->Eye_rotate_time_delay +
                         RandomFloat(RANDOM_VISUAL) * feel->Eye_rotate_time_delay_var);
}

}  // namespace

void CDialogActionSpeech::Begin(const CGameTime& time) {
  CDialogAction::Begin(time);
  State = 1;
  SpeakerObject.Set(gDialogManager.FindDialogObject(Speaker));
  ListenerObject.Set(gDialogManager.FindDialogObject(Listener));
  if (SpeakerObject.Get()) NextEyeMove = NextEyeMoveAfter(time);
  Playing->store(0);
  Heard = false;
}

int CDialogActionSpeech::Update(const CGameTime& time) {
  CBaseObject* speaker = SpeakerObject.Get();
  // The first Update after Begin only starts the line. The speech file is looked at only when
  // there is text, so a line without text plays no sound and ends at the next Update.
  if (State == 1) {
    gDialogManager.AddParticipant(speaker);
    gDialogManager.AddParticipant(ListenerObject.Get());
    EndTime = time;
    const size_t length = WideLength(SpokenText);
    if (length > 0) {
      if (SpeechFile[0]) {
        // A flag of its own for each play: the sound thread may still write the last one's end.
        Playing = std::make_shared<std::atomic<int>>(0);
        Heard = false;
        const std::string path =
            std::string(gMainFeel ? gMainFeel->GetSoundsDirectory() : "") + SpeechFile;
        gSoundEngine.PlaySpeech(path.c_str(), Playing, speaker ? speaker->GetSoundStub() : nullptr);
      }
      // Reading time is 0.05 seconds a character, so 40 characters stay for 2 seconds. A sound
      // that is heard overrides this: it holds the line while it plays and ends it when it stops,
      // be that sooner or later.
      EndTime = After(time, 0.05 * double(length));
      if (gDialogManager.ShowsDialogText()) ShowLine();
    }
    State = 2;
    return kKeepRunning;
  }
  // A line that has finished or was ended has State 0 and reports done without touching the screen
  // again.
  if (State != 2) return kDone;
  const int playing = Playing->load();
  if (playing == 1) Heard = true;
  // The flag is polled once an Update, so a sound that starts and stops between two of them is not
  // noticed, and the line then lasts its reading time.
  if (Heard && playing == 0) {
    EndTime = time;
    Heard = false;
  }
  if (auto* character = dynamic_cast<CBaseCharacterObject*>(speaker)) {
    character->SetDialogTalkValue(gSoundEngine.GetSpeechLevel(float(SecondsOf(time))));
    const CGlobalFeel* feel = gGlobalFeel;
    if (feel && time > NextEyeMove) {
      // Doubling a random number and taking 1 away spreads it to both sides of zero. With 0.75
      // drawn and a variation of 30 the result is 0.5 * 30 * 0.01 = 0.15.
      const float h = (2 * RandomFloat(RANDOM_VISUAL) - 1) *
                      feel->Eye_rotate_horizontal_angle_var * 0.01f;
      const float v = (2 * RandomFloat(RANDOM_VISUAL) - 1) *
                      feel->Eye_rotate_vertical_angle_var * 0.01f;
      const float d = feel->Eye_rotate_stay_time +
                      RandomFloat(RANDOM_VISUAL) * feel->Eye_rotate_stay_time_var;
      character->SetDialogHeadMotion(h, v, d);
      NextEyeMove = NextEyeMoveAfter(time);
    }
  }
  if (Heard || time < EndTime) return kKeepRunning;
  if (gDialogManager.ShowsDialogText()) {
    if (CLEUserInterfaceScreen* screen = gDialogHost.CurrentScreen ? gDialogHost.CurrentScreen()
                                                                   : nullptr)
      screen->OnSetDialogText(nullptr, nullptr, nullptr, 1);
  }
  State = 0;
  return kDone;
}

void CDialogActionSpeech::End(const CGameTime& time) {
  // A sound that was asked for may not have started yet and still show 0, so a speaking line with
  // a speech file is stopped as well.
  if (Playing->load() == 1 || (State == 2 && SpeechFile[0])) gSoundEngine.StopSpeech();
  EndTime = time;
  Heard = false;
  State = 0;
}

void CDialogActionSpeech::ShowLine() {
  CLEUserInterfaceScreen* screen =
      gDialogHost.CurrentScreen ? gDialogHost.CurrentScreen() : nullptr;
  if (!screen) return;
  // The name players read: the speaker's entry, or for a dialog started on another object the
  // entry of that object's name, else of its template's name.
  CBaseObject* startedOn = gDialogManager.StartedOn.Get();
  // Only the owner's own name is replaced by that of the object the dialog was started on; other
  // speakers in the same dialog keep their own entry.
  const bool other = gDialogManager.startedOnOther && startedOn && gDialogManager.CurrentOwner &&
                     EqualsNoCase(Speaker, gDialogManager.CurrentOwner->name);
  // This follows the key tried last, so that the not-found text names the entry that is missing.
  std::string looked = Speaker;
  const char16_t* name = gUIStringTable.Find(Speaker);
  if (other) {
    looked = startedOn->Name;
    name = gUIStringTable.Find(startedOn->Name);
    if (!name && startedOn->GetTemplate()) {
      looked = startedOn->GetTemplate()->GetTemplateName();
      name = gUIStringTable.Find(looked.c_str());
    }
  }
  std::u16string shown;
  if (name) {
    shown = name;
  } else {
    char text[300];
    std::snprintf(text, sizeof text, "not-found: %s", looked.c_str());
    shown = Utf8ToUtf16(text, std::strlen(text));
  }
  screen->OnSetDialogText(SpeakerObject.Get(), shown.c_str(), SpokenText, 1);
}
