/*
 * Reads or writes a list of flags through one path, where the file's mode decides whether the list
 * is rebuilt or walked.
 */
#include "ui/DialogFlag.h"

#include <cstdint>
#include <cstring>

#include "core/WideChunkFile.h"

void TransferDialogFlags(CChunkFile& file, std::vector<sDialogFlag>& flags, int* between) {
  const bool reading = file.GetMode() == CChunkFile::MODE_READ;
  int32_t count = reading ? 0 : int32_t(flags.size());
  file.ItemI32("nFlg", &count);
  if (between) {
    int32_t id = *between;
    file.ItemI32("acID", &id);
    *between = id;
  }
  if (reading) flags.clear();
  for (int32_t i = 0; i < count; i++) {
    // A count larger than the chunks present ends the list early.
    if (!file.BeginNextChunk("flag")) break;
    if (reading) flags.push_back({false, std::string(), -1});
    sDialogFlag& flag = flags[size_t(i)];
    char name[sDialogFlag::kNameSize] = "";
    // At most 34 characters and the zero fit. Writing cuts a longer name in memory too, as the
    // buffer is copied back below.
    std::strncpy(name, flag.Name.c_str(), sizeof name - 1);
    uint8_t state = flag.Value ? 1 : 0;
    file.ItemString("name", name).Item("stat", &state, 1);
    flag.Name = name;
    flag.Value = state != 0;
    file.EndChunk("flag");
  }
}
