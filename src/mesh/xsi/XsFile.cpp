// Reading ".xs" scene files field by field.
#include "mesh/xsi/XsFile.h"

#include <algorithm>
#include <cstdio>

#include "core/FileSystem.h"
#include "core/LittleEndian.h"

namespace {

bool ReadByte(CFieldReader& reader, uint8_t& value) {
  const uint8_t* byte = reader.Bytes(1);
  if (byte) value = *byte;
  return byte != nullptr;
}

// A length byte and that many bytes.
bool ReadName(CFieldReader& reader, std::string& text) {
  uint8_t length = 0;
  if (!ReadByte(reader, length)) return false;
  const uint8_t* bytes = reader.Bytes(length);
  if (!bytes) return false;
  // A name ends at its first zero byte, as a terminated text does.
  const char* chars = reinterpret_cast<const char*>(bytes);
  text.assign(chars, std::find(chars, chars + length, '\0'));
  return true;
}

// count records of `width` floats; the count is checked against the bytes left before anything
// is allocated.
bool ReadFloats(CFieldReader& reader, int32_t count, int width, std::vector<float>& out) {
  if (count < 0 || size_t(count) * size_t(width) * 4 > reader.Remaining()) return false;
  out.resize(size_t(count) * size_t(width));
  for (float& value : out) reader.F32(&value);
  return reader.Ok();
}

}  // namespace

bool CXsRecord::Read(CFieldReader& body) {
  return bodySize >= 0 && body.Bytes(size_t(bodySize)) != nullptr;
}

bool CXsMeshRecord::Read(CFieldReader& body) {
  if (!ReadName(body, name)) return false;
  for (float* v : {vectorA, vectorB, vectorC})
    for (int i = 0; i < 3; ++i) body.F32(&v[i]);
  if (!body.I32(&vertexCount) || !ReadFloats(body, vertexCount, 3, positions) ||
      !ReadFloats(body, vertexCount, 3, normals))
    return false;
  if (!body.I32(&triangleCount) || triangleCount < 0 ||
      size_t(triangleCount) * 12 > body.Remaining())
    return false;
  triangles.resize(size_t(triangleCount) * 3);
  for (int32_t& index : triangles) {
    // A corner outside the vertices would send the model's readers past its arrays.
    if (!body.I32(&index) || index < 0 || index >= vertexCount) return false;
  }
  if (!ReadByte(body, flags)) return false;

  if (flags & FLAG_ONE_MATERIAL) {
    materialTextures.assign(1, std::string());
    materialTriangleCounts.assign(1, triangleCount);
    if (!ReadName(body, materialTextures[0]) || !ReadFloats(body, vertexCount, 2, coordinates))
      return false;
  }
  if (flags & FLAG_MATERIALS) {
    uint8_t count = 0;
    if (!ReadByte(body, count)) return false;
    materialTextures.assign(count, std::string());
    materialTriangleCounts.assign(count, 0);
    int64_t covered = 0;
    for (size_t m = 0; m < count; ++m) {
      if (!ReadName(body, materialTextures[m]) || !body.I32(&materialTriangleCounts[m]) ||
          materialTriangleCounts[m] < 0)
        return false;
      covered += materialTriangleCounts[m];
    }
    // Materials cover consecutive triangles: together they must cover exactly all of them.
    if (covered != triangleCount || !ReadFloats(body, vertexCount, 2, coordinates)) return false;
  }
  if (flags & FLAG_LIGHTMAP) {
    if (!ReadName(body, lightmapName) || !ReadFloats(body, vertexCount, 2, lightmapCoordinates))
      return false;
  }
  return body.Ok();
}

bool CXsFile::Load(const char* path) {
  DeleteAll();
  CDataFile file;
  if (!path || !gFileSystem.Open(file, nullptr, path, DATA_QUIET)) return false;
  const long size = file.GetSize();
  std::vector<uint8_t> bytes(size > 0 ? size_t(size) : 0);
  const bool whole = size >= 0 && std::fread(bytes.data(), 1, bytes.size(), file.GetStream()) ==
                                      bytes.size();
  file.Close();
  return whole && Read(bytes.data(), bytes.size());
}

bool CXsFile::Read(const uint8_t* data, size_t size) {
  DeleteAll();
  CFieldReader reader(data, size);
  while (reader.Remaining() > 0) {
    int32_t bodySize = 0;
    uint8_t kind = 0;
    if (!reader.I32(&bodySize) || !ReadByte(reader, kind)) return false;
    // The body must lie wholly in the file; a mesh is read within it and no further.
    if (bodySize < 0 || size_t(bodySize) > reader.Remaining()) return false;
    CFieldReader body(reader.Bytes(size_t(bodySize)), size_t(bodySize));
    std::unique_ptr<CXsRecord> record;
    if (kind == 0)
      record = std::make_unique<CXsMeshRecord>(bodySize);
    else
      record = std::make_unique<CXsRecord>(bodySize, -1);
    if (!record->Read(body)) return false;
    records.push_back(std::move(record));
  }
  return true;
}

const CXsMeshRecord* CXsFile::FindMesh(const char* meshName) const {
  if (!meshName) return nullptr;
  for (const auto& record : records) {
    if (record->kindMarker == 0) {
      const auto* mesh = static_cast<const CXsMeshRecord*>(record.get());
      if (mesh->name == meshName) return mesh;
    }
  }
  return nullptr;
}
