// The string texts imported into string tables are tab-separated UTF-8 lines from anywhere: any
// text must import without a fault, each entry within the longest identifier and text a line may
// have.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzFileSupport.h"
#include "core/UnicodeText.h"
#include "ui/UIStringTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (QuietConsole(), true);
  (void)ready;
  CUIStringTable table;
  table.ImportLines(reinterpret_cast<const char*>(data), size);
  for (const sUIString& entry : table.Entries) {
    if (!entry.Identifier || !entry.Text) std::abort();
    const size_t identifier = Utf8ToUtf16(entry.Identifier, std::strlen(entry.Identifier)).size();
    if (identifier > size_t(CUIStringTable::kMaxImportedText)) std::abort();
    if (std::char_traits<char16_t>::length(entry.Text) > size_t(CUIStringTable::kMaxImportedText))
      std::abort();
  }
  return 0;
}
