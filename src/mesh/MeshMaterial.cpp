/*
 * Turns the text of material sections into material and texture-stage settings and back, and
 * searches and links the materials of a list. Reading goes keyword by keyword: begin-stage hands
 * the reader to a stage, which gives it back after end-stage. The writers use the same keywords
 * and name tables as the readers, so a keyword changed on one side has to change on the other.
 * List searches begin at the material they are called on, so only a call on the head covers the
 * whole list.
 */
#include "mesh/MeshMaterial.h"

#include <cstring>

#include "core/Console.h"
#include "core/LinkedChain.h"
#include "core/NumberText.h"
#include "core/TextReader.h"
#include "platform/Ascii.h"
#include "render/Image.h"
#include "render/TextureManager.h"

// A name's position is the number a stage stores, so reordering a table changes what stored
// numbers mean. The closing null ends the searches.
const char* const gStageTextureTypeNames[] = {"texture", "lightmap", "original-texture", nullptr};
const char* const gStageUvMappingNames[] = {"object", "lightmap", "environment", nullptr};
const char* const gStageSrcBlendNames[] = {"zero",          "one",          "dst-color",
                                           "src-alpha",     "dst-alpha",    "inv-dst-color",
                                           "inv-src-alpha", "inv-dst-alpha", nullptr};
// Differs from the source table at 2 and 5: there 2 is dst-color, here it is src-color. A number
// must be looked up in its own table.
const char* const gStageDstBlendNames[] = {"zero",          "one",          "src-color",
                                           "src-alpha",     "dst-alpha",    "inv-src-color",
                                           "inv-src-alpha", "inv-dst-alpha", nullptr};

namespace {

// Longer than any name a section holds; a longer word is cut and reported.
constexpr size_t kWordSize = 1024;

// Must equal the length of CMeshMaterial::stages, since it bounds both the index check when
// reading and the loop when writing.
constexpr int kStageCount = 3;

// A flag written as 1 or 0: only 1 sets it.
void ReadFlag(CTextReader& reader, bool& flag) {
  int32_t value = 0;
  // Without a readable number the flag keeps its value; a number such as 2 clears it.
  if (reader.ReadIntWord(value)) flag = value == 1;
}

// A value name looked up in its table; a word that is not there leaves the value alone.
void ReadName(CTextReader& reader, const char* const* table, int32_t& value) {
  char word[kWordSize];
  if (!reader.ReadWord(word, sizeof word)) return;
  // The unknown word is consumed all the same, so reading goes on with the next keyword.
  const int index = FindNameIndex(table, word);
  if (index >= 0) value = index;
}

// The table's name of a value; the first name for a value outside the table.
const char* NameOf(const char* const* table, int32_t value) {
  // Compares positions instead of indexing with the value, so a negative or too large value never
  // reads outside the table. For the source blends 3 gives "src-alpha", while 8 falls back to
  // "zero".
  for (int i = 0; table[i]; ++i) {
    if (i == value) return table[i];
  }
  return table[0];
}

// Flags passed here convert to 1 or 0, the form ReadFlag expects.
void AppendLine(std::string& text, const char* keyword, int32_t value) {
  text += "    ";
  text += keyword;
  text += '\t';
  AppendInt(text, value);
  text += '\n';
}

}  // namespace

int FindNameIndex(const char* const* table, const char* name) {
  // A missing table or name counts as not found, which makes ReadName keep the old value.
  if (!table || !name) return -1;
  for (int i = 0; table[i]; ++i) {
    if (std::strcmp(table[i], name) == 0) return i;
  }
  return -1;
}

// ---------------------------------------------------------------------------------------------

void sMaterialStage::ReadText(CTextReader& reader) {
  *this = sMaterialStage();
  // Has to follow the reset, which clears the mark.
  used = true;
  char word[kWordSize];
  // An unknown word is skipped alone, so the value after an unknown keyword is itself tested as a
  // keyword.
  while (reader.ReadWord(word, sizeof word)) {
    if (std::strcmp(word, "end-stage") == 0) return;
    if (std::strcmp(word, "texture-type") == 0) {
      ReadName(reader, gStageTextureTypeNames, textureType);
    } else if (std::strcmp(word, "uv-mapping") == 0) {
      ReadName(reader, gStageUvMappingNames, uvMapping);
    } else if (std::strcmp(word, "src-blend") == 0) {
      ReadName(reader, gStageSrcBlendNames, srcBlend);
    } else if (std::strcmp(word, "dst-blend") == 0) {
      ReadName(reader, gStageDstBlendNames, dstBlend);
    } else if (std::strcmp(word, "texture-name") == 0) {
      bool cut = false;
      // The name overwrites the keyword in the same buffer, so the keyword cannot be tested again
      // after this.
      if (!reader.ReadWord(word, sizeof word, &cut)) return;
      if (cut) {
        CConsole::print(2, "Material stage: the texture name \"%.40s...\" is too long; the "
                        "stage has no texture name", word);
        // A shortened name could match a different texture, so none is kept; the rest of the stage
        // is still read.
        textureName.clear();
        continue;
      }
      // A word holds no blanks: "%" stands for each.
      textureName = word;
      for (char& c : textureName) {
        if (c == '%') c = ' ';
      }
    }
  }
}

void sMaterialStage::WriteText(std::string& text, int index) const {
  if (!used) return;
  text += "   begin-stage ";
  AppendInt(text, index);
  text += "\n      texture-type ";
  text += NameOf(gStageTextureTypeNames, textureType);
  text += '\n';
  // The name is left out when empty, because the reader would otherwise take the following
  // "src-blend" for it. Types other than 0 write no name either.
  if (textureType == 0 && !textureName.empty()) {
    text += "      texture-name ";
    // Reverses the replacement in ReadText: "old wall" is written as "old%wall" and stays one
    // word.
    for (char c : textureName) text += c == ' ' ? '%' : c;
    text += '\n';
  }
  text += "      src-blend ";
  text += NameOf(gStageSrcBlendNames, srcBlend);
  text += "\n      dst-blend ";
  text += NameOf(gStageDstBlendNames, dstBlend);
  text += "\n      uv-mapping ";
  text += NameOf(gStageUvMappingNames, uvMapping);
  text += "\n   end-stage\n";
}

// ---------------------------------------------------------------------------------------------

CMeshMaterial::CMeshMaterial(const char* materialName) {
  if (!materialName) return;
  name = materialName;
  // Looks behind each underscore and compares only the beginning, so "_additive" counts as "_add".
  // For "glass_add_alpha" the first underscore sets 1 and the second sets 2, which stays.
  for (const char* at = std::strchr(materialName, '_'); at; at = std::strchr(at + 1, '_')) {
    if (std::strncmp(at + 1, "add", 3) == 0) shaderKind = 1;
    if (std::strncmp(at + 1, "alpha", 5) == 0) shaderKind = 2;
  }
}

// Starts at next because this material is already being destroyed.
CMeshMaterial::~CMeshMaterial() { DeleteChain(next); }

CMeshMaterial* CMeshMaterial::FindOrAppend(const char* materialName) {
  // A null name is treated as the empty one and so finds an unnamed material.
  const std::string_view wanted = materialName ? materialName : "";
  CMeshMaterial* last = this;
  for (CMeshMaterial* material = this; material; material = material->next) {
    if (EqualsNoCase(material->name, wanted)) return material;
    last = material;
  }
  // The loop ran to the tail, so last is never null here. The list owns the new material through
  // next; the caller must not delete it.
  last->next = new CMeshMaterial(materialName);
  return last->next;
}

CMeshMaterial* CMeshMaterial::FindExact(const char* materialName) {
  const std::string_view wanted = materialName ? materialName : "";
  for (CMeshMaterial* material = this; material; material = material->next) {
    if (material->name == wanted) return material;
  }
  return nullptr;
}

void CMeshMaterial::InsertSorted(CMeshMaterial* material) {
  // Linking the head behind itself would close the list into a ring.
  if (!material || material == this) return;
  // The head's own triangle end is not compared. With ends 50 (the head), 10 and 30, a material
  // ending at 20 goes between 10 and 30, and one ending at 30 goes behind the existing 30. Its old
  // next is overwritten, so it must not still be part of a list.
  CMeshMaterial* at = this;
  while (at->next && at->next->triangleEnd <= material->triangleEnd) at = at->next;
  material->next = at->next;
  at->next = material;
}

CImage* CMeshMaterial::GetTexture() const {
  if (!gTextureManager) return nullptr;
  // The slot that Load returns, not textureSlot, selects the image; a negative or too large one
  // gives null. The slot keeps ownership of the image.
  const int slot = gTextureManager->Load(textureSlot, 0);
  if (slot < 0 || slot >= int(gTextureManager->Slots.size())) return nullptr;
  return gTextureManager->Slots[size_t(slot)].Image.get();
}

void CMeshMaterial::ReadText(CTextReader& reader) {
  fullbright = false;
  twoSided = false;
  forcedSortMode = 0;
  shaderKind = 0;
  hasStages = false;
  obstacle = 1;
  char word[kWordSize];
  while (reader.ReadWord(word, sizeof word)) {
    if (std::strcmp(word, "end-material") == 0) return;
    if (std::strcmp(word, "shader") == 0) {
      reader.ReadIntWord(shaderKind);
    } else if (std::strcmp(word, "shader-name") == 0) {
      // An empty name (a word that starts with a zero byte) would be written as nothing, and
      // the next keyword read back as the name.
      bool cut = false;
      if (reader.ReadWord(word, sizeof word, &cut) && !cut && word[0]) shaderName = word;
    } else if (std::strcmp(word, "two-sided") == 0) {
      ReadFlag(reader, twoSided);
    } else if (std::strcmp(word, "obstacle") == 0) {
      reader.ReadIntWord(obstacle);
    } else if (std::strcmp(word, "forced-sort-mode") == 0) {
      reader.ReadIntWord(forcedSortMode);
    } else if (std::strcmp(word, "fullbright") == 0) {
      ReadFlag(reader, fullbright);
    } else if (std::strcmp(word, "alpha-test") == 0) {
      ReadFlag(reader, alphaTest);
    } else if (std::strcmp(word, "fullbright-color") == 0) {
      for (float& component : fullbrightColor) reader.ReadFloatWord(component);
    } else if (std::strcmp(word, "enabled") == 0) {
      ReadFlag(reader, enabled);
    } else if (std::strcmp(word, "begin-stage") == 0) {
      // Stays -1 when no number can be read, which leads to the branch that drops the block.
      int32_t index = -1;
      reader.ReadIntWord(index);
      if (index >= 0 && index < kStageCount) {
        hasStages = true;
        stages[index].ReadText(reader);
      } else {
        // A material has three stages: the block is read past and dropped.
        CConsole::print(2, "Material %s: texture stage %d does not exist (0 to 2); its block is "
                        "ignored", name.c_str(), index);
        // Reading into a temporary moves the reader past the block's end-stage, so its lines are
        // not searched for material keywords.
        sMaterialStage dropped;
        dropped.ReadText(reader);
      }
    }
  }
}

void CMeshMaterial::WriteText(std::string& text) const {
  AppendLine(text, "shader", shaderKind);
  text += "    shader-name\t";
  text += shaderName;
  text += '\n';
  AppendLine(text, "two-sided", twoSided);
  AppendLine(text, "obstacle", obstacle);
  AppendLine(text, "forced-sort-mode", forcedSortMode);
  AppendLine(text, "fullbright", fullbright);
  AppendLine(text, "enabled", enabled);
  AppendLine(text, "alpha-test", alphaTest);
  text += "    fullbright-color\t";
  for (int k = 0; k < 3; ++k) {
    if (k > 0) text += ' ';
    AppendFixed(text, fullbrightColor[k], 6);
  }
  text += '\n';
  if (!hasStages) return;
  // Unused stages write nothing and the others keep their own index: with stages 0 and 2 in use
  // the text holds begin-stage 0 and begin-stage 2.
  for (int i = 0; i < kStageCount; ++i) stages[i].WriteText(text, i);
}
