// ".xs" scene files: records one after another to the end of the file, each a body size, a
// kind byte and the body. Kind 0 is a mesh with its geometry, materials and light-map
// coordinates; every other kind is passed over by its body size. All numbers are little-endian.
//
// Files come from outside: a body is read only when all of it is in the file, and a mesh body
// is read within its own size, its counts checked against what is left of it, its triangle
// indices against its vertex count and its materials' triangle counts against its triangles. A
// record that fails any of this ends the load as a file cut inside it does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CFieldReader;

class CXsRecord {
 public:
  CXsRecord(int32_t size, int32_t marker) : bodySize(size), kindMarker(marker) {}
  virtual ~CXsRecord() = default;
  CXsRecord(const CXsRecord&) = delete;
  CXsRecord& operator=(const CXsRecord&) = delete;

  // Reads the body from a reader over exactly its bytes; the base passes over all of them.
  virtual bool Read(CFieldReader& body);

  int32_t bodySize = 0;
  int32_t kindMarker = -1;  // 0 for a mesh record
};

class CXsMeshRecord : public CXsRecord {
 public:
  enum : uint8_t { FLAG_ONE_MATERIAL = 1, FLAG_LIGHTMAP = 2, FLAG_MATERIALS = 4 };

  explicit CXsMeshRecord(int32_t size) : CXsRecord(size, 0) {}
  bool Read(CFieldReader& body) override;

  int32_t MaterialCount() const { return int32_t(materialTextures.size()); }

  std::string name;
  float vectorA[3] = {0, 0, 0};
  float vectorB[3] = {0, 0, 0};
  float vectorC[3] = {1, 1, 1};
  int32_t vertexCount = 0;
  std::vector<float> positions;  // x, y, z per vertex
  std::vector<float> normals;    // x, y, z per vertex
  int32_t triangleCount = 0;
  std::vector<int32_t> triangles;  // three vertex indices each
  uint8_t flags = 0;
  // Per material its texture file name (empty for none) and how many of the consecutive
  // triangles it covers.
  std::vector<std::string> materialTextures;
  std::vector<int32_t> materialTriangleCounts;
  std::vector<float> coordinates;  // u, v per vertex, with materials
  std::string lightmapName;
  std::vector<float> lightmapCoordinates;  // u, v per vertex, with light-map data
};

class CXsFile {
 public:
  CXsFile() = default;
  CXsFile(const CXsFile&) = delete;
  CXsFile& operator=(const CXsFile&) = delete;

  // Drops the records held and reads the file's. True when the file ends exactly after a
  // record; false when it cannot be opened or a record is cut or refused, keeping the records
  // read before it.
  bool Load(const char* path);
  // Reads records from the bytes of a whole file, as Load does.
  bool Read(const uint8_t* data, size_t size);
  // The first mesh record of exactly that name, or null.
  const CXsMeshRecord* FindMesh(const char* meshName) const;

  int32_t RecordCount() const { return int32_t(records.size()); }
  const CXsRecord* GetRecord(int32_t index) const {
    return index >= 0 && index < RecordCount() ? records[size_t(index)].get() : nullptr;
  }
  void DeleteAll() { records.clear(); }

 private:
  std::vector<std::unique_ptr<CXsRecord>> records;
};
