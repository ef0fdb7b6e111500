/*
 * Packs lightmap pictures into one chunk file and reads them back into memory or straight into
 * textures. The Add methods turn pictures into directory entries, whose bytes sit in one joined
 * block or apiece; Save writes the directory and then the bytes, and Load reads and checks them in
 * that order. Offsets are not stored but summed from the sizes, so entries and bytes must keep the
 * same order throughout. FindEntryImage leads an entry to its terrain block or mesh, and
 * DeleteSceneLightmaps empties the scene's lightmap folder.
 */
#include "world/lightmaps/LightmapPak.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/Console.h"
#include "core/FileUtilities.h"
#include "core/LittleEndian.h"
#include "core/PakFile.h"
#include "platform/Platform.h"
#include "properties/MainFeel.h"
#include "properties/RenderingFeel.h"
#include "render/Image.h"
#include "render/TextureManager.h"
#include "render/TextureUpload.h"
#include "terrain/LightmapImage.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainLightmap.h"
#include "terrain/UnnamedItems.h"
#include "world/objects/MeshObject.h"
#include "world/manager/ObjectManager.h"

namespace {

// The path with its extension (after the last separator) replaced, or appended when it has none.
std::string WithExtension(const char* path, const char* extension) {
  std::string result = path;
  // Both kinds of separator count. "scene.pak" becomes "scene.pkz", while in "maps.v2\scene" the
  // dot belongs to the folder, so the extension is appended.
  const size_t separator = result.find_last_of("\\/");
  const size_t dot = result.rfind('.');
  if (dot != std::string::npos && (separator == std::string::npos || dot > separator))
    result.erase(dot);
  return result + extension;
}

// The lightmap image an entry belongs to: the block's, or the object's lightmap of that number.
CLightmapImage* FindEntryImage(const sLightmapPakEntry& entry) {
  if (!gObjectManager) return nullptr;
  // An object id of -1 marks a terrain entry, found by its block coordinates.
  if (entry.objectId == -1) {
    CTerrain* terrain = gObjectManager->Terrain;
    CTerrainBlock* block = terrain ? terrain->GetBlock(entry.blockX, entry.blockZ) : nullptr;
    return block ? block->Lightmap : nullptr;
  }
  // Tested before the cast below, which would turn -2 into 4294967294. The highest slot number is
  // itself allowed.
  if (entry.objectId < 0 || entry.slot < 0 || entry.slot > CLightmapPak::kMaxSlot) return nullptr;
  CBaseObject* object = gObjectManager->FindObjectByID(uint32_t(entry.objectId));
  // The mesh bit is what makes the cast below valid.
  if (!object || !(object->kind & OBJ_MESH)) return nullptr;
  return static_cast<CMeshObject*>(object)->GetLightmapImage(entry.slot);
}

void UploadEntry(CLightmapImage& image, const sLightmapPakEntry& entry, const uint8_t* bytes) {
  // The old texture has to go before its name is overwritten, or nothing could free it later.
  if (image.Uploaded && gTextureManager) gTextureManager->DeleteIfNotDummy(image.GLTexture);
  image.GLTexture = GLGenTexture();
  image.Uploaded = true;
  const int filtering = gRenderingFeel ? gRenderingFeel->Texture_filtering : 1;
  // Edges are clamped in either case; linear filtering depends on the setting, and a missing
  // settings object counts as 1.
  const int flags = filtering == 1 || filtering == 2 ? UPLOAD_CLAMP | UPLOAD_LINEAR : UPLOAD_CLAMP;
  if (entry.format == IMAGE_PLAIN) {
    GLUploadTexture(GL_RGBA, GL_RGBA, entry.width, entry.height, bytes, flags);
    return;
  }
  // Whatever is neither DXT3 nor DXT5 is taken as DXT1. ReadData calls this only for entries that
  // passed IsEntrySound, so no unknown format arrives.
  const GLenum internal = entry.format == IMAGE_DXT3   ? GL_COMPRESSED_RGBA_S3TC_DXT3_EXT
                          : entry.format == IMAGE_DXT5 ? GL_COMPRESSED_RGBA_S3TC_DXT5_EXT
                                                       : GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
  GLUploadCompressedTexture(GL_RGBA, internal, entry.width, entry.height, entry.size, bytes,
                            flags);
}

}  // namespace

void CLightmapPak::Clear() {
  // Each entry's own bytes are freed while the list still holds the pointers.
  for (sLightmapPakEntry& entry : entries) delete[] entry.bytes;
  entries.Clear();
  delete[] data;
  data = nullptr;
  dataSize = 0;
}

int64_t CLightmapPak::ExpectedSize(int width, int height, int format) {
  // Widened before multiplying: 32768 x 32768 x 4 is 4294967296, which 32 bits cannot hold.
  if (format == IMAGE_PLAIN) return int64_t(width) * height * 4;
  return DxtChainSize(width, height, format);
}

bool CLightmapPak::IsEntrySound(const sLightmapPakEntry& entry) {
  // The size must match exactly, since the upload works from the sides: a plain 64 x 64 image
  // needs 16384 bytes. The sides are bounded before ExpectedSize is asked.
  return entry.format <= IMAGE_DXT5 && entry.width > 0 && entry.height > 0 &&
         entry.width <= IMAGE_MAX_SIDE && entry.height <= IMAGE_MAX_SIDE && entry.size >= 0 &&
         ExpectedSize(entry.width, entry.height, entry.format) == entry.size;
}

// ---------------------------------------------------------------------------------------------
// Building

void CLightmapPak::AddImageEntry(int32_t objectId, int32_t slot, int32_t x, int32_t z,
                                 const char* path, int compressionCategory, bool compress,
                                 bool append) {
  CImage image;
  if (compress) {
    // A compressed file that loads is used as it is. Otherwise the TGA is compressed, saved and
    // loaded back; a failure at any step leaves the pak unchanged, which callers notice by the
    // entry count.
    if (!image.LoadCompressedFile(path)) {
      CImage source;
      if (!source.LoadTGA(path)) return;
      SelectTextureCompression(source, compressionCategory);
      const bool saved = source.CompressAndSave(path);
      // Freed first, so the source and its compressed form are not both held during the load.
      source.FreePixels();
      if (!saved || !image.LoadCompressedFile(path)) return;
    }
  } else {
    // An uncompressed pak holds R G B A bytes; a picture without alpha is opaque.
    if (!image.LoadTGA(path)) return;
    // Noted before the conversion, after which every picture has 32 bits.
    const bool opaque = image.BitsPerPixel != 32;
    if (!image.ConvertBpp(32)) return;
    // Alpha is the fourth byte of each pixel: indices 3, 7, 11 and so on.
    for (int i = 3; opaque && i < image.DataSize; i += 4) image.Pixels[i] = 255;
  }
  // Has to come before the entry is filled in, whose sides and size must describe the pixels as
  // this step leaves them.
  CTextureManager::DegradeTexture(image, TEXTURE_LIGHTMAP, nullptr);

  sLightmapPakEntry entry;
  entry.objectId = objectId;
  entry.slot = slot;
  entry.blockX = x;
  entry.blockZ = z;
  entry.width = image.Width;
  entry.height = image.Height;
  entry.size = image.DataSize;
  entry.format = uint8_t(image.DxtKind);
  if (!image.Pixels || !IsEntrySound(entry)) {
    CConsole::print(1, "The lightmap '%s' (%dx%d, %d bytes) cannot go into a lightmap pak", path,
                    entry.width, entry.height, entry.size);
    return;
  }
  int64_t offset = 0;
  // Entries with bytes of their own are placed as they will lie in the file: after sizes 100 and
  // 50 the next starts at 150. Appending places the entry at the end of the joined block instead.
  for (const sLightmapPakEntry& other : entries) offset += other.size;
  if (append) offset = dataSize;
  // Offsets are stored in 32 bits, so the end of the new entry must fit as well as its start.
  if (offset + entry.size > INT32_MAX) {
    CConsole::print(1, "The lightmap '%s' does not fit its lightmap pak", path);
    return;
  }
  entry.offset = int32_t(offset);
  if (append) {
    // Each append copies the whole block into a larger one, so adding gets slower as the pak
    // grows.
    auto* grown = new uint8_t[size_t(dataSize) + size_t(entry.size)];
    if (dataSize > 0) std::memcpy(grown, data, size_t(dataSize));
    std::memcpy(grown + dataSize, image.Pixels, size_t(entry.size));
    delete[] data;
    data = grown;
    dataSize += entry.size;
  } else {
    entry.bytes = new uint8_t[size_t(entry.size)];
    std::memcpy(entry.bytes, image.Pixels, size_t(entry.size));
  }
  // From here the list's copy holds the pointer to the bytes, and Clear or RemoveEntry frees them.
  entries.Add(entry, true);
}

int CLightmapPak::AddObjectLightmaps(CMeshObject* object, bool compress, bool append) {
  // The folder getters share one buffer, which compressing a file writes over: copied at once.
  const char* shared = GetSceneLightmapsDirectory();
  if (!object || !shared) return 0;
  const std::string folder = shared;
  // The name becomes part of a path below, so it must not lead out of the folder.
  if (!IsPlainFileName(object->Name)) {
    CConsole::print(1, "The lightmaps of object '%s' are skipped: its name cannot name a file",
                    object->Name);
    return 0;
  }
  if (int64_t(object->id) > INT32_MAX) return 0;  // its id would read back as another's
  const int before = entries.count;
  // An object named "wall" is looked for as wall.tga, wall__1.tga, wall__2.tga and so on. A
  // missing number adds no entry and does not end the search.
  for (int i = 0; i <= kMaxSlot; ++i) {
    char path[1024];
    if (i == 0) {
      std::snprintf(path, sizeof path, "%s\\%s.%s", folder.c_str(), object->Name, "tga");
    } else {
      std::snprintf(path, sizeof path, "%s\\%s__%d.%s", folder.c_str(), object->Name, i, "tga");
    }
    AddImageEntry(int32_t(object->id), i, -1, -1, path, TEXTURE_LIGHTMAP_OBJECT, compress, append);
  }
  return entries.count - before;
}

bool CLightmapPak::AddTerrainLightmap(int x, int z, bool compress, bool append) {
  const std::string path = TerrainLightmapFileName(x, z, "tga");
  // An empty name means there is no file to look for.
  if (path.empty()) return false;
  const int before = entries.count;
  // The object id -1 and slot 0 are what FindEntryImage and RemoveTerrainBlock expect of a terrain
  // entry.
  AddImageEntry(-1, 0, x, z, path.c_str(), TEXTURE_LIGHTMAP_TERRAIN, compress, append);
  return entries.count > before;
}

// The index must be in range. With sizes 100, 50 and 30 in a joined block, removing the second
// copies the first 100 bytes, then the 30 from offset 150, and moves the third entry's offset from
// 150 to 100.
void CLightmapPak::RemoveEntry(int index) {
  sLightmapPakEntry& entry = entries[index];
  const int32_t size = entry.size;
  // Skipped when there is no joined block or the entry does not lie inside it.
  if (data && entry.offset >= 0 && int64_t(entry.offset) + size <= dataSize) {
    const int32_t remaining = dataSize - size;
    // Removing the last bytes leaves a null block; both copies below are then skipped, as the
    // offset is 0 too.
    uint8_t* shrunk = remaining > 0 ? new uint8_t[size_t(remaining)] : nullptr;
    if (entry.offset > 0) std::memcpy(shrunk, data, size_t(entry.offset));
    if (remaining > entry.offset)
      std::memcpy(shrunk + entry.offset, data + entry.offset + size,
                  size_t(remaining - entry.offset));
    delete[] data;
    data = shrunk;
    dataSize = remaining;
  }
  // Done for both ways of keeping bytes, since offsets are running sums in each.
  for (int i = index + 1; i < entries.count; ++i) entries[i].offset -= size;
  // Freed before the records move up, because entry then refers to the one that followed.
  delete[] entry.bytes;
  std::memmove(static_cast<void*>(entries.data + index), entries.data + index + 1,
               size_t(entries.count - index - 1) * sizeof(sLightmapPakEntry));
  --entries.count;
}

void CLightmapPak::RemoveObject(CMeshObject* object) {
  if (!object) return;
  for (int i = 0; i < entries.count; ++i) {
    // The -1 of terrain is ruled out first: as an unsigned number it would be 4294967295 and could
    // match an id.
    if (entries[i].objectId != -1 && uint32_t(entries[i].objectId) == object->id) {
      RemoveEntry(i);
      return;
    }
  }
}

void CLightmapPak::RemoveTerrainBlock(int x, int z) {
  for (int i = 0; i < entries.count; ++i) {
    const sLightmapPakEntry& entry = entries[i];
    // Block coordinates count only together with the id -1, since object entries carry -1 in both.
    if (entry.objectId == -1 && entry.blockX == x && entry.blockZ == z) {
      RemoveEntry(i);
      return;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The file

bool CLightmapPak::Save(const char* path, bool compress, int size) {
  // A size of 0 writes one item for each entry; any other size writes the joined block as a single
  // item and must equal dataSize. An empty pak is not written.
  if (entries.count == 0 || !path) return false;
  int64_t total = 0;
  for (const sLightmapPakEntry& entry : entries) total += entry.size;
  // One item must hold the entries' bytes in directory order, and each entry of the other form
  // must have its bytes somewhere, or the pak would read back as other images.
  bool complete = size == 0 || (data && size == dataSize && total == size);
  for (int i = 0; complete && size == 0 && i < entries.count; ++i) {
    const sLightmapPakEntry& entry = entries[i];
    complete = entry.bytes || (data && entry.offset >= 0 &&
                               int64_t(entry.offset) + entry.size <= dataSize);
  }
  // Decided before the file is opened, so a refused save does not touch a file already there.
  if (!complete) {
    CConsole::print(1, "Lightmap pak \"%s\" not written: its entries' bytes are incomplete", path);
    return false;
  }
  file.Compressed = compress;
  file.Pak = nullptr;
  if (!file.Open(CChunkFile::MODE_WRITE, path)) {
    CConsole::print(1, "Cannot write the lightmap pak \"%s\"", path);
    return false;
  }
  int32_t version = kVersion;
  int32_t count = entries.count;
  file.BeginChunk("pack");
  file.ItemI32("vers", &version).ItemI32("numb", &count);
  file.BeginChunk("dirl");
  for (sLightmapPakEntry& entry : entries) {
    // The items carry no names of their own, so order alone tells them apart: ReadDirectory must
    // read them in this same order. Slot and format come last because versions 0 and 1 lack one or
    // both.
    file.ItemI32(kUnnamedTag, &entry.objectId)
        .ItemI32(kUnnamedTag, &entry.blockX)
        .ItemI32(kUnnamedTag, &entry.blockZ)
        .ItemI32(kUnnamedTag, &entry.width)
        .ItemI32(kUnnamedTag, &entry.height)
        .ItemI32(kUnnamedTag, &entry.size)
        .ItemI32(kUnnamedTag, &entry.slot)
        .Item(kUnnamedTag, &entry.format, 1);
  }
  file.EndChunk("dirl");
  file.BeginChunk("data");
  if (size != 0) {
    // Directory order and block order agree here, which is what lets the reader find each entry by
    // summing sizes.
    file.Item(kUnnamedTag, data, size);
  } else {
    for (sLightmapPakEntry& entry : entries)
      file.Item(kUnnamedTag, entry.bytes ? entry.bytes : data + entry.offset, entry.size);
  }
  file.EndChunk("data");
  file.EndChunk("pack");
  return file.Close();
}

bool CLightmapPak::ReadDirectory(int version, int count) {
  // A four-byte item takes 12 bytes in the file and the one-byte format 9, so a record is 72 bytes
  // in version 0, 84 in version 1 and 93 in version 2.
  const int64_t recordBytes = 6 * 12 + (version >= 1 ? 12 : 0) + (version >= 2 ? 9 : 0);
  // Ten entries of version 2 need 930 bytes. Checking this before Grow keeps a damaged count from
  // reserving memory the file could never fill.
  if (count < 0 || int64_t(count) * recordBytes > file.BytesLeft()) return false;
  if (entries.Grow(count, true, true) < 0) return false;
  CUnnamedItems items(file);
  int64_t offset = 0;
  for (sLightmapPakEntry& entry : entries) {
    // Fields that an older version does not store keep their default values.
    entry = sLightmapPakEntry();
    if (!items.ReadI32(&entry.objectId) || !items.ReadI32(&entry.blockX) ||
        !items.ReadI32(&entry.blockZ) || !items.ReadI32(&entry.width) ||
        !items.ReadI32(&entry.height) || !items.ReadI32(&entry.size))
      return false;
    if (version >= 1 && !items.ReadI32(&entry.slot)) return false;
    if (version >= 2 && !items.ReadValue(&entry.format, 1)) return false;
    // Sizes place every later entry: one that is negative, or a sum past 32 bits, leaves no
    // entry's bytes where they can be found.
    if (entry.size < 0 || offset + entry.size > INT32_MAX) return false;
    entry.offset = int32_t(offset);
    offset += entry.size;
  }
  return true;
}

int CLightmapPak::ReadData(bool upload) {
  int64_t total = 0;
  for (const sLightmapPakEntry& entry : entries) total += entry.size;
  // Nothing to read is not an error: damage is reported as -1, and the chunk is not opened at all.
  if (total == 0) return 0;
  file.BeginChunk("data");
  // The directory's sizes must lie within the data, so nothing larger than the file is made.
  if (total > file.BytesLeft()) {
    file.EndChunk("data");
    return -1;
  }
  CUnnamedItems items(file);
  std::vector<uint8_t> bytes(upload ? size_t(total) : 0);
  // For an upload the bytes live only until this method returns. Otherwise the new block becomes
  // data at once, so that the Clear in Load frees it if reading fails.
  uint8_t* read = upload ? bytes.data() : new uint8_t[size_t(total)];
  if (!upload) {
    data = read;
    dataSize = int32_t(total);
  }
  // More data than the directory's sizes is damage as much as less: the sizes or the data are
  // wrong, and which bytes belong to which entry cannot be told. Nothing is uploaded before the
  // whole chunk has been seen.
  const bool sound = items.ReadBytes(read, total) && items.AllRead();
  file.EndChunk("data");
  if (!sound) return -1;
  if (upload) {
    // In start mode 1 no textures are made, yet the total is still returned.
    const bool rendering = CConsole::GetStartMode() != 1;
    for (int i = 0; i < entries.count; ++i) {
      const sLightmapPakEntry& entry = entries[i];
      // The entry is checked first, so its sides, format and size agree before its bytes are
      // handed to the upload.
      CLightmapImage* image = IsEntrySound(entry) && rendering ? FindEntryImage(entry) : nullptr;
      if (image) UploadEntry(*image, entry, bytes.data() + entry.offset);
    }
  }
  return int(total);
}

int CLightmapPak::Load(const char* path, bool compressed, bool upload) {
  if (!path) return 0;
  const std::string opened = compressed ? WithExtension(path, ".pkz") : std::string(path);
  // Named as it is kept: in the game's start mode, the archive's packed form.
  const std::string shown = gFileSystem.GetStoredPath(&gLightmapsPak, opened.c_str());
  file.Compressed = compressed;
  file.Pak = &gLightmapsPak;
  if (!file.Open(CChunkFile::MODE_READ, opened.c_str())) return 0;
  // Follows the successful open, so a pak that cannot be opened leaves the earlier contents in
  // place.
  Clear();
  int32_t version = 0;
  int32_t count = 0;
  file.BeginChunk("pack");
  // Asked straight after the chunk is opened, while the answer still concerns "pack".
  const bool found = !file.IsMissing();
  file.ItemI32("vers", &version).ItemI32("numb", &count);
  // Starts as failure: a missing chunk, an unknown version or a bad directory leaves it at -1 for
  // the check after the file is closed.
  int total = -1;
  if (!found) {
    CConsole::print(1, "Lightmap pak \"%s\" holds no pak", shown.c_str());
  } else if (version < 0 || version > kVersion) {
    CConsole::print(1, "Lightmap pak \"%s\" has version %d, which cannot be read", shown.c_str(),
                    version);
  } else {
    file.BeginChunk("dirl");
    const bool directory = ReadDirectory(version, count);
    file.EndChunk("dirl");
    if (directory) total = ReadData(upload);
    if (total < 0)
      CConsole::print(1, "Lightmap pak \"%s\" is damaged: %d entries do not fit its directory "
                      "or its data", shown.c_str(), count);
  }
  file.EndChunk("pack");
  file.Close();
  if (total < 0) {
    // Drops entries and bytes that were read before the damage showed.
    Clear();
    return 0;
  }
  if (upload) {
    delete[] data;
    data = nullptr;
    dataSize = 0;
  }
  // Entries that cannot be trusted are passed over: never uploaded above, and dropped here with
  // their bytes.
  for (int i = entries.count - 1; i >= 0; --i) {
    const sLightmapPakEntry& entry = entries[i];
    if (IsEntrySound(entry)) continue;
    CConsole::print(1, "Lightmap pak \"%s\": entry %d (object %d, block %d %d, %dx%d, format %d, "
                    "%d bytes) is passed over", shown.c_str(), i, entry.objectId, entry.blockX,
                    entry.blockZ, entry.width, entry.height, int(entry.format), entry.size);
    // Subtracted before the removal, which puts another record where entry refers. The result thus
    // counts the bytes of the kept entries only.
    total -= entry.size;
    // The loop runs from the end, so a removal shifts only entries already looked at.
    RemoveEntry(i);
  }
  return total;
}

// ---------------------------------------------------------------------------------------------
// The scene's lightmap files

bool DeleteSceneLightmaps() {
  const char* shared = GetSceneLightmapsDirectory();
  // A string cannot be made from null, so a missing folder becomes an empty one and is caught
  // below.
  const std::string folder = shared ? shared : "";
  const std::string scenes = gMainFeel && gMainFeel->GetScenesDirectory()
                                 ? gMainFeel->GetScenesDirectory() : "";
  if (folder.empty() || scenes.empty()) {
    CConsole::print(1, "No scene is loaded: no lightmaps are deleted");
    return false;
  }
  // The folder name comes from the scene's path: a scene folder that is a link out of the
  // scenes folder, or a name with ".." steps, must not lead the deletion elsewhere.
  const std::string real = CanonicalFolder(Sys_ResolvePath(folder));
  // Both paths are resolved before they are compared; comparing them as written would miss links
  // and ".." steps.
  if (real.empty() || !IsInsideFolder(real, CanonicalFolder(Sys_ResolvePath(scenes)))) {
    CConsole::print(1, "The lightmaps folder %s is not inside the scenes folder: nothing is "
                    "deleted", folder.c_str());
    return false;
  }
  SysFileInfo info;
  // A folder that does not exist has nothing to delete, which counts as success.
  if (!Sys_GetFileInfo(real, &info, false)) return true;
  // The deletion uses the resolved path, the same one that was just checked, not the folder name
  // as given.
  if (DeleteFilesInFolder(real.c_str()) < 0) {
    CConsole::print(1, "The lightmaps folder %s cannot be listed: nothing is deleted",
                    folder.c_str());
    return false;
  }
  return true;
}
