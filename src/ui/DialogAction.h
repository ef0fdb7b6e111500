// One action of a dialog: the base fields every kind carries, and the slots the kinds fill. The
// kinds' data travel in dialog files inside the action's chunk "actt": first the base chunk
// "aDlg", then the kind's own items.
#pragma once

#include <cstdint>
#include <string>

class CGameTime;
class CWideChunkFile;

enum eDialogActionType : int {
  DAT_UNKNOWN = 0,
  DAT_COMMENT = 1,
  DAT_END = 2,
  DAT_SPEECH = 3,
  DAT_SETFLAG = 4,
  DAT_CHECKFLAG = 5,
  DAT_CHOICE = 6,
  DAT_GENERATEEVENT = 7,
  DAT_JUMPTOLABEL = 8,
  DAT_RANDOMLABEL = 9,
  DAT_MOVECAMERA = 10,
  DAT_PLAYANIMATION = 11,
  DAT_TRANSFEROBJECT = 12,
  DAT_SLEEP = 13,
  DAT_WAITFOREVENT = 14,
  DAT_CHECK_OBJECT = 15,
  DAT_ANIMATION_SEQUENCE = 16,
  DAT_SCREEN_FADE = 17,
  DAT_MOVE_CHARACTERS_TO_FLAGS = 18,
  DAT_ROTATE_CHARACTER = 19,
  DAT_KIND_COUNT = 20,
};

// The kind's name ("DAT_SPEECH"); "DAT_UNKNOWN" for a kind outside the table.
const char* GetDialogActionTypeName(int kind);

class CDialogAction {
 public:
  enum : int { kLabelSize = 32 };  // labels, in UTF-16 code units with their zero

  explicit CDialogAction(eDialogActionType kind) : Type(kind) {}
  virtual ~CDialogAction() = default;
  CDialogAction(const CDialogAction&) = delete;
  CDialogAction& operator=(const CDialogAction&) = delete;

  // Copies this action's fields into another of the same kind (the base copies its own).
  virtual void CopyTo(CDialogAction& other) const;
  // A new action of the same kind holding a copy; null for the base.
  virtual CDialogAction* Clone() const { return nullptr; }
  // Texts an editor shows; empty unless a kind says otherwise.
  virtual void GetText1(std::u16string& out) const { out.clear(); }
  virtual void GetText2(std::u16string& out) const { out.clear(); }
  virtual void GetText3(std::u16string& out) const { out.clear(); }
  // Reads or writes the action inside its "actt" chunk.
  virtual void Serialize(CWideChunkFile& file);

  // Running: Begin when the action becomes current, Update every frame until it answers
  // kDone (go on), kEndDialog or kKeepRunning, End when the dialog skips away from it.
  enum : int { kDone = 0, kEndDialog = 1, kKeepRunning = 2 };
  virtual void Begin(const CGameTime& time);
  virtual int Update(const CGameTime& time) { return kDone; }
  virtual void End(const CGameTime& time) {}

  eDialogActionType GetType() const { return Type; }

  int32_t Id = 0;                    // "acID": unique in its file; choices and saves refer by it
  char16_t Label[kLabelSize] = {};   // "labl": target of jumps, choices and random labels
  uint8_t Lacs = 255;                // "lacs": carried and written back
  int32_t Npci = -1;                 // "npci": carried and written back
  uint8_t inactive = 0;              // "inac": skipped when the dialog runs

 protected:
  // The kind's Clone: a new action of the class holding a copy.
  template <class T>
  static CDialogAction* CloneAs(const T& self) {
    T* copy = new T;
    self.CopyTo(*copy);
    return copy;
  }

 private:
  eDialogActionType Type;
};
