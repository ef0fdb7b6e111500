// A dialog flag: a named boolean of the dialog manager, and the same record as a condition (the
// state required) inside dialogs, choice options and flag actions.
#pragma once

#include <string>
#include <vector>

class CChunkFile;

struct sDialogFlag {
  enum : int { kNameSize = 35 };  // the name's room in files, its zero included

  bool Value;
  std::string Name;
  // The flag's place among the manager's flags: set when the flag is added, and for a condition
  // by the reference resolver; -1 when unknown.
  int Index = -1;
};

// The list as dialog files hold it: item "nFlg" (count), then per flag chunk "flag" { "name"
// text, "stat" byte }. `between` (when not null) is an int item "acID" after the count, as choice
// options keep their id. A name longer than its room is refused and the flag keeps "".
void TransferDialogFlags(CChunkFile& file, std::vector<sDialogFlag>& flags,
                         int* between = nullptr);
