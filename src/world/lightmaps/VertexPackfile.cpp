#include "world/lightmaps/VertexPackfile.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/Console.h"
#include "core/GlobalTimer.h"
#include "core/LittleEndian.h"
#include "mesh/MeshModel.h"
#include "render/Image.h"
#include "terrain/UnnamedItems.h"
#include "world/lightmaps/MeshLightmap.h"
#include "world/objects/MeshObject.h"

namespace {

// The smallest record a file can hold: the id, the count and an empty colour item, then (from
// version 1) the level.
int64_t SmallestRecord(int version) { return 12 + 12 + 8 + (version >= 1 ? 12 : 0); }

// A pixel coordinate along a side of `side` pixels: truncated toward zero and kept on the image,
// so a coordinate of exactly 1 (or anything past an edge, or not a number) reads the edge's
// pixels instead of black from outside.
int PixelIndex(float scaled, int side) {
  if (!(scaled > 0)) return 0;
  if (scaled >= float(side)) return side - 1;
  return std::min(int(scaled), side - 1);
}

// The image's pixel as R, G, B and A bytes from the lowest, whichever order it was read in.
uint32_t RgbaPixel(const CImage& image, int x, int y) {
  const uint32_t p = image.GetPixel(x, y);
  if (!image.BGROrder) return p;
  return (p & 0xFF00FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
}

}  // namespace

CVertexPackfile::CVertexPackfile() = default;

CVertexPackfile::~CVertexPackfile() {
  const int64_t start = ReadPerformanceCounter();
  FreeEntries(entries);
  const double seconds = double(ReadPerformanceCounter() - start) /
                         double(CGlobalTimer::GetFrequencyTicks());
  CConsole::print("%s = %.3f sec.", "Removing vertex packfile", seconds);
}

void CVertexPackfile::FreeEntries(Dynarray<sVertexPackEntry>& list) {
  for (sVertexPackEntry& entry : list) delete[] entry.colours;
  list.Clear();
}

bool CVertexPackfile::Clear() {
  FreeEntries(entries);
  lastColours = nullptr;
  lastCount = 0;
  return true;
}

void CVertexPackfile::SampleColours(const CMeshModel& mesh, const CImage& image, uint32_t* out) {
  const int width = image.Width, height = image.Height;
  for (size_t i = 0; i < mesh.vertices.size(); ++i) {
    const float* uv = mesh.vertices[i].lightmapUV;
    out[i] = RgbaPixel(image, PixelIndex(float(width) * uv[0], width),
                       PixelIndex((1.0f - uv[1]) * float(height), height));
  }
}

int CVertexPackfile::AddObject(CMeshObject* object) {
  if (!object) return 0;
  // Its id would read back as another object's.
  if (object->id > uint32_t(INT32_MAX)) return 0;
  const int before = entries.count;
  for (int level = 0; level < kLevels; ++level) {
    const CMeshModel* mesh = object->GetLodMesh(level);
    if (!mesh) continue;
    // The object's own lightmap of the level names its file, so a name that could leave the
    // lightmaps folder is refused there as everywhere else.
    const CLightmapImage* lightmap = object->GetLightmapImage(level);
    const std::string path = lightmap ? lightmap->GetFileName() : std::string();
    CImage image;
    if (path.empty() || !image.LoadTGA(path.c_str()) || image.DxtKind != IMAGE_PLAIN) break;
    const int32_t count = mesh->VertexCount();
    lastColours = new uint32_t[size_t(std::max(count, 1))];
    lastCount = count;
    SampleColours(*mesh, image, lastColours);
    sVertexPackEntry entry;
    entry.objectId = int32_t(object->id);
    entry.level = level;
    entry.colours = lastColours;
    entry.vertexCount = count;
    entries.Add(entry, true);
  }
  return entries.count - before;
}

bool CVertexPackfile::ApplyToObject(CMeshObject* object) {
  if (!object) return false;
  for (int level = 0; level < kLevels; ++level) {
    const sVertexPackEntry* found = nullptr;
    for (const sVertexPackEntry& entry : entries) {
      if (entry.objectId >= 0 && uint32_t(entry.objectId) == object->id && entry.level == level) {
        found = &entry;
        break;
      }
    }
    if (!found) continue;
    CMeshLightmap* lightmap = object->lightmaps[level].get();
    if (!lightmap) return false;
    // A list made for another mesh (the model changed since it was sampled) would colour the
    // wrong vertices, or be read past its end.
    const CMeshModel* mesh = object->GetLodMesh(level);
    if (!mesh || mesh->VertexCount() != found->vertexCount) {
      CConsole::print(2, "Vertex colours of object '%s' level %d: %d colours for %d vertices; "
                      "not applied", object->Name, level, found->vertexCount,
                      mesh ? mesh->VertexCount() : 0);
      return false;
    }
    lightmap->vertexCount = found->vertexCount;
    lightmap->vertexColours.resize(4 * size_t(found->vertexCount));
    for (int32_t i = 0; i < found->vertexCount; ++i)
      StoreU32(&lightmap->vertexColours[4 * size_t(i)], found->colours[i]);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// The file

bool CVertexPackfile::Save(const char* path) {
  if (entries.count == 0 || !path) return false;
  file.Compressed = false;
  file.Pak = nullptr;
  if (!file.Open(CChunkFile::MODE_WRITE, path)) {
    CConsole::print(1, "Cannot write the vertex packfile \"%s\"", path);
    return false;
  }
  int32_t version = kVersion;
  int32_t count = entries.count;
  std::vector<uint8_t> bytes;
  file.BeginChunk("pack");
  file.ItemI32("vers", &version).ItemI32("numb", &count);
  file.BeginChunk("data");
  for (sVertexPackEntry& entry : entries) {
    bytes.resize(4 * size_t(entry.vertexCount));
    for (int32_t i = 0; i < entry.vertexCount; ++i) StoreU32(&bytes[4 * size_t(i)], entry.colours[i]);
    file.ItemI32(kUnnamedTag, &entry.objectId).ItemI32(kUnnamedTag, &entry.vertexCount);
    file.Item(kUnnamedTag, bytes.data(), int(bytes.size()));
    file.ItemI32(kUnnamedTag, &entry.level);
  }
  file.EndChunk("data");
  file.EndChunk("pack");
  return file.Close();
}

bool CVertexPackfile::ReadEntries(int version, int count, Dynarray<sVertexPackEntry>& read) {
  // Every record takes some bytes: a count the chunk cannot hold reserves nothing.
  if (count < 0 || int64_t(count) * SmallestRecord(version) > file.BytesLeft()) return false;
  if (read.Grow(count, true, true) < 0) return false;
  CUnnamedItems items(file);
  std::vector<uint8_t> bytes;
  for (sVertexPackEntry& entry : read) {
    entry = sVertexPackEntry();
    int32_t vertices = 0;
    if (!items.ReadI32(&entry.objectId) || !items.ReadI32(&vertices)) return false;
    // The colours must lie in the chunk before a list of that size is made.
    if (vertices < 0 || int64_t(vertices) * 4 > file.BytesLeft()) return false;
    bytes.resize(4 * size_t(vertices));
    if (!items.ReadValue(bytes.data(), long(bytes.size()))) return false;
    entry.colours = new uint32_t[size_t(std::max(vertices, 1))];
    entry.vertexCount = vertices;
    for (int32_t i = 0; i < vertices; ++i) entry.colours[i] = LoadU32(&bytes[4 * size_t(i)]);
    if (version >= 1 && !items.ReadI32(&entry.level)) return false;
  }
  return true;
}

bool CVertexPackfile::Load(const char* path) {
  if (!path) return false;
  file.Compressed = false;
  file.Pak = nullptr;
  if (!file.Open(CChunkFile::MODE_READ, path)) return false;
  int32_t version = -1;
  int32_t count = 0;
  Dynarray<sVertexPackEntry> read;
  bool sound = false;
  file.BeginChunk("pack");
  if (file.IsMissing()) {
    CConsole::print(1, "Vertex packfile \"%s\" holds no packfile", path);
  } else {
    file.ItemI32("vers", &version).ItemI32("numb", &count);
    if (version < 0 || version > kVersion) {
      CConsole::print(1, "Vertex packfile \"%s\" has version %d, which cannot be read", path,
                      version);
    } else {
      file.BeginChunk("data");
      sound = ReadEntries(version, count, read);
      file.EndChunk("data");
      if (!sound)
        CConsole::print(1, "Vertex packfile \"%s\" is damaged: %d entries do not fit its data",
                        path, count);
    }
  }
  file.EndChunk("pack");
  file.Close();
  if (!sound) {
    FreeEntries(read);
    return false;
  }
  // An entry of a level the object has no mesh for could never be applied, and saving would
  // carry it on: it is dropped here, where the file is named.
  int kept = 0;
  for (int i = 0; i < read.count; ++i) {
    sVertexPackEntry& entry = read[i];
    if (entry.level < 0 || entry.level >= kLevels) {
      CConsole::print(1, "Vertex packfile \"%s\": entry %d (object %d) has level %d, outside 0 "
                         "to %d; dropped", path, i, entry.objectId, entry.level, kLevels - 1);
      delete[] entry.colours;
      continue;
    }
    read[kept++] = entry;
  }
  read.count = kept;
  Clear();
  entries = std::move(read);
  return true;
}
