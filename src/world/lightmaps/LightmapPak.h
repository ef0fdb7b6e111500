// A scene's lightmaps as one ".pkz" file: a chunk file holding a directory of images and their
// DXT bytes, for every terrain block and every lightmapped mesh of every mesh object. Built from
// the TGA files the lightmap computation saved in the scene's lightmaps folder; loaded either
// straight into the lightmap images' GL textures or kept for further editing.
//
//   "pack" { "vers" int32 (2), "numb" int32 N,
//            "dirl" { N records of "xxxx" items: object id, block x, block z, width, height,
//                     size, then (version 1 on) slot, then (version 2) one format byte },
//            "data" { one "xxxx" item of every entry's bytes, or one "xxxx" item per entry } }
//
// Offsets are not stored: entry k's bytes follow those of the entries before it. Both reads
// take the data in either form.
#pragma once

#include <cstdint>

#include "core/ChunkFile.h"
#include "core/Dynarray.h"

class CMeshObject;

// Deletes every file of the scene's Lightmaps folder (links themselves, never their targets;
// subfolders stay). Refused with a kind-1 line when there is no scene folder or the Lightmaps
// folder does not lie inside the scenes folder. True when the folder is empty or missing after.
bool DeleteSceneLightmaps();

struct sLightmapPakEntry {
  int32_t objectId = -1;  // -1: a terrain block
  int32_t slot = 0;       // the object's lightmap number 0..4; 0 for terrain
  int32_t blockX = -1;
  int32_t blockZ = -1;
  uint8_t* bytes = nullptr;  // the entry's own copy of its bytes (new[]), or none
  int32_t width = 0;
  int32_t height = 0;
  int32_t offset = 0;  // where its bytes lie in the pak's data
  int32_t size = 0;
  uint8_t format = 2;  // 1 DXT1, 2 DXT3, 3 DXT5; 0 plain R G B A bytes (an uncompressed pak)
};

class CLightmapPak {
 public:
  static constexpr int kVersion = 2;
  static constexpr int kMaxSlot = 4;

  CLightmapPak() = default;
  ~CLightmapPak() { Clear(); }
  CLightmapPak(const CLightmapPak&) = delete;
  CLightmapPak& operator=(const CLightmapPak&) = delete;

  void Clear();
  bool Reset() {
    Clear();
    return true;
  }

  // The lightmaps 0 to 4 of a mesh object ("<name>.tga", "<name>__<i>.tga" in the scene's
  // lightmaps folder): compressed (the ".texture" file made and kept beside them) or plain.
  // append puts the bytes at the end of the pak's data; else each entry keeps its own copy.
  // Files that are missing or unreadable are passed over. Answers the entries added.
  int AddObjectLightmaps(CMeshObject* object, bool compress, bool append);
  bool AddTerrainLightmap(int x, int z, bool compress, bool append);
  // The first entry of the object (or block) goes, its bytes with it.
  void RemoveObject(CMeshObject* object);
  void RemoveTerrainBlock(int x, int z);

  // Writes the pak (version 2): with dataSize the pak's data as one item, else one item per
  // entry from the entries' own bytes. Nothing is written for a pak without entries. False when
  // nothing was written.
  bool Save(const char* path, bool compress, int dataSize);
  // Reads a pak: with compressed the ".pkz" of the path (through the lightmaps archive in the
  // game's start mode); with upload each entry becomes the GL texture of its block's or object's
  // lightmap image and the pak keeps no data, else the bytes are kept as the pak's data. The
  // total size of the entries read; 0 (with the pak left as it was) when the file cannot be
  // opened, and 0 with an empty pak when it is damaged.
  int Load(const char* path, bool compressed, bool upload);

  // A directory record that can be trusted: a known format, sides from 1 to the longest any
  // image may have, and a size equal to what the format makes of them.
  static bool IsEntrySound(const sLightmapPakEntry& entry);
  static int64_t ExpectedSize(int width, int height, int format);

  uint8_t* data = nullptr;  // new[]
  int32_t dataSize = 0;
  Dynarray<sLightmapPakEntry> entries;
  CChunkFile file;

 private:
  void AddImageEntry(int32_t objectId, int32_t slot, int32_t x, int32_t z, const char* path,
                     int compressionCategory, bool compress, bool append);
  void RemoveEntry(int index);
  bool ReadDirectory(int version, int count);
  int ReadData(bool upload);
};
