// A writer of ".xs" scene files for the tests' fixtures (the system itself writes none): mesh
// records and records of other kinds, field by field in little-endian order.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/LittleEndian.h"

namespace xstest {

struct sMesh {
  std::string name = "Box";
  std::vector<float> positions;  // x, y, z per vertex
  std::vector<float> normals;    // as many as positions; zeros when left empty
  std::vector<int32_t> triangles;
  uint8_t flags = 0;
  std::string texture;  // bit 0's material
  std::vector<std::pair<std::string, int32_t>> materials;  // bit 2's: texture, triangles
  std::vector<float> coordinates;                          // zeros when left empty
  std::string lightmap;                                    // bit 1
  std::vector<float> lightmapCoordinates;                  // zeros when left empty
  // Counts written in place of the real ones (-1: the real ones).
  int32_t vertexCount = -1, triangleCount = -1;
};

// A unit quad of two triangles in the plane y = 0 at x offset dx.
inline sMesh Quad(const std::string& name, float dx = 0) {
  sMesh mesh;
  mesh.name = name;
  mesh.positions = {dx, 0, 0, dx + 1, 0, 0, dx + 1, 0, 1, dx, 0, 1};
  mesh.triangles = {0, 1, 2, 0, 2, 3};
  return mesh;
}

class CXsWriter {
 public:
  // A mesh record; its body size is the body's own unless given.
  CXsWriter& Mesh(const sMesh& mesh, int32_t bodySize = -1) {
    Body body;
    const size_t n = mesh.positions.size() / 3;
    body.Name(mesh.name);
    const float vectors[9] = {0, 0, 0, 0, 0, 0, 1, 1, 1};
    for (float v : vectors) body.F32(v);
    body.I32(mesh.vertexCount >= 0 ? mesh.vertexCount : int32_t(n));
    for (float v : mesh.positions) body.F32(v);
    for (size_t i = 0; i < n * 3; ++i) body.F32(i < mesh.normals.size() ? mesh.normals[i] : 0);
    body.I32(mesh.triangleCount >= 0 ? mesh.triangleCount : int32_t(mesh.triangles.size() / 3));
    for (int32_t index : mesh.triangles) body.I32(index);
    body.bytes.push_back(mesh.flags);
    auto coordinates = [&](const std::vector<float>& uv) {
      for (size_t i = 0; i < n * 2; ++i) body.F32(i < uv.size() ? uv[i] : 0);
    };
    if (mesh.flags & 1) {
      body.Name(mesh.texture);
      coordinates(mesh.coordinates);
    }
    if (mesh.flags & 4) {
      body.bytes.push_back(uint8_t(mesh.materials.size()));
      for (const auto& material : mesh.materials) {
        body.Name(material.first);
        body.I32(material.second);
      }
      coordinates(mesh.coordinates);
    }
    if (mesh.flags & 2) {
      body.Name(mesh.lightmap);
      coordinates(mesh.lightmapCoordinates);
    }
    return Record(0, body.bytes, bodySize);
  }
  // A record of another kind with a body of that many bytes.
  CXsWriter& Other(uint8_t kind, size_t size) {
    return Record(kind, std::vector<uint8_t>(size, 0xAB), -1);
  }

  std::vector<uint8_t> bytes;

 private:
  struct Body {
    void I32(int32_t v) {
      uint8_t b[4];
      StoreI32(b, v);
      bytes.insert(bytes.end(), b, b + 4);
    }
    void F32(float v) {
      uint8_t b[4];
      StoreF32(b, v);
      bytes.insert(bytes.end(), b, b + 4);
    }
    void Name(const std::string& text) {
      bytes.push_back(uint8_t(text.size()));
      bytes.insert(bytes.end(), text.begin(), text.end());
    }
    std::vector<uint8_t> bytes;
  };

  CXsWriter& Record(uint8_t kind, const std::vector<uint8_t>& body, int32_t bodySize) {
    uint8_t size[4];
    StoreI32(size, bodySize >= 0 ? bodySize : int32_t(body.size()));
    bytes.insert(bytes.end(), size, size + 4);
    bytes.push_back(kind);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return *this;
  }
};

}  // namespace xstest
