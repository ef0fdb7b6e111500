// Mesh materials: how one consecutive run of a model's triangles is drawn (texture, shader kind
// and name, fullbright, two-sided and alpha-tested drawing, obstacle value, forced sort mode, up
// to three texture stages). A model keeps them in a singly linked list in triangle order. The
// "material" sections of templates read and write them as text.
#pragma once

#include <cstdint>
#include <string>

class CImage;
class CTextReader;

// The value names of a texture stage, each a null-terminated table whose index is the value.
extern const char* const gStageTextureTypeNames[];
extern const char* const gStageUvMappingNames[];
extern const char* const gStageSrcBlendNames[];
extern const char* const gStageDstBlendNames[];

// The index of the name in such a table (compared exactly); -1 when it is absent.
int FindNameIndex(const char* const* table, const char* name);

struct sMaterialStage {
  // Reads the stage's lines up to "end-stage" (or the end of the text), starting from the
  // defaults, and marks it used.
  void ReadText(CTextReader& reader);
  // The stage's lines, when it is used.
  void WriteText(std::string& text, int index) const;

  bool used = false;  // read from text; only used stages are written
  int32_t textureType = 0;
  std::string textureName;  // empty for none
  int32_t srcBlend = 1;
  int32_t dstBlend = 0;
  int32_t uvMapping = 0;
};

class CMeshMaterial {
 public:
  // The name is copied; a suffix "_add" or "_alpha" in it selects the additive or the blended
  // shader kind, the last one winning.
  explicit CMeshMaterial(const char* materialName = nullptr);
  // Deletes the rest of the list too.
  ~CMeshMaterial();
  CMeshMaterial(const CMeshMaterial&) = delete;
  CMeshMaterial& operator=(const CMeshMaterial&) = delete;

  // From this material on, the first of that name ignoring case; a new one of that name appended
  // at the list's end when there is none.
  CMeshMaterial* FindOrAppend(const char* materialName);
  // From this material on, the first of exactly that name; null when none.
  CMeshMaterial* FindExact(const char* materialName);
  // On the list's head: the material goes behind the head, after every material whose triangle
  // end is at most its own.
  void InsertSorted(CMeshMaterial* material);
  // Loads the texture slot; its image, or null for a slot the manager does not have.
  CImage* GetTexture() const;

  // The lines of a "material" section up to "end-material" (or the end of the text). Flags that
  // a section may leave out start again from their defaults; enabled, alpha test, shader name
  // and the colour keep their values.
  void ReadText(CTextReader& reader);
  // The section's lines, without the "material" and "end-material" lines around them.
  void WriteText(std::string& text) const;

  std::string name;  // as a rule the texture's file name; empty for none
  std::string shaderName = "default";
  int32_t textureSlot = 0;
  int32_t boundTexture = 0;  // the GL name the texture slot gave; -1 for an invalid slot
  int32_t triangleEnd = 0;   // one past the material's last triangle
  bool fullbright = false;
  bool twoSided = false;
  int32_t obstacle = 1;
  bool alphaTest = false;
  bool hasStages = false;
  bool enabled = true;
  int32_t shaderKind = 0;  // 0 plain, 1 additive, 2 alpha-blended, 3 to 5 further passes
  int32_t forcedSortMode = 0;
  int32_t textureType = 0;  // 1: the texture lives in the characters' texture folder
  float fullbrightColor[3] = {1, 1, 1};
  CMeshMaterial* next = nullptr;  // owned
  sMaterialStage stages[3];
};
