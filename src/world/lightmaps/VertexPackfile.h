// The vertex packfile: the per-vertex alternative to lightmap textures. For each mesh object and
// each of its meshes (the main mesh and the levels of detail 1 to 4) one 32-bit colour per
// vertex, sampled from the object's lightmap image at the vertex's lightmap coordinates; saved and
// loaded as a chunk file and handed to the object's lightmap for drawing. Editor tools build,
// load and apply it; the game's start-up does not.
//
//   "pack" { "vers" int32 (1), "numb" int32 N,
//            "data" { N records of "xxxx" items: object id, vertex count c, c x 4 bytes of
//                     colours, then (version 1) level } }
#pragma once

#include <cstdint>

#include "core/ChunkFile.h"
#include "core/Dynarray.h"

class CImage;
class CMeshModel;
class CMeshObject;

struct sVertexPackEntry {
  int32_t objectId = -1;
  int32_t level = 0;             // 0 the main mesh, 1..4 its levels of detail
  uint32_t* colours = nullptr;   // owned (new[]): R, G, B, A bytes from the lowest, one a vertex
  int32_t vertexCount = 0;
};

class CVertexPackfile {
 public:
  static constexpr int kVersion = 1;
  static constexpr int kLevels = 5;

  CVertexPackfile();
  // Prints how long freeing the lists took.
  ~CVertexPackfile();
  CVertexPackfile(const CVertexPackfile&) = delete;
  CVertexPackfile& operator=(const CVertexPackfile&) = delete;

  // Frees every entry's colours and the entries.
  bool Clear();
  // Samples the object's lightmap images "<name>.tga" and "<name>__<i>.tga" at its meshes'
  // vertices and appends one entry per level: a level without a mesh is passed over, and a
  // missing or unreadable image ends the object. The entries added.
  int AddObject(CMeshObject* object);
  // Hands the object's first stored level (0 first) to its lightmap of that level: whether a
  // list was handed over. A list that does not fit that level's mesh is refused.
  bool ApplyToObject(CMeshObject* object);
  // Reads a packfile of version 0 (every entry level 0) or 1. A file that cannot be opened or
  // is damaged leaves the entries as they were: false.
  bool Load(const char* path);
  // Writes version 1; nothing for a packfile without entries. False when nothing was written.
  bool Save(const char* path);

  // The vertex colours of a mesh from a lightmap image: the pixel under each vertex's lightmap
  // coordinates, rows counted from the top (v = 1 is the first row). A coordinate on or past
  // an edge reads the edge's row or column.
  static void SampleColours(const CMeshModel& mesh, const CImage& image, uint32_t* out);

  int32_t lastCount = 0;
  uint32_t* lastColours = nullptr;  // the list sampled last; owned by its entry
  Dynarray<sVertexPackEntry> entries;
  CChunkFile file;

 private:
  bool ReadEntries(int version, int count, Dynarray<sVertexPackEntry>& read);
  static void FreeEntries(Dynarray<sVertexPackEntry>& list);
};
