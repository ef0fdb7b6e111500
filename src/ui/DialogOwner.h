// The dialogs of one owner (in practice a character, named like the object that speaks).
#pragma once

#include <cstdint>
#include <vector>

class CDialog;
class CWideChunkFile;

class CDialogOwner {
 public:
  enum : int { kNameSize = 64 };

  CDialogOwner() = default;
  virtual ~CDialogOwner();
  CDialogOwner(const CDialogOwner&) = delete;
  CDialogOwner& operator=(const CDialogOwner&) = delete;

  // The index of the dialog of that name in any letter case; -1 for none.
  int FindDialog(const char* dialogName) const;
  // Takes the other owner's dialogs in order; one whose name this owner has already is dropped
  // with a warning. The other owner is left empty.
  void MergeDialogs(CDialogOwner& other);
  // Reads or writes the owner inside its "DLGO" chunk; on reading a dialog whose name the owner
  // has already is dropped as MergeDialogs drops it.
  void Serialize(CWideChunkFile& file);

  char name[kNameSize] = "";  // "owNm"
  int32_t isMF = 0;           // "isMF", "ssPi", "ssSp": carried and written back
  int32_t ssPi = 0;
  int32_t ssSp = 0;
  std::vector<CDialog*> dialogs;  // owned, in file order
};
