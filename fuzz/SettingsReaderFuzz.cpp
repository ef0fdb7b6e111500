// Settings files come from the user folder and the data: any text must read into the nine
// sections without a fault, and whatever it leaves in them must save and read back to the same
// text. (A "Name" line inside a block renames its section, as any key sets its field; once two
// sections share a name, blocks no longer find their own section, so only texts that leave the
// names alone are held to the round trip.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/TextReader.h"
#include "properties/FeelManager.h"
#include "properties/PropertySchema.h"

namespace {

std::string SaveAll() {
  std::string text;
  for (eFeelFileKind kind : {FEEL_PROJECT_FILE, FEEL_STANDARD_FILE, FEEL_SCENE})
    gFeelManager->WriteSections(text, kind);
  return text;
}

bool NamesIntact() {
  static const char* const kNames[] = {"Directories", "Editor",         "Engine",
                                       "Game",        "Game debug",     "Globals",
                                       "Rendering",   "User interface", "Current scene"};
  int index = 0;
  for (const CFeel* feel = gFeelManager->Head; feel; feel = feel->NextFeel, ++index)
    if (std::strcmp(feel->Name, kNames[index]) != 0) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool built = [] {
    BuildAllPropertySchemas();
    return true;
  }();
  (void)built;
  CreateFeelSections();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CTextReader reader(text);
  char word[260];
  // With or without the header: scene files carry the blocks alone.
  if (reader.ReadWord(word, sizeof word) && std::strcmp(word, "settings") == 0) {
    gFeelManager->ReadSections(reader);
  } else {
    CTextReader blocks(text);
    gFeelManager->ReadSections(blocks);
  }

  // A first save may still settle values (a text cut to its field, a number read loosely); from
  // then on saving and reading must agree.
  const std::string settled = SaveAll();
  const bool intact = NamesIntact();
  DeleteFeelSections();
  CreateFeelSections();
  CTextReader again(settled);
  gFeelManager->ReadSections(again);
  const std::string rewritten = SaveAll();
  DeleteFeelSections();
  if (intact && settled != rewritten) std::abort();
  return 0;
}
