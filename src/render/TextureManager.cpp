/*
 * Keeps every texture of the game in a vector of slots and moves each slot between registered, in
 * memory, uploaded and released. Register gives a name its slot, Load reads the picture, Bind
 * uploads it, and Release with FreeImage give the references back. A released texture stays on the
 * card in a queue until the memory budget is exceeded, so a new Bind can take it back without
 * reading the file. Slot 0 holds the dummy that stands in for whatever cannot be loaded, so Init
 * must run before other textures are registered. The same manager uploads lightmap pages, keeps
 * the table of materials per texture name and imports source pictures.
 */
#include "render/TextureManager.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>

#include "core/Console.h"
#include "core/DistReport.h"
#include "core/FileSystem.h"
#include "core/FileUtilities.h"
#include "core/NameKey.h"
#include "core/PakFile.h"
#include "core/TextReader.h"
#include <cctype>
#include "platform/Ascii.h"
#include "platform/Platform.h"
#include "properties/EngineFeel.h"
#include "properties/EnvironmentMaterialManager.h"
#include "properties/GameDebugFeel.h"
#include "properties/GlobalFeel.h"
#include "properties/MainFeel.h"
#include "properties/RenderingFeel.h"
#include "properties/TextureSlotHooks.h"
#include "render/Gizmos.h"
#include "render/GLContext.h"
#include "render/Image.h"
#include "render/TextureUpload.h"
#include "script/LuaSystem.h"

// May be null: the settings' hooks and KeepEffectTexture test it before they use it.
CTextureManager* gTextureManager = nullptr;
// Counts calls of ReadImage, including those that fail.
int CTextureManager::ImageReads = 0;
// A slot whose ImportGeneration equals this number was imported in the current round, and
// ImportTexture returns it without asking again.
int CTextureManager::RegistrationGeneration = 0;
// Cleared when the user answers No to further warnings, and set again by CountRegistration.
bool CTextureManager::ImportWarnings = true;
// While set, Register skips its search and appends a slot for each call. Init needs this so that
// its textures land at fixed indices even when two of them share a name.
bool CTextureManager::SystemTextureFlag = false;

namespace {

// The order is the slot order: Init registers these first, so on an empty list entry 0 becomes
// slot 0, the dummy that Load and Bind fall back on. Inserting an entry would shift every later
// slot, and Init's count of ten and its index of the glow texture depend on the length.
constexpr const char* kSystemTextures[10] = {
    "dummy.tga",          "kropka.tga",   "dziubek.tga",    "cel_out.tga", "cel_out_black.tga",
    "cel_out_critical.tga", "cel_out_sk.tga", "shadow.tga", "kolko_klik.tga", "fonts.tga"};

// Far above the largest picture's compressed form with all its levels: an archive entry that
// claims more is refused rather than read into memory.
constexpr long kMaxTextureBytes = 256L << 20;

// No GL in the network lightmap agent's start mode.
bool Rendering() { return CConsole::GetStartMode() != 1; }

// Leaves the time untouched when it returns false, so a caller must test the result. A missing
// file counts as a failure, which SaveMaterialOnTextures takes as nothing to conflict with.
bool FileTime(const std::string& real, int64_t* time) {
  SysFileInfo info;
  if (real.empty() || !Sys_GetFileInfo(real, &info, true)) return false;
  *time = info.modifiedNs;
  return true;
}

bool HasText(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

std::string Lowered(std::string text) {
  for (char& c : text) c = AsciiLower(c);
  return text;
}

// A name that would leave its category's folder: "..", a leading separator or a drive letter.
// The upload flags of a slot: its wrap mode, the filtering setting where the slot takes it, and
// mip maps when asked.
int UploadFlags(bool clamp, bool filtering, bool mipmaps) {
  int flags = clamp ? UPLOAD_CLAMP : 0;
  // Setting 1 gives linear filtering, setting 2 linear and trilinear together, and other values
  // add no filtering flag.
  if (filtering && gRenderingFeel) {
    if (gRenderingFeel->Texture_filtering == 1) flags |= UPLOAD_LINEAR;
    if (gRenderingFeel->Texture_filtering == 2) flags |= UPLOAD_LINEAR | UPLOAD_TRILINEAR;
  }
  return mipmaps ? flags | UPLOAD_MIPMAPS : flags;
}

// The compressed format of a DXT kind (1 DXT1, 2 DXT3, 3 DXT5; anything else DXT1).
GLenum DxtFormat(int kind) {
  return kind == IMAGE_DXT3   ? GL_COMPRESSED_RGBA_S3TC_DXT3_EXT
         : kind == IMAGE_DXT5 ? GL_COMPRESSED_RGBA_S3TC_DXT5_EXT
                              : GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
}

// Uploads pixels of the image's size and kind to the bound texture. A re-upload hands over its
// pixels in R G B order whatever the image's own order.
void UploadPixels(const CImage& image, const void* pixels, int flags, bool imageOrder) {
  // The 16-bit setting changes only the format asked of GL for storage. The pixels handed over
  // keep their 24 or 32 bits, and compressed and 8-bit pictures ignore the setting.
  const bool sixteen = gRenderingFeel && gRenderingFeel->Force_16bpp_textures;
  const bool bgr = imageOrder && image.BGROrder;
  if (image.DxtKind != IMAGE_PLAIN) {
    GLUploadCompressedTexture(GL_RGBA, DxtFormat(image.DxtKind), image.Width, image.Height,
                              image.DataSize, pixels, flags);
  } else if (image.BitsPerPixel == 32) {
    GLUploadTexture(bgr ? GL_BGRA_EXT : GL_RGBA, sixteen ? GL_RGB5_A1 : GL_RGBA8, image.Width,
                    image.Height, pixels, flags);
  } else if (image.BitsPerPixel == 24) {
    GLUploadTexture(bgr ? GL_BGR_EXT : GL_RGB, sixteen ? GL_RGB5 : GL_RGB8, image.Width,
                    image.Height, pixels, flags);
  } else if (image.BitsPerPixel == 8) {
    // An 8-bit picture is uploaded as alpha alone. A plain picture of another depth than 32, 24 or
    // 8 bits uploads nothing.
    GLUploadTexture(GL_ALPHA, GL_ALPHA8, image.Width, image.Height, pixels, flags);
  }
}

}  // namespace

// The name must not be null. The test for two dots looks at the whole text, so "a..b.tga" is
// refused as well as "..\a.tga", while "sub\a.tga" passes.
bool LeavesFolder(const char* name) {
  if (name[0] == '\\' || name[0] == '/') return true;
  if (std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':') return true;
  return std::strstr(name, "..") != nullptr;
}

const char* GetTextureCategoryName(int category) {
  static const char* const kNames[TEXTURE_CATEGORY_COUNT] = {
      "object", "character", "terrain", "sfx", "abspath", "local", "", "system", "ui",
      "ui_large", "ui_clamped", "", "ui_non_scalable", "lightmap", "lightmap_terrain",
      "lightmap_object"};
  return category >= 0 && category < TEXTURE_CATEGORY_COUNT ? kNames[category] : "";
}

// The sum ignores the order of the letters, so "ab.tga" and "ba.tga" share one. It can only rule a
// slot out, and FindByName still compares the names. "Ab" gives 97 + 98 = 195, and a null name
// gives 0.
int TextureNameChecksum(const char* name) {
  int sum = 0;
  if (name)
    // Over the lower-cased characters: names compare without case, and so must their sums.
    for (const char* c = name; *c; ++c) sum += static_cast<signed char>(AsciiLower(*c));
  return sum;
}

// ---------------------------------------------------------------------------------------------
// Slots

CTextureSlot::CTextureSlot() = default;
// Does not delete the GL texture. Growing the slot vector moves slots and destroys the old ones,
// and a deletion here would take away textures still in use. The manager's destructor deletes them
// explicitly instead.
CTextureSlot::~CTextureSlot() = default;
CTextureSlot::CTextureSlot(CTextureSlot&&) noexcept = default;
CTextureSlot& CTextureSlot::operator=(CTextureSlot&&) noexcept = default;

// Empty for a free slot or one without a manager. Where the category has no folder, as with
// TEXTURE_ABSPATH, the file name alone is the path.
std::string CTextureSlot::GetPath() const {
  if (State == TEXTURE_FREE || !Manager) return std::string();
  return Manager->GetCategoryFolder(Category) + FileName;
}

// Zeroing the name makes a second call harmless, which the manager relies on when it unloads a
// slot and then deletes its texture again.
void CTextureSlot::DeleteGLTexture() {
  if (GLName && Rendering()) GLDeleteTexture(GLName);
  GLName = 0;
}

// Replaces Image before reading, so after a failure the slot holds an image object without a
// usable picture. Load drops it in that case. With pixelsNeeded the compressed file on disk is
// passed over and the TGA is read. The quiet flag affects only the reading from the archive.
bool CTextureSlot::ReadImage(bool pixelsNeeded, bool quiet) {
  ++CTextureManager::ImageReads;
  Image = std::make_unique<CImage>();
  std::string path = GetPath();
  // Categories from 11 up have no compressed form, so their own path is looked up in the archive.
  const std::string shipped = Category < 11 ? GetCompressedTexturePath(path.c_str()) : path;
  bool ok = false;
  // The textures archive keeps the compressed forms alone.
  if (Category != TEXTURE_LOCAL && gFileSystem.ReadsFromArchive(&gTexturesPak, shipped.c_str())) {
    std::string bytes;
    const eDataRead read = gFileSystem.Read(&gTexturesPak, shipped.c_str(), kMaxTextureBytes,
                                            bytes, quiet ? unsigned(DATA_QUIET) : 0u);
    if (read == DATA_UNREADABLE)
      CConsole::print(1, "A texture of the archive is damaged or ends before its data");
    ok = read == DATA_READ &&
         Image->ReadCompressedBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  } else {
    const bool useCache = !pixelsNeeded && gRenderingFeel &&
                          gRenderingFeel->Use_texture_compression_extension_if_available &&
                          Category < 11 && gGLExtensions.textureCompressionS3TC;
    if (useCache) ok = Image->LoadCompressedFile(path.c_str());
    if (!ok) {
      ok = Image->LoadTGA(path.c_str());
      // The compressed form is written beside the load, so that the next load can take it instead
      // of the TGA. The slot keeps using the image just compressed.
      if (ok && useCache) {
        SelectTextureCompression(*Image, Category);
        Image->CompressAndSave(path.c_str());
      }
    }
  }
  DistReportAddFile(Category <= 11 ? GetCompressedTexturePath(GetPath().c_str()).c_str()
                                   : GetPath().c_str());
  return ok;
}

// Returns the GL name to draw with and counts one bind reference, which Release gives back. When
// the picture cannot be had, the reference goes to slot 0 and its name is returned. With freeImage
// the pixels are dropped after the upload, but the image object stays, because Reupload and the
// statistics read its size and format.
unsigned CTextureSlot::Bind(bool freeImage) {
  if (State < TEXTURE_IN_MEMORY) {
    CConsole::print(0, "DANGER: Bind on not loaded texture (%s)? Forcing load!", FileName.c_str());
    Manager->Load(Index, 0);
    if (State < TEXTURE_IN_MEMORY) {
      // Slot 0 has no other slot to fall back on. Without this test the call below would recurse
      // without end.
      if (Index == 0) return 0;
      CConsole::print(0, "DANGER: Dummy will be used instead!");
      return Manager->Slots[0].Bind(true);
    }
  }
  ++BindReferences;
  // A released texture is still on the card. It must leave the queue before it counts as uploaded
  // again, or the next trim would delete it while it is in use.
  if (State == TEXTURE_RELEASED) {
    Manager->RemoveFromQueue(Index);
    State = TEXTURE_UPLOADED;
  }
  if (State == TEXTURE_UPLOADED) {
    if (Rendering()) GLBindTexture(GLName);
    return GLName;
  }
  if (!Image || !Image->Pixels) {
    CConsole::print(1, "Error: %s already deleted, reloading...", FileName.c_str());
    // Both steps are needed: Load returns at once for a slot that is in memory and has an image
    // object, even one without pixels.
    Image.reset();
    State = TEXTURE_REGISTERED;
    Manager->Load(Index, 0);
    if (LoadReferences > 0) --LoadReferences;
    if (State < TEXTURE_IN_MEMORY || !Image || !Image->Pixels) {
      // The reference counted above is taken back, because the caller gets the dummy and not this
      // texture.
      --BindReferences;
      if (Index == 0) return 0;
      CConsole::print(0, "DANGER: Dummy will be used instead!");
      return Manager->Slots[0].Bind(true);
    }
  }
  CImage& image = *Image;
  // Without GL the slot still passes to uploaded with its bytes counted and a GL name of 0, so the
  // reference counting works the same in that start mode.
  if (Rendering()) {
    GLName = GLGenTexture();
    if (GLName == INVALID_TEXTURE_NAME)
      CConsole::print(1, "Invalid Bind %d",
                      int(std::hash<std::thread::id>()(std::this_thread::get_id()) & 0x7FFFFFFF));
    UploadPixels(image, image.Pixels, UploadFlags(Clamp, Filtering, Mipmaps), true);
  }
  // Kept in the slot so that unloading subtracts exactly what was added to BytesInUse here.
  UploadedBytes = image.DataSize;
  if (freeImage) image.FreePixels();
  if (Rendering()) GLBindTexture(GLName);
  Manager->BytesInUse += UploadedBytes;
  State = TEXTURE_UPLOADED;
  // Comes after the bytes are added, so that the new texture can push out older released ones.
  Manager->TrimUnloadQueue();
  return GLName;
}

// Giving back the last reference queues the texture instead of deleting it. A slot already
// released returns early, otherwise it would stand in the queue twice. A slot that was never
// uploaded has nothing to release.
void CTextureSlot::Release() {
  if (State < TEXTURE_UPLOADED) return;
  if (BindReferences > 0) --BindReferences;
  if (BindReferences > 0 || State == TEXTURE_RELEASED) return;
  Manager->Enqueue(Index);
}

// Gives back one load reference, and only the last one frees the pixels. A slot that was in memory
// alone then falls back to registered and must be loaded again. An uploaded slot keeps its GL
// texture and the image object with the size. A released slot only has its count lowered.
void CTextureSlot::FreeImage() {
  if (State <= TEXTURE_NOT_LOADED) return;
  if (LoadReferences > 0) --LoadReferences;
  if (State == TEXTURE_RELEASED || LoadReferences > 0) return;
  if (Image) Image->FreePixels();
  if (State == TEXTURE_IN_MEMORY) {
    Image.reset();
    State = TEXTURE_REGISTERED;
  }
}

// Drops the image and the GL texture whatever references are held, and leaves both counts as they
// are. Callers such as ReloadAllTextures and ReplaceTexture set the counts right themselves.
void CTextureSlot::Unload() {
  if (State == TEXTURE_REGISTERED) return;
  Manager->BytesInUse -= UploadedBytes;
  UploadedBytes = 0;
  Image.reset();
  DeleteGLTexture();
  State = TEXTURE_REGISTERED;
  Manager->RemoveFromQueue(Index);
}

int CTextureSlot::AttachImage(CImage* image) {
  // The slot takes ownership from the first line. An image that is not needed, because the slot is
  // free or already has one, is deleted on return, so the caller must not touch the pointer
  // afterwards.
  std::unique_ptr<CImage> owned(image);
  if (State == TEXTURE_FREE) return -1;
  // Counted even if the image is not taken, so each call that returns an index is matched by one
  // FreeImage.
  ++LoadReferences;
  if (State < TEXTURE_IN_MEMORY && owned) {
    Image = std::move(owned);
    Width = Image->Width;
    Height = Image->Height;
    State = TEXTURE_IN_MEMORY;
  }
  return Index;
}

// Replaces the picture of a texture already on the card. The pixels must match the size, depth and
// compression in Image, whose own pixels may be long freed. Mip maps are not asked for, whatever
// the slot's setting.
void CTextureSlot::Reupload(const void* pixels) {
  if (!Image || State < TEXTURE_UPLOADED || !Rendering()) return;
  GLBindTexture(GLName);
  UploadPixels(*Image, pixels, UploadFlags(Clamp, Filtering, false), false);
}

// ---------------------------------------------------------------------------------------------
// The manager

namespace {

// The settings' hooks (TextureSlotHooks.h) act on the current texture manager, if there is one.
void ReplaceCurrentTexture(const char* fileName, int slot) {
  if (gTextureManager) gTextureManager->ReplaceTexture(fileName, slot);
}

void UnassignCurrentMaterial(int32_t material) {
  if (!gTextureManager) return;
  // -1 means no material. SaveMaterialOnTextures then removes the record of that name from the
  // table.
  for (CTextureSlot& slot : gTextureManager->Slots)
    if (slot.Material == material) slot.Material = -1;
  gTextureManager->MaterialsChanged = true;
}

}  // namespace

CTextureManager::CTextureManager() {
  // The hooks are plain functions that look up gTextureManager at each call, so they act on the
  // current manager and not necessarily on the one built here.
  gTextureSlotHooks.ReplaceTexture = &ReplaceCurrentTexture;
  gTextureSlotHooks.UnassignMaterial = &UnassignCurrentMaterial;
}

// Slots kept for effects, each listed once. Every entry stands for one load and one bind
// reference, which the manager's destructor gives back.
std::vector<int> gEffectTextureList;

int KeepEffectTexture(const char* fileName, int category) {
  CTextureManager* manager = gTextureManager;
  if (!manager || !fileName) return -1;
  const int slot = manager->Register(fileName, category);
  if (slot < 0) return slot;
  // Asking again for a kept texture adds no reference, so effects can call this repeatedly without
  // the counts growing.
  for (int kept : gEffectTextureList)
    if (kept == slot) return slot;
  manager->Load(slot, 0);
  manager->Slots[size_t(slot)].Bind();
  gEffectTextureList.push_back(slot);
  return slot;
}

// The effect textures are released first, while their slots still exist. Then the GL textures of
// all slots are deleted explicitly, because a slot's own destructor does not do it.
CTextureManager::~CTextureManager() {
  for (int kept : gEffectTextureList) {
    if (kept < 0 || kept >= int(Slots.size())) continue;
    Slots[size_t(kept)].Release();
    Slots[size_t(kept)].FreeImage();
  }
  // Clears the global list and gives its memory back, so that a later manager does not find
  // indices of this one's slots in it.
  std::vector<int>().swap(gEffectTextureList);
  for (CTextureSlot& slot : Slots) {
    slot.DeleteGLTexture();
    slot.Image.reset();
  }
  gLua.RemoveMate(this, "CTextureManager");
}

std::string CTextureManager::GetCategoryFolder(int category) const {
  const std::string textures = gMainFeel ? gMainFeel->GetTexturesDirectory() : "textures";
  switch (category) {
    case TEXTURE_OBJECT:
      return textures + "\\";
    case TEXTURE_CHARACTER:
      return textures + "\\Characters\\";
    case TEXTURE_TERRAIN:
      return std::string(gMainFeel ? gMainFeel->GetTerrainTexturesDirectory()
                                   : "terrain textures") + "\\";
    case TEXTURE_SFX:
      return textures + "\\Sfx\\";
    case TEXTURE_LOCAL:
      return Sys_GetProgramFolder() + "\\";
    case TEXTURE_SYSTEM:
      return textures + "\\system\\";
    case TEXTURE_UI:
    case TEXTURE_UI_CLAMPED:
    case TEXTURE_UI_NON_SCALABLE:
      return textures + "\\ui\\";
    case TEXTURE_UI_LARGE:
      return textures + "\\ui_large\\";
    // Categories without a folder, such as absolute paths and lightmaps, use the file name as it
    // stands. The folders returned above end with a separator, so callers append the name
    // directly.
    default:
      return std::string();
  }
}

// Only the first 8192 slots have a path here, and a higher index gives an empty text like one out
// of range.
std::string CTextureManager::GetSlotPath(int slot) const {
  if (slot < 0 || slot >= std::min(int(Slots.size()), 8192)) return std::string();
  return Slots[size_t(slot)].GetPath();
}

void CTextureManager::ResetSlotState(int slot) {
  if (slot >= 0 && slot < int(Slots.size()) && Slots[size_t(slot)].State == TEXTURE_NOT_LOADED)
    Slots[size_t(slot)].State = TEXTURE_REGISTERED;
}

// Starts a new import round. Slots marked with the old number no longer match, so ImportTexture
// considers each texture afresh.
void CTextureManager::CountRegistration() {
  ++RegistrationGeneration;
  ImportWarnings = true;
}

// Brings the hash table from name to slot index up to date. Its size is a power of two, at least
// 16 and at least twice the slot count, and -1 marks an empty place. Staying at most half full
// keeps the probing short and makes sure it meets an empty place.
void CTextureManager::SyncNameIndex() const {
  const size_t count = Slots.size();
  // A slot count alone cannot tell that the table was cleared, hence the second test.
  if (IndexedSlots == count && !NameIndex.empty()) return;
  // One new slot is added in place if the table has room, and anything else rebuilds it. With 16
  // places the eighth slot still fits (2 * 8 = 16), while the ninth needs 18 and doubles the table
  // to 32.
  const bool append = IndexedSlots + 1 == count && 2 * count <= NameIndex.size();
  size_t first = IndexedSlots;
  if (!append) {
    size_t size = 16;
    while (size < 2 * count) size *= 2;
    NameIndex.assign(size, -1);
    first = 0;
  }
  const size_t mask = NameIndex.size() - 1;
  for (size_t i = first; i < count; i++) {
    // The mask replaces a division, which works because the size is a power of two. On a collision
    // the next place is tried, wrapping at the end. Slots go in by rising index, so of two with
    // the same name and category the older one is found.
    size_t at = NameKey(Slots[i].FileName) & mask;
    while (NameIndex[at] >= 0) at = (at + 1) & mask;
    NameIndex[at] = int(i);
  }
  IndexedSlots = count;
}

// A null category pointer accepts every category. Returns the slot index or -1.
int CTextureManager::FindByName(const char* fileName, const int* category) const {
  if (!fileName) return -1;
  // With textures disabled each search finds the dummy, so Register creates no slots beyond those
  // of Init.
  if (gEngineFeel && gEngineFeel->Disable_textures && !Slots.empty()) return 0;
  SyncNameIndex();
  const int checksum = TextureNameChecksum(fileName);
  const size_t mask = NameIndex.size() - 1;
  for (size_t at = NameKey(fileName) & mask; NameIndex[at] >= 0; at = (at + 1) & mask) {
    const CTextureSlot& slot = Slots[size_t(NameIndex[at])];
    // The checksum is compared before the names because it is cheaper. It also hides slots
    // registered without a name: they are called "<system>" but carry the sum 0, which that text
    // does not have.
    if (slot.State > TEXTURE_FREE && slot.Checksum == checksum &&
        (!category || slot.Category == *category) && EqualsNoCase(slot.FileName, fileName))
      return slot.Index;
  }
  return -1;
}

int CTextureManager::Find(const char* fileName, int category) const {
  return FindByName(fileName, &category);
}

int CTextureManager::FindAnyCategory(const char* fileName) const {
  return FindByName(fileName, nullptr);
}

// Returns the index of the existing slot for this name and category, or appends one. Nothing is
// read from disk until Load. Appending may move the whole vector, so references to slots taken
// before the call must not be used after it.
int CTextureManager::Register(const char* fileName, int category) {
  if (!SystemTextureFlag) {
    const int found = Find(fileName, category);
    if (found >= 0) return found;
  }
  if (gFileSystem.IsGamePlaying())
    CConsole::print(2, "Runtime texture registration: %s", fileName ? fileName : "<system>");
  // The capacity goes 2, 4, 8 and so on, at least doubling each time it is full.
  if (Slots.size() == Slots.capacity())
    Slots.reserve(std::max(Slots.size() + std::max<size_t>(2, Slots.size() / 2),
                           Slots.capacity() * 2));
  Slots.emplace_back();
  CTextureSlot& slot = Slots.back();
  slot.Manager = this;
  slot.FileName = fileName ? fileName : "<system>";
  slot.State = TEXTURE_REGISTERED;
  slot.Index = int(Slots.size() - 1);
  slot.Category = category;
  if (fileName && category != TEXTURE_ABSPATH && LeavesFolder(fileName)) {
    // Names come from data: one that climbs out of its folder is never opened.
    CConsole::print(1, "Texture name %s leaves its folder: refused", fileName);
    // The slot is still created, so later searches find it and the message is printed once. Load
    // sees the mark and gives the dummy without touching the disk.
    slot.Failed = 1;
  }
  // Terrain names carry settings. For "rock_shdr_wet__12.tga" the number is 12 and the shader
  // "wet": the text after "_shdr_" is cut at the first "__" or dot. npos is the largest value, so
  // the smaller position is right even if only one of the two marks occurs.
  if (category == TEXTURE_TERRAIN && fileName) {
    const char* number = std::strstr(fileName, "__");
    if (number && number[2]) slot.Number = std::atoi(number + 2);
    if (const char* shader = std::strstr(fileName, "_shdr_")) {
      std::string name = shader + 6;
      const size_t cut = std::min(name.find("__"), name.find('.'));
      if (cut != std::string::npos) name.erase(cut);
      slot.TextureShader = name;
    }
    if (std::strstr(fileName, "_alpha")) slot.Alpha = 1;
  }
  // The first record with this name applies, whatever the category. The table has to be loaded
  // before the registrations, as Init does, because slots made earlier are not looked up again.
  for (const sTextureMaterial& record : Materials)
    if (EqualsNoCase(record.TextureName, slot.FileName)) {
      slot.Material = record.Material;
      break;
    }
  slot.Clamp = category == TEXTURE_UI_CLAMPED;
  // Terrain does not repeat, except where the name contains "water" in upper or lower case.
  if (category == TEXTURE_TERRAIN) slot.Clamp = !HasText(Lowered(slot.FileName), "water");
  slot.Checksum = TextureNameChecksum(fileName);
  return slot.Index;
}

// Returns the index of the slot to use: the one asked for, or 0 when its picture cannot be read.
// Mode 1 makes sure the pixels are present and counts no reference. The other modes count one for
// FreeImage to give back, and mode 2 also leaves out the messages of a failed load.
int CTextureManager::Load(int index, int mode) {
  if (index < 0 || index >= int(Slots.size())) return -1;
  CTextureSlot& slot = Slots[size_t(index)];
  if (slot.State == TEXTURE_FREE) return -1;
  if (mode == 1) {
    if (slot.Image && slot.Image->Pixels) return index;
  } else {
    ++slot.LoadReferences;
    // Outside mode 1 an image object is enough, since an uploaded texture does not need its pixels
    // any more.
    if (slot.State >= TEXTURE_IN_MEMORY && slot.Image) return index;
  }
  // A picture that failed once is not read again. Its reference is given back, and the dummy takes
  // one in its place.
  if (slot.Failed) {
    slot.State = TEXTURE_REGISTERED;
    if (mode != 1 && slot.LoadReferences > 0) --slot.LoadReferences;
    return index == 0 ? 0 : Load(0, mode);
  }
  if (slot.ReadImage(mode == 1, mode == 2)) {
    if (gGameDebugFeel && gGameDebugFeel->Report_texture_loading)
      CConsole::print(5, "Loading texture: \"%s\".", slot.FileName.c_str());
    // Comes before the size is stored, so Width and Height give the reduced picture and not the
    // file's.
    if (Rendering()) DegradeTexture(*slot.Image, slot.Category, slot.FileName.c_str());
    slot.Width = slot.Image->Width;
    slot.Height = slot.Image->Height;
    // Mode 1 may read pixels again for a texture already on the card, which must stay uploaded.
    if (slot.State < TEXTURE_IN_MEMORY) slot.State = TEXTURE_IN_MEMORY;
    return index;
  }
  const std::string path = slot.GetPath();
  if (mode != 2) {
    CConsole::print(1, "DANGER: Cannot load texture %s from '%s'.\nDUMMY will be used instead.",
                    slot.FileName.c_str(), path.c_str());
    if (gMissingTexturesList) {
      std::fprintf(gMissingTexturesList, "%s\n", path.c_str());
      std::fflush(gMissingTexturesList);
    }
  }
  if (mode != 1 && slot.LoadReferences > 0) --slot.LoadReferences;
  slot.Failed = 1;
  slot.Image.reset();
  slot.State = TEXTURE_REGISTERED;
  // A failing dummy returns 0 instead of loading itself again, which ends the recursion.
  return index == 0 ? 0 : Load(0, mode);
}

// Works out a target size from the settings, then skips mip levels to reach it. The divisors come
// first and the upper limit after them, so a 2048 picture with a scale of 2 and a limit of 512
// ends at 512 and not at 256.
void CTextureManager::DegradeTexture(CImage& image, int category, const char* name) {
  int w = image.Width, h = image.Height;
  if (gRenderingFeel) {
    const CRenderingFeel& feel = *gRenderingFeel;
    int scale = feel.Object_texture_degradation_scale;
    if (scale > 1 && category < 6) w /= scale, h /= scale;
    scale = feel.UI_texture_degradation_scale;
    if (scale > 1 && category >= 7 && category <= 10) w /= scale, h /= scale;
    scale = feel.Lightmap_degradation_scale;
    if (scale > 1 && category == TEXTURE_LIGHTMAP) w /= scale, h /= scale;
    const int n = feel.Texture_degradation;
    if (n > 0 && n < 32 && category < 11) {
      // Degradation 3 allows 2048 >> 3 = 256 on a side. From 12 on the shift gives 0, so the limit
      // is held at 1. The test n < 32 keeps the shift within the width of an int.
      const int limit = std::max(1, 2048 >> n);
      w = std::min(w, limit);
      h = std::min(h, limit);
    }
  }
  w = std::max(w, 1);
  h = std::max(h, 1);
  if (image.DxtKind != IMAGE_PLAIN) {
    // S3TC stores blocks of 4 by 4 pixels, so sides are rounded up to a multiple of four: 6
    // becomes 8 and 1 becomes 4.
    w = (w + 3) & ~3;
    h = (h + 3) & ~3;
  }
  if (w == image.Width && h == image.Height) return;
  if (name && gGameDebugFeel && gGameDebugFeel->Report_texture_degradation)
    CConsole::print(6, "Texture %s (%d) degraded %d:%d -> %d:%d", name, category, image.Width,
                    image.Height, w, h);
  // Adding a half before the floor rounds the ratio to the nearest whole number, so 1024 to 512
  // gives 2.
  image.SkipMipLevels(int(std::floor(double(image.Width) / w + 0.5)));
}

void CTextureManager::Enqueue(int index) {
  CTextureSlot& slot = Slots[size_t(index)];
  // Set before the trim, which may unload this very slot at once. After Enqueue the state can
  // therefore be either released or registered, and callers have to allow for both.
  slot.State = TEXTURE_RELEASED;
  UnloadQueue.push_back(index);
  TrimUnloadQueue();
}

void CTextureManager::RemoveFromQueue(int index) {
  UnloadQueue.erase(std::remove(UnloadQueue.begin(), UnloadQueue.end(), index), UnloadQueue.end());
}

// Unloads released textures, oldest first, until the memory in use fits the budget. Without
// settings this is 128 * 1048576 = 134217728 bytes. Textures still bound are not in the queue, so
// the total can stay above the budget when the queue is empty.
void CTextureManager::TrimUnloadQueue() {
  const int64_t budget =
      int64_t(gEngineFeel ? gEngineFeel->Textures_memory_buffer_in_MB : 128) * 1048576;
  while (!UnloadQueue.empty() && BytesInUse > budget) {
    CTextureSlot& slot = Slots[size_t(UnloadQueue.front())];
    UnloadQueue.erase(UnloadQueue.begin());
    // Already unloaded, so its bytes were subtracted before.
    if (slot.State == TEXTURE_REGISTERED) continue;
    BytesInUse -= slot.UploadedBytes;
    slot.UploadedBytes = 0;
    slot.Image.reset();
    slot.DeleteGLTexture();
    slot.State = TEXTURE_REGISTERED;
  }
}

// Puts another file into an existing slot. The index stays the same, so whoever stored it gets the
// new picture at the next bind.
void CTextureManager::ReplaceTexture(const char* fileName, int index) {
  if (!fileName || index < 0 || index >= int(Slots.size())) {
    CConsole::print(1, "Cannot replace texture %d with %s: no such slot", index,
                    fileName ? fileName : "(none)");
    return;
  }
  CTextureSlot& slot = Slots[size_t(index)];
  slot.Manager = this;
  slot.Index = index;
  if (EqualsNoCase(slot.FileName, fileName)) return;
  if (slot.State > TEXTURE_IN_MEMORY) {
    const bool wasReleased = slot.State == TEXTURE_RELEASED;
    // Gives back the one reference that the Bind at the end takes again, so other holders'
    // references stay counted. Enqueue may already have unloaded the slot, which is why its state
    // is tested once more below.
    if (slot.BindReferences > 0) --slot.BindReferences;
    if (slot.BindReferences == 0 && !wasReleased) Enqueue(index);
  }
  if (slot.State > TEXTURE_REGISTERED) slot.Unload();
  slot.DeleteGLTexture();
  slot.FileName = fileName;
  slot.Checksum = TextureNameChecksum(fileName);
  IndexedSlots = 0;  // the slot moves in the name index: built again at the next search
  NameIndex.clear();
  // Worked out afresh, so an earlier file that failed does not keep the new one from being loaded.
  slot.Failed = slot.Category != TEXTURE_ABSPATH && LeavesFolder(fileName);
  Load(index, 0);
  // Before the GL context exists (settings read at start-up) the upload waits for the first bind.
  if (Rendering() && GLGetCurrentContext()) slot.Bind(true);
}

// Must run on an empty slot list, because fixed indices are used afterwards. The material table
// comes first, since Register copies each slot's material from it.
void CTextureManager::Init() {
  LoadMaterialOnTextures();
  SystemTextureFlag = true;
  for (int i = 0; i < 10; ++i) Load(Register(kSystemTextures[i], TEXTURE_SYSTEM), 0);
  const char* effects[4] = {"", "", "", ""};
  if (gGlobalFeel) {
    effects[0] = gGlobalFeel->Frozen_effect_texture;
    effects[1] = gGlobalFeel->Frozen_effect_ice_texture;
    effects[2] = gGlobalFeel->Set_on_fire_effect_texture;
    effects[3] = gGlobalFeel->Glow_texture;
  }
  for (const char* name : effects) Load(Register(name, TEXTURE_OBJECT), 0);
  // Ten system textures take slots 0 to 9 and the four effects 10 to 13, so the glow texture is
  // the last. The references are taken only now, as each Register above could have moved the
  // slots. The flags are set before the first Bind, which passes them to the upload.
  CTextureSlot& glow = Slots[13];
  glow.Clamp = glow.Filtering = glow.Mipmaps = 1;
  CTextureSlot& shadow = Slots[TEXTURE_SLOT_SHADOW];
  shadow.Clamp = shadow.Filtering = 1;
  shadow.Mipmaps = 0;
  // From here on Register searches first, so a name gets one slot per category.
  SystemTextureFlag = false;
}

// Needs the slots made by Init and a working GL. Each Bind holds a reference, which keeps these
// textures out of the unload queue.
void CTextureManager::BindSystemTextures() {
  if (!Rendering()) return;
  for (int i = 0; i < TEXTURE_SYSTEM_SLOT_COUNT && i < int(Slots.size()); ++i)
    Slots[size_t(i)].Bind(true);
  SetDebugFontTexture(TEXTURE_SLOT_FONT);
}

// Reads the files again and uploads them under the same slot indices. Each slot's counts are
// saved, replaced by small ones that let the normal unloading run, and restored at the end, so
// holders of references notice nothing. A texture that was only in memory ends up uploaded.
void CTextureManager::ReloadAllTextures() {
  if (gConsole) {
    gConsole->AutoShow(true);
    gConsole->BeginProgress("Reloading textures");
  }
  const int count = int(Slots.size());
  for (int i = 0; i < count; ++i) {
    if (gConsole) gConsole->ShowProgress(i, count);
    CTextureSlot& slot = Slots[size_t(i)];
    if (slot.FileName == "<system>" || slot.State <= TEXTURE_NOT_LOADED) continue;
    const int loads = slot.LoadReferences, binds = slot.BindReferences;
    const bool wasReleased = slot.State == TEXTURE_RELEASED;
    slot.LoadReferences = slot.BindReferences = 1;
    slot.Failed = 0;
    if (slot.State == TEXTURE_IN_MEMORY) {
      slot.Image.reset();
      slot.State = TEXTURE_REGISTERED;
    } else if (slot.State == TEXTURE_UPLOADED) {
      slot.BindReferences = 0;
      Enqueue(i);
      --slot.LoadReferences;
      // Enqueue unloads the slot itself when the budget is exceeded, so this is needed only if it
      // did not.
      if (slot.State != TEXTURE_REGISTERED) slot.Unload();
    } else if (slot.State == TEXTURE_RELEASED) {
      slot.Unload();
      // From no reference, so that the release below queues it again instead of leaving it
      // uploaded with a reference nobody holds.
      slot.LoadReferences = slot.BindReferences = 0;
    }
    Load(i, 0);
    slot.Bind(true);
    // Load and Bind counted one reference each. Giving them back puts the texture into the queue
    // again, where it was before.
    if (wasReleased) {
      slot.Release();
      slot.FreeImage();
    }
    slot.LoadReferences = loads;
    slot.BindReferences = binds;
  }
  if (gConsole) {
    gConsole->EndProgress();
    gConsole->AutoShow(false);
  }
}

void CTextureManager::ReportStatistics(int details) const {
  // Entry 0 holds the total and entries 1 to 5 the groups named in kGroups.
  int count[6] = {};
  double megabytes[6] = {};
  auto group = [](int category) {
    switch (category) {
      case 0: return 1;
      case 1: return 2;
      case 2: return 3;
      case 7: case 8: case 10: case 12: return 4;
      default: return 5;
    }
  };
  for (const CTextureSlot& slot : Slots) {
    // Released textures are left out of the groups but are still part of BytesInUse. The report
    // therefore gives two totals, without and with them.
    if (slot.State != TEXTURE_IN_MEMORY && slot.State != TEXTURE_UPLOADED) continue;
    const int bytes = slot.Image ? slot.Image->DataSize : 0;
    const double mb = bytes / 1048576.0;
    count[0]++, megabytes[0] += mb;
    count[group(slot.Category)]++, megabytes[group(slot.Category)] += mb;
  }
  int fontCount = 0;
  float fontBytes = 0;
  // Fonts and lightmaps keep their own accounts. Both functions are optional and count as zero
  // when not set.
  if (FontStatistics) FontStatistics(&fontCount, &fontBytes);
  const double fontMB = fontBytes / 1048576.0;
  const double lightmapBytes = LightmapBytes ? double(LightmapBytes()) : 0.0;
  CConsole::print(0, "Texture Manager Statistics");
  CConsole::print(0, "    ");
  CConsole::print(0, "TM textures in memory: %.3fMB", BytesInUse / 1048576.0);
  CConsole::print(0, "    ");
  CConsole::print(0, "TM textures loaded: %d (%.3fMB)", count[0], megabytes[0]);
  static const char* const kGroups[6] = {"", "Object", "Characters", "Terrain", "UI", "Other"};
  for (int g = 1; g < 6; ++g) CConsole::print(0, "TM %s: %d (%.3fMB)", kGroups[g], count[g], megabytes[g]);
  CConsole::print(0, "    ");
  CConsole::print(0, "Lightmaps size: %.2fMB", lightmapBytes * 0.000001);
  CConsole::print(0, "Fonts: %d (%.3fMB)", fontCount, fontMB);
  CConsole::print(0, "    ");
  CConsole::print(0, "Total textures: %.3fMB / (with rel.) %.3fMB",
                  lightmapBytes / 1048576.0 + fontMB + megabytes[0],
                  fontMB + (lightmapBytes + double(BytesInUse)) / 1048576.0);
  CConsole::print(0, "    ");
  CConsole::print(0, "TM Textures list length: %d", int(Slots.size()));
  CConsole::print(0, "TM Released textures list length: %d", int(UnloadQueue.size()));
  if (details != 1) return;
  CConsole::print(0, "     ");
  CConsole::print(0, "TM Details");
  static const char* const kKinds[4] = {"none", "dxt1", "dxt3", "dxt5"};
  for (const CTextureSlot& slot : Slots) {
    // The details list the same slots as the totals above, so released ones do not appear here
    // either.
    if (slot.State != TEXTURE_IN_MEMORY && slot.State != TEXTURE_UPLOADED) continue;
    const CImage* image = slot.Image.get();
    const char* material = "";
    for (const sEnvironmentMaterial& record : gMaterialManager.Records)
      if (record.Id == slot.Material) material = record.Name;
    CConsole::print(0, "%04d %s %s %dx%dx%d %s %d [%s]", slot.Index,
                    GetTextureCategoryName(slot.Category), slot.FileName.c_str(),
                    image ? image->Width : 0, image ? image->Height : 0,
                    image ? image->BitsPerPixel : 0,
                    kKinds[image ? std::clamp(image->DxtKind, 0, 3) : 0],
                    image ? image->DataSize : 0, material);
  }
}

// Many users can share the dummy's name, so deleting it for one would take it from all of them.
void CTextureManager::DeleteIfNotDummy(unsigned glName) {
  if (glName && glName != GetGLName(0) && Rendering()) GLDeleteTexture(glName);
}

// Gives a lightmap reference its own texture, or the dummy when no page matches or the page does
// not pass the checks. The texture of an earlier call is deleted first. Pages are matched by the
// pair of keys or by owner and key, as byPair says, and the first match is used.
unsigned CTextureManager::BindLightmapTexture(sLightmapReference& reference,
                                              const sLightmapPageList& pages, bool compressed,
                                              bool byPair) {
  if (reference.Uploaded && reference.GLName != GetGLName(0)) DeleteIfNotDummy(reference.GLName);
  reference.Uploaded = 0;
  const sLightmapPage* found = nullptr;
  for (const sLightmapPage& page : pages.Pages) {
    const bool match = byPair ? page.PairKeyA == reference.FirstKey &&
                                    page.PairKeyB == reference.SecondKey
                              : page.OwnerId == reference.OwnerId &&
                                    page.OwnerKey == reference.SecondKey;
    if (match) {
      found = &page;
      break;
    }
  }
  // The records come from the lightmap archives: a page whose bytes do not lie inside the data,
  // or do not hold its pixels, gives the dummy.
  bool valid = found && pages.Data && found->Width > 0 && found->Height > 0 &&
               found->Width <= IMAGE_MAX_SIDE && found->Height <= IMAGE_MAX_SIDE &&
               uint64_t(found->DataOffset) + found->DataSize <= pages.DataSize;
  if (valid) {
    // Other kinds count as DXT1, just as in DxtFormat, so the size checked here belongs to the
    // format uploaded below.
    const int kind = found->DxtKind == 2 ? 2 : found->DxtKind == 3 ? 3 : 1;
    // A plain page needs four bytes a pixel, 262144 for 256 by 256. The product is taken in 64
    // bits so that it cannot overflow.
    const int64_t needed = compressed ? DxtChainSize(found->Width, found->Height, kind, true)
                                      : int64_t(found->Width) * found->Height * 4;
    valid = found->DataSize >= needed;
    if (!valid)
      CConsole::print(1, "Lightmap page %dx%d holds %u bytes: too few", found->Width,
                      found->Height, found->DataSize);
  }
  if (!valid || !Rendering()) {
    reference.GLName = GetGLName(0);
    return reference.GLName;
  }
  const unsigned name = GLGenTexture();
  int flags = UPLOAD_CLAMP;
  // Lightmaps magnify linearly with either smooth filter, without mip maps.
  if (gRenderingFeel && gRenderingFeel->Texture_filtering >= 1) flags |= UPLOAD_LINEAR;
  const uint8_t* data = pages.Data + found->DataOffset;
  if (compressed) {
    const GLenum format = DxtFormat(found->DxtKind);
    GLUploadCompressedTexture(GL_RGBA, format, found->Width, found->Height, int(found->DataSize),
                              data, flags);
  } else {
    const bool sixteen = gRenderingFeel && gRenderingFeel->Force_16bpp_lightmaps;
    GLUploadTexture(GL_RGBA, sixteen ? GL_RGB5 : GL_RGBA8, found->Width, found->Height, data,
                    flags);
  }
  // Marks the name as owned by this reference, so the next call deletes it. With the dummy the
  // mark stays 0.
  reference.Uploaded = 1;
  reference.GLName = name;
  return name;
}

// ---------------------------------------------------------------------------------------------
// "MaterialOnTextures.txt"

void CTextureManager::ReadMaterialOnTextures(const std::string& text) {
  Materials.clear();
  CTextReader reader(text);
  char number[32];
  std::string rest;
  while (reader.ReadWord(number, sizeof number)) {
    char* end = nullptr;
    const long material = std::strtol(number, &end, 10);
    // The whole word must be a number: "12a" ends the reading.
    if (end == number || *end) break;
    if (!reader.ReadRestOfLine(rest, 1024)) break;
    const size_t open = rest.find('"');
    // Without an opening quote the closing one counts as missing too, so a single test below
    // covers both.
    const size_t close = open == std::string::npos ? open : rest.find('"', open + 1);
    if (close == std::string::npos) break;
    sTextureMaterial record;
    record.TextureName = rest.substr(open + 1, close - open - 1);
    // A name of 255 characters with the longest number, the space, both quotes and the line break
    // makes 269, inside the 300 of the line buffer used for saving.
    if (record.TextureName.size() > 255) record.TextureName.resize(255);
    // A long may be wider than an int, so the value is limited before the cast. Negative numbers
    // all become -1, no material.
    record.Material = int(std::clamp<long>(material, -1, 0x7FFFFFFF));
    Materials.push_back(std::move(record));
  }
}

// A failed read leaves the table and the remembered file time as they were. That time is what
// SaveMaterialOnTextures compares to notice a change made by someone else.
void CTextureManager::LoadMaterialOnTextures() {
  const std::string path =
      std::string(gMainFeel ? gMainFeel->GetGlobalsDirectory() : "globals") + "\\MaterialOnTextures.txt";
  // Read in memory from the archive (or the file): no temporary copy in a folder that may be
  // shared or read-only.
  std::string text;
  if (!gFileSystem.ReadWhole(&gGlobalsPak, path.c_str(), 16 << 20, text)) {
    if (gFileSystem.ReadsFromArchive(&gGlobalsPak, path.c_str()))
      CConsole::print(1, "Error: globals/materialontextures.txt not found.");
    else
      CConsole::print(1, "serious problem: cannot load globals/materialontextures.txt file. ");
    return;
  }
  ReadMaterialOnTextures(text);
  int64_t time = 0;
  // Only the data folder's file can be changed by someone else before the table is saved.
  if (!gFileSystem.ReadsFromArchive(&gGlobalsPak, path.c_str()) &&
      FileTime(Sys_ResolvePath(path), &time))
    MaterialFileTime = time;
}

// Merges the slots' materials into the table and writes it. Records of textures without a slot are
// kept. False means that saving is not allowed, the file was changed meanwhile or the write
// failed. The merge comes first, so the table in memory is updated even when the file is not.
bool CTextureManager::SaveMaterialOnTextures() {
  if (!SaveAllowed) return false;
  for (const CTextureSlot& slot : Slots) {
    if (slot.State == TEXTURE_FREE) continue;
    auto record = std::find_if(Materials.begin(), Materials.end(), [&](const sTextureMaterial& r) {
      return EqualsNoCase(r.TextureName, slot.FileName);
    });
    if (record != Materials.end()) {
      // A missing record means no material, so -1 is not stored for a slot.
      if (slot.Material == -1)
        Materials.erase(record);
      else
        record->Material = slot.Material;
    } else if (slot.Material != -1) {
      Materials.push_back({slot.FileName, slot.Material});
    }
  }
  const std::string globals = gMainFeel ? gMainFeel->GetGlobalsDirectory() : "globals";
  const std::string path = globals + "\\MaterialOnTextures.txt";
  const std::string real = Sys_ResolvePath(path);
  int64_t time = 0;
  if (FileTime(real, &time) && time != MaterialFileTime) {
    // Someone else changed the table meanwhile: their work is kept.
    Sys_MessageBox(nullptr,
                   "No wlasnie!!!! W czasie gdy Ty zmieniales materialy, ktos rowniez je "
                   "zmienial. Zapytaj sie kto i podziekujcie sobie na wzajem.",
                   "Error", MB_OK);
    return false;
  }
  auto backup = [&](int n) {
    char name[48];
    std::snprintf(name, sizeof name, "\\MaterialOnTextures.bk%02d.txt", n);
    return Sys_ResolvePath(globals + name);
  };
  Sys_RemoveFile(backup(3));
  // Runs from the oldest down: 2 to 3, 1 to 2, 0 to 1. In the other order one backup would be
  // carried through all the names and the rest lost. Number 0 is then free for the current table.
  for (int n = 2; n >= 0; --n) std::rename(backup(n).c_str(), backup(n + 1).c_str());
  std::string text;
  char line[300];
  for (const sTextureMaterial& record : Materials) {
    std::snprintf(line, sizeof line, "%d \"%s\"\n", record.Material, record.TextureName.c_str());
    text += line;
  }
  // The backup is a copy, so the table is never missing while it is written.
  {
    std::string old;
    if (gFileSystem.ReadWhole(nullptr, path.c_str(), 16 << 20, old))
      Sys_WriteFileAtomically(backup(0), old.data(), old.size());
  }
  if (!Sys_WriteFileAtomically(real, text.data(), text.size())) return false;
  // Takes over the time of our own write, or the next save would mistake it for someone else's.
  if (FileTime(real, &time)) MaterialFileTime = time;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Precompression and import

void CTextureManager::PrecompressTexture(const char* fileName, int category) {
  if (!fileName || !*fileName) return;
  const std::string path = GetCategoryFolder(category) + fileName;
  if (category >= 12) {
    DistReportAddFile(path.c_str());
    return;
  }
  const std::string compressed = GetCompressedTexturePath(path.c_str());
  DistReportAddFile(compressed.c_str());
  if (!IsFileOlder(compressed.c_str(), path.c_str())) return;
  CImage image;
  if (!image.LoadTGA(path.c_str())) return;
  SelectTextureCompression(image, category);
  image.CompressAndSave(path.c_str());
}

void CTextureManager::ReportSourceFile(int slot) const {
  if (slot < 0 || slot >= int(Slots.size()) || Slots[size_t(slot)].State == TEXTURE_FREE) return;
  const CTextureSlot& s = Slots[size_t(slot)];
  const std::string path = s.GetPath();
  DistReportAddFile(s.Category < 12 ? GetCompressedTexturePath(path.c_str()).c_str()
                                    : path.c_str());
}

// Returns 0 on success and -1 on failure, where ImportTexture tests for 0.
int ConvertSourcePicture(const char* source, const char* destination) {
  // Only a Softimage PIC picture can be converted here; no outside program is ever run.
  std::unique_ptr<sSoftimagePicture> picture = ReadSoftimagePic(source);
  if (!picture) {
    CConsole::print(1, "Cannot convert %s: not a Softimage PIC picture", source);
    return -1;
  }
  CImage image;
  image.CreateFromMemory(picture->pixels.data(), picture->width, picture->height, 32);
  image.BGROrder = 1;
  return image.SaveTGA(destination) ? 0 : -1;
}

// Brings a source picture into its category's folder as a TGA and returns its slot. From
// "art\wall.pic" it makes "wall.tga". A null source or the system dummy gives slot 0.
int CTextureManager::ImportTexture(const char* source, int category) {
  if (!source) return 0;
  std::string name = source;
  const size_t slash = name.find_last_of("\\/");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  // Looked for after the folder is cut off, so a dot in a folder's name does no harm.
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  const std::string registration = name + ".tga";
  const std::string destination = GetCategoryFolder(category) + registration;
  if (EqualsNoCase(source, "system\\dummy.tga")) {
    if (ImportWarnings &&
        Sys_MessageBox(nullptr,
                       "Material without a texture found.\nIn fact its not a big deal, as there "
                       "MAY be no face using it.\ndummy.tga will be used instead.\n\nDo you want "
                       "to receive subsequent warnings?",
                       "Warning", MB_YESNO | MB_SYSTEMMODAL) == IDNO)
      ImportWarnings = false;
    return 0;
  }
  const int existing = Find(registration.c_str(), category);
  if (existing >= 0 && Slots[size_t(existing)].ImportGeneration == RegistrationGeneration)
    return existing;
  if (FileExists(destination.c_str())) {
    char text[600];
    std::snprintf(text, sizeof text,
                  "Texture %s has already been imported.\nDo you want to leave current copy of "
                  "texture?",
                  registration.c_str());
    // Yes registers the file already there without copying. No goes on and overwrites it from the
    // import folder.
    if (Sys_MessageBox(nullptr, text, "Teksturka juz zaimportowana:)", MB_YESNO) == IDYES)
      return Register(registration.c_str(), category);
  }
  const std::string importFolder = gMainFeel ? gMainFeel->GetImportDirectory() : ".";
  const std::string tga = importFolder + "\\" + name + ".tga";
  const std::string pic = importFolder + "\\" + name + ".pic";
  // A ready TGA is preferred, and a PIC picture of the same name is converted only if there is
  // none to copy.
  bool copied = CopyFile(tga.c_str(), destination.c_str()) == 0;
  if (!copied && ConvertSourcePicture(pic.c_str(), destination.c_str()) == 0) copied = true;
  if (!copied) copied = CopyFile(tga.c_str(), destination.c_str()) == 0;
  // Runs at most once, since the body ends with a return. With warnings turned off the failure
  // passes silently and the name is registered below all the same, so Load decides between an
  // older file and the dummy.
  while (!copied && ImportWarnings) {
    std::string text = "Import texture failed:\n" + std::string(source) +
                       "\nChoose YES to locate it on your own.\nChoose NO to use old texture or "
                       "dummy.";
    if (Sys_MessageBox(nullptr, text.c_str(), "Warning", MB_YESNO) == IDYES) {
      // There is no file-open dialog here: a Yes finds no file and ends as a No would.
      CConsole::print(1, "No file dialog: %s cannot be located", source);
    }
    const int index = Register(registration.c_str(), category);
    char warning[700];
    std::snprintf(warning, sizeof warning, "%s %s\n%s", registration.c_str(), "will be used.\n",
                  "Do you want to receive subsequent warnings?");
    if (Sys_MessageBox(nullptr, warning, "Warning", MB_YESNO) == IDNO) ImportWarnings = false;
    return index;
  }
  const int index = Register(registration.c_str(), category);
  // Marks the slot as done for this round, so other materials using the same picture get it
  // without a new copy or question.
  Slots[size_t(index)].ImportGeneration = RegistrationGeneration;
  return index;
}

// Swaps the texture folder at the start for its compressed counterpart and the last four
// characters for ".texture". With the folders "textures" and "packed", "textures\Sfx\a.tga"
// becomes "packed\Sfx\a.texture". The folder is compared with exact case, and a path outside both
// folders keeps its place and changes only its ending.
std::string GetCompressedTexturePath(const char* path) {
  std::string out = path ? path : "";
  if (gMainFeel && path) {
    // The getters share buffers: each folder is copied at once.
    const std::string pairs[2][2] = {
        {gMainFeel->GetTexturesDirectory(), gMainFeel->GetCompressedTexturesDirectory()},
        {gMainFeel->GetTerrainTexturesDirectory(),
         gMainFeel->GetCompressedTerrainTexturesDirectory()}};
    for (const auto& pair : pairs) {
      const std::string& folder = pair[0];
      if (folder.empty()) continue;
      const size_t length = std::min(folder.size(), std::strlen(path));
      if (std::strncmp(path, folder.c_str(), length) != 0) continue;
      const char* rest = path + length;
      // The separator is skipped here and added again after the new folder if needed, so it stands
      // there once whether or not the folder settings end with one.
      if (*rest == '\\' || *rest == '/') ++rest;
      out = pair[1];
      if (!out.empty() && out.back() != '/' && out.back() != '\\') out += '\\';
      out += rest;
      break;
    }
  }
  // A text shorter than four characters has nothing to replace: the ending is appended.
  if (out.size() >= 4) out.erase(out.size() - 4);
  return out + ".texture";
}
