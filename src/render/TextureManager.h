// The one registry of every texture the program draws with. A texture is registered by file name
// and category and known from then on by its slot index; nothing is read at registration. The
// first bind loads the image (the ".texture" cache, the textures archive or the TGA source with
// its JPEG fallback), degrades it per the settings, uploads it and counts references. Released
// textures wait in an unload queue trimmed to a memory budget. Slot 0 is the dummy that stands in
// for any texture that cannot be loaded. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CImage;
class CTextureManager;

// The texture categories; the category picks the folder and the cache and degradation rules.
enum eTextureCategory : int {
  TEXTURE_OBJECT = 0,
  TEXTURE_CHARACTER = 1,
  TEXTURE_TERRAIN = 2,
  TEXTURE_SFX = 3,
  TEXTURE_ABSPATH = 4,
  TEXTURE_LOCAL = 5,
  TEXTURE_UNNAMED_6 = 6,
  TEXTURE_SYSTEM = 7,
  TEXTURE_UI = 8,
  TEXTURE_UI_LARGE = 9,
  TEXTURE_UI_CLAMPED = 10,
  TEXTURE_UNNAMED_11 = 11,
  TEXTURE_UI_NON_SCALABLE = 12,
  TEXTURE_LIGHTMAP = 13,
  TEXTURE_LIGHTMAP_TERRAIN = 14,
  TEXTURE_LIGHTMAP_OBJECT = 15,
  TEXTURE_CATEGORY_COUNT = 16,
};

// Slot states.
enum : int {
  TEXTURE_FREE = 0,
  TEXTURE_REGISTERED = 1,
  TEXTURE_NOT_LOADED = 2,  // never entered; every test treats 2 or less as not loaded
  TEXTURE_IN_MEMORY = 3,
  TEXTURE_UPLOADED = 4,
  TEXTURE_RELEASED = 5,  // waits in the unload queue
};

// The system textures' slots.
enum : int {
  TEXTURE_SLOT_DUMMY = 0,
  TEXTURE_SLOT_SHADOW = 7,
  TEXTURE_SLOT_FONT = 9,
  TEXTURE_SYSTEM_SLOT_COUNT = 14,
};

const char* GetTextureCategoryName(int category);
// The sum of the name's lower-cased characters as signed bytes; 0 for none.
int TextureNameChecksum(const char* name);

class CTextureSlot {
 public:
  CTextureSlot();
  ~CTextureSlot();
  CTextureSlot(CTextureSlot&&) noexcept;
  CTextureSlot& operator=(CTextureSlot&&) noexcept;

  // Uploads on demand and binds; the GL name. freeImage frees the pixels after the upload.
  unsigned Bind(bool freeImage = true);
  // Drops a bind reference; at zero the slot waits in the unload queue.
  void Release();
  // Drops a load reference; at zero the pixels are freed.
  void FreeImage();
  // Frees image and GL texture at once.
  void Unload();
  // Makes an image built elsewhere the slot's image (owned from then on) when none is loaded,
  // counting a load reference; -1 for a free slot (the image is then deleted).
  int AttachImage(CImage* image);
  // New pixels of the image's size and kind under the slot's GL name.
  void Reupload(const void* pixels);
  unsigned GetGLName() const { return GLName; }
  // The full source path: category folder and name.
  std::string GetPath() const;

  uint8_t Clamp = 0;
  uint8_t Filtering = 1;
  uint8_t Mipmaps = 1;
  int State = TEXTURE_FREE;
  int Material = -1;  // the environment material's id from "MaterialOnTextures.txt"; -1 none
  std::unique_ptr<CImage> Image;
  int Index = 0;
  int Category = 0;
  unsigned GLName = 0;  // the uploaded texture's GL name; 0 while none
  int Checksum = 0;
  int ImportGeneration = 0;
  std::string FileName;  // relative to the category's folder; "<system>" for none
  uint8_t Failed = 0;    // loading failed: further loads go straight to the dummy
  int Number = 1;        // terrain: the number after "__"
  uint8_t Alpha = 0;     // terrain: the name holds "_alpha"
  int LoadReferences = 0;
  int BindReferences = 0;
  std::string TextureShader;  // terrain: the name after "_shdr_"; empty for none
  int Width = 0;  // the loaded image's size (after degradation); 0 while none was loaded
  int Height = 0;
  int UploadedBytes = 0;  // what the upload added to the manager's bytes in use

 private:
  friend class CTextureManager;
  // Reads the image: true on success. Counts an attempt in CTextureManager::ImageReads.
  bool ReadImage(bool pixelsNeeded, bool quiet);
  void DeleteGLTexture();
  CTextureManager* Manager = nullptr;
};

// A lightmap's texture: kept by its owner.
struct sLightmapReference {
  unsigned GLName = 0;
  uint8_t Uploaded = 0;
  int FirstKey = 0;
  int SecondKey = 0;
  int OwnerId = 0;
};

// One page of the lightmap archives' pages: where its pixels lie in the pages' data.
struct sLightmapPage {
  int OwnerId = 0;
  int OwnerKey = 0;
  int PairKeyA = 0;
  int PairKeyB = 0;
  int Width = 0;
  int Height = 0;
  uint32_t DataOffset = 0;
  uint32_t DataSize = 0;
  uint8_t DxtKind = 0;  // 0 DXT1 (or plain RGBA), 2 DXT3, 3 DXT5
};

struct sLightmapPageList {
  const uint8_t* Data = nullptr;
  size_t DataSize = 0;
  std::vector<sLightmapPage> Pages;
};

// One record of "MaterialOnTextures.txt".
struct sTextureMaterial {
  std::string TextureName;
  int Material = -1;
};

// Whether a file name that data joins to a folder would leave it: an absolute or drive path, or
// one holding "..".
bool LeavesFolder(const char* name);

class CTextureManager {
 public:
  CTextureManager();
  ~CTextureManager();
  CTextureManager(const CTextureManager&) = delete;
  CTextureManager& operator=(const CTextureManager&) = delete;

  // The slot of that name in that category, registered when new. Outside the absolute-path
  // category a name that would leave the category's folder is refused (it loads as missing).
  int Register(const char* fileName, int category);
  int Find(const char* fileName, int category) const;
  int FindAnyCategory(const char* fileName) const;
  // The index actually usable (the dummy's 0 after a failure), -1 for no such slot. Modes: 0 load
  // and count a load reference, 1 only make sure the pixels are in memory, 2 like 0 but quiet.
  int Load(int slot, int mode);
  // Shrinks the image per the degradation settings of its category.
  static void DegradeTexture(CImage& image, int category, const char* name);
  // Points the slot at another file and reloads it.
  void ReplaceTexture(const char* fileName, int slot);
  void TrimUnloadQueue();
  // Start-up stage 1: the texture-material table and the system textures' slots.
  void Init();
  // Start-up stage 4, once a GL context is current: uploads the system textures.
  void BindSystemTextures();
  void ReloadAllTextures();
  void ReportStatistics(int details) const;
  // The byte count of the lightmap pages the current scene loaded, for the statistics. The world,
  // above the renderer, installs it as it starts; none means no lightmaps.
  static inline int64_t (*LightmapBytes)() = nullptr;
  // The glyph pages of the fonts: their number and bytes. The user interface's font manager,
  // above the renderer, installs it; none means no fonts.
  static inline void (*FontStatistics)(int* textures, float* bytes) = nullptr;
  unsigned BindLightmapTexture(sLightmapReference& reference, const sLightmapPageList& pages,
                               bool compressed, bool byPair);
  void DeleteIfNotDummy(unsigned glName);
  void LoadMaterialOnTextures();
  // Parses the table's text in place of the list held.
  void ReadMaterialOnTextures(const std::string& text);
  bool SaveMaterialOnTextures();
  // The material shader name of a texture, empty for none: the slot's own shader name; else
  // "tshd_" and the name without ".tga" (separators as "_") when the library has that shader;
  // else "tshd_" and the slot material's name when the library has that one.
  std::string GetTextureShader(int slot) const;
  static void CountRegistration();

  // Writes a texture's compressed cache when it is out of date, and reports its files.
  void PrecompressTexture(const char* fileName, int category);
  // Appends the slot's file to the distribution report; nothing for no such slot.
  void ReportSourceFile(int slot) const;
  // Brings a source picture into the category's folder and registers it (editor).
  int ImportTexture(const char* source, int category);

  // The folder of a texture category with its trailing separator; empty for none.
  std::string GetCategoryFolder(int category) const;
  std::string GetSlotPath(int slot) const;
  void ResetSlotState(int slot);

  // The slot's GL name (0 for no such slot or none uploaded yet).
  unsigned GetGLName(int slot) const {
    return slot >= 0 && slot < int(Slots.size()) ? Slots[size_t(slot)].GLName : 0;
  }
  int GetBytesInUse() const { return int(BytesInUse); }

  std::vector<CTextureSlot> Slots;
  std::vector<int> UnloadQueue;  // oldest first
  std::vector<sTextureMaterial> Materials;
  int64_t MaterialFileTime = 0;
  bool SaveAllowed = false;  // nothing sets it: the table is the editor's
  bool MaterialsChanged = false;  // the texture-material table must be written again
  int64_t BytesInUse = 0;

  // Image reads attempted by all slots; lets tests see that a failed slot opens nothing.
  static int ImageReads;
  static int RegistrationGeneration;
  static bool ImportWarnings;
  static bool SystemTextureFlag;

 private:
  friend class CTextureSlot;
  void RemoveFromQueue(int slot);
  void Enqueue(int slot);
  // The first slot of that name (and category, when one is given) that a search of the slots in
  // order would find.
  int FindByName(const char* fileName, const int* category) const;
  // Brings the name index up to Slots: the new last slot added, else built again.
  void SyncNameIndex() const;

  // The slots by name: an open-addressing table of slot indices (-1 empty) keyed by NameKey,
  // at most half full. It is filled only in slot order (a rebuild goes through the slots, an
  // append adds the last one, a renamed slot rebuilds), so along a probe run the slots sharing a
  // key come in slot order. Slots may change size behind the manager's back (tests resize it):
  // a count that no longer agrees rebuilds the table at the next search.
  mutable std::vector<int> NameIndex;
  mutable size_t IndexedSlots = 0;
};

extern CTextureManager* gTextureManager;

// The slots of the textures that the combat effect kinds keep for the program's life: each is
// loaded and bound once, and the texture manager's destructor releases them.
extern std::vector<int> gEffectTextureList;
// The slot of the effect texture of that name and category: registered, and the first time
// loaded, bound and kept in gEffectTextureList; -1 without a texture manager.
int KeepEffectTexture(const char* fileName, int category);

// The ".texture" cache file of a source picture: a path below the textures folder (or the terrain
// textures folder) moves below its compressed counterpart, and the last four characters become
// ".texture" (a text shorter than four gets it appended).
std::string GetCompressedTexturePath(const char* path);

// Converts a source picture to a TGA file: 0 on success, -1 when the source cannot be opened or
// converted. Only Softimage PIC pictures are converted; nothing is ever run.
int ConvertSourcePicture(const char* source, const char* destination);
