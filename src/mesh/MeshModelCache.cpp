// The mesh model's two binary caches: ".meshbin" (a chunk file, the cache of text-form models)
// and ".xbn" (plain little-endian fields, the cache of dotXSI models). Both take every count and
// index from the file, so each is checked against the bytes left and the arrays it points into
// before anything is allocated or used; a refused file leaves the model cleared (kind 0).
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/ChunkFile.h"
#include "core/Console.h"
#include "core/FileSystem.h"
#include "core/LittleEndian.h"
#include "core/PakFile.h"
#include "mesh/MeshMaterial.h"
#include "mesh/MeshModel.h"
#include "mesh/ModelOwner.h"
#include "render/TextureManager.h"

namespace {

// Version 2 adds the edge count, the edge slots, the triangle words and the edges. ReadXbn still
// takes version 1 and builds the edges itself; WriteXbn writes this version.
constexpr int32_t kXbnVersion = 2;
// Larger caches are refused unread: no model of the game comes near.
constexpr long kMaxXbnSize = 256L << 20;
// The smallest records of an ".xbn": a node without name or bone data, a material without name.
constexpr uint64_t kMinXbnNode = 4 * 3 + 64 + 4 * 7 + 4;
// Comes to 20 bytes: name length, triangle end, two flags, obstacle, a flag, shader kind and a
// last flag. The node minimum above comes to 108. Both must follow the fields ReadXbn reads, or
// its size test would refuse good files.
constexpr uint64_t kMinXbnMaterial = 4 + 4 + 1 + 1 + 4 + 1 + 4 + 1;
// One bone weight: the vertex index, position, normal and extra value.
constexpr uint64_t kWeightEntryBytes = 36;
constexpr int kMaterialNameSize = 80;  // a ".meshbin" material name keeps 79 characters

// A model without an owner counts as unscaled.
float OwnerScale(const CModelOwner* owner) { return owner ? owner->GetModelScale() : 1.0f; }

// Little-endian fields appended to a growing buffer.
class CFieldAppender {
 public:
  void I32(int32_t value) { U32(uint32_t(value)); }
  void U32(uint32_t value) {
    // The buffer grows first and its address is taken afterwards, because resizing may move the
    // bytes.
    Bytes.resize(Bytes.size() + 4);
    StoreU32(Bytes.data() + Bytes.size() - 4, value);
  }
  void F32(float value) {
    Bytes.resize(Bytes.size() + 4);
    StoreF32(Bytes.data() + Bytes.size() - 4, value);
  }
  void U8(uint8_t value) { Bytes.push_back(value); }
  void Text(const std::string& text) {
    // The length goes in front and no terminator follows; ReadCountedText is the counterpart.
    I32(int32_t(text.size()));
    Bytes.insert(Bytes.end(), text.begin(), text.end());
  }
  std::vector<uint8_t> Bytes;
};

// A text of n bytes without terminator, up to its first zero.
std::string ReadCountedText(CFieldReader& reader, int32_t n) {
  // A negative length or too few bytes gives an empty text, which looks like an empty name.
  // Callers therefore test the length and the reader's state themselves.
  const uint8_t* bytes = n >= 0 ? reader.Bytes(size_t(n)) : nullptr;
  if (!bytes) return std::string();
  const char* text = reinterpret_cast<const char*>(bytes);
  // All n bytes are consumed even when a zero comes earlier: five bytes "ab", zero, "cd" give
  // "ab", and reading goes on behind the "d".
  return std::string(text, strnlen(text, size_t(n)));
}

// The 48 bytes of an ".xbn" vertex, in the order WriteXbn writes them. A ".meshbin" vertex has the
// same size but another order, so the two readers cannot be exchanged.
void ReadVertexRecord(CFieldReader& r, sMeshVertex& v, float scale) {
  for (float& c : v.position) {
    r.F32(&c);
    // The fourth component is scaled with the others, which undoes the division of all four in
    // WriteXbn.
    c *= scale;
  }
  for (float& c : v.lightmapUV) r.F32(&c);
  for (float& c : v.uv) r.F32(&c);
  for (float& c : v.normal) r.F32(&c);
  r.I32(&v.vectorIndex);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// What both caches must hold before the model may use it

namespace {

// With a limit of 0 no value passes, so an index into an empty array is refused.
bool InRange(int32_t value, int32_t limit) { return value >= 0 && value < limit; }

}  // namespace

// Without a texture manager the slot keeps the value it had. The name must be set before the call,
// since the texture is looked up by it.
void RegisterModelTexture(CMeshMaterial& material, int category) {
  if (!gTextureManager) return;
  material.textureSlot = gTextureManager->Register(material.name.c_str(), category);
  gTextureManager->ReportSourceFile(material.textureSlot);
}

// Returns null for a model whose indices fit its arrays, or else the text of the first fault. Both
// readers call it before they rebuild edge references or other derived data, as those steps follow
// the indices. ReadXbn passes false for vertexVectors, because its file holds no vectors to test
// against.
const char* FindMeshModelFault(const CMeshModel& model, bool vertexVectors) {
  const int32_t vertexCount = model.VertexCount();
  const int32_t triangleCount = model.TriangleCount();
  // The product is formed as size_t, so a large triangle count cannot overflow an int.
  if (model.edges.size() > size_t(triangleCount) * 3) return "more than three edges a triangle";
  for (int32_t index : model.triangles) {
    if (!InRange(index, vertexCount)) return "a triangle corner outside the vertices";
  }
  for (int32_t index : model.wireIndices) {
    if (!InRange(index, model.VectorCount())) return "a wire index outside the vectors";
  }
  for (size_t i = 0; vertexVectors && i < model.vertices.size(); ++i) {
    const int32_t index = model.vertices[i].vectorIndex;
    // A value of -1 is let through as "no vector"; other negative values are faults.
    if (index != -1 && !InRange(index, model.VectorCount()))
      return "a vertex's vector outside the vectors";
  }
  for (const sMeshEdge& edge : model.edges) {
    for (int i = 0; i < 2; ++i) {
      if (!InRange(edge.vertexIndices[i], vertexCount)) return "an edge vertex outside the vertices";
      // An edge may have -1 in place of a triangle, but its two vertices must exist.
      if (edge.triangles[i] != -1 && !InRange(edge.triangles[i], triangleCount))
        return "an edge triangle outside the triangles";
    }
  }
  // Equal ends are allowed and mean an empty range. Over 20 triangles the ends 10, 10, 20 pass,
  // while 10, 8 fails at the second material.
  int32_t previous = 0;
  for (const CMeshMaterial* m = model.materials; m; m = m->next) {
    if (m->triangleEnd < previous || m->triangleEnd > triangleCount)
      return "material triangle ends that do not ascend to the triangle count";
    previous = m->triangleEnd;
  }
  // The last end must be the triangle count: ends 10 and 18 over 20 triangles would leave two
  // without a material. A model with no materials at all passes.
  if (model.materials && previous != triangleCount)
    return "material triangle ends that do not ascend to the triangle count";
  for (const sHierarchyNode& node : model.nodes) {
    if (const char* fault = node.FindRangeFault(model.VectorCount(), vertexCount)) return fault;
    if (!node.boneData) continue;
    for (const sBoneWeight& weight : node.boneData->weights) {
      if (!InRange(weight.vertex, vertexCount)) return "a bone weight on a vertex outside the vertices";
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// ".meshbin"

bool CMeshModel::TransferHierarchy(CChunkFile& file) {
  const bool reading = file.GetMode() == CChunkFile::MODE_READ;
  int32_t count = reading ? 0 : NodeCount();
  file.ItemI32("sbON", &count);
  if (!reading) {
    for (sHierarchyNode& node : nodes) {
      file.BeginChunk("hier");
      node.Transfer(file);
      file.EndChunk("hier");
    }
    return true;
  }
  // A file without the count item is valid, and the nodes are then left as they are.
  if (!file.ItemFound()) return true;
  // Every node is a chunk of at least its header.
  if (count < 0 || int64_t(count) * 8 > file.BytesLeft()) {
    cacheFault = "a node count larger than the file";
    return false;
  }
  nodes.clear();
  // Reached once the count has been held against the bytes left, so a damaged count cannot cause a
  // huge allocation.
  nodes.resize(size_t(count));
  for (sHierarchyNode& node : nodes) {
    file.BeginChunk("hier");
    // A missing chunk leaves its node at the defaults, but the end call is made regardless, to
    // match the begin.
    if (!file.IsMissing()) node.Transfer(file);
    file.EndChunk("hier");
  }
  // The tree is worked out from the child counts read above, so it has to wait for the last node.
  if (!AssignHierarchyIndices(nodes.data(), count)) {
    cacheFault = "child counts that are not one tree";
    return false;
  }
  return true;
}

// Reads or writes the whole ".meshbin" with one sequence of chunks, so the two directions cannot
// drift apart in order. A failed read returns false with the model cleared and the reason in
// cacheFault.
bool CMeshModel::TransferMeshbin(CChunkFile& file) {
  const bool reading = file.GetMode() == CChunkFile::MODE_READ;
  cacheFault = "";
  // Once this is false, later chunks are still opened and closed to keep the nesting paired, but
  // nothing more is taken from them. The clean-up then happens in one place at the end.
  bool sound = true;
  file.BeginChunk("mshb");
  if (reading && file.IsMissing()) {
    file.EndChunk("mshb");
    cacheFault = "no mesh chunk";
    Clear();
    return false;
  }
  // The item is a signed 32-bit value and the member is unsigned, so it passes through a local
  // variable.
  int32_t storedKind = int32_t(kind);
  file.ItemI32("mshT", &storedKind);
  if (reading) {
    kind = uint32_t(storedKind);
    // The kind decides how the model is drawn and moved: one no cache is written of is damage.
    if (!WritesMeshbin(kind)) {
      file.EndChunk("mshb");
      cacheFault = "a model kind no cache is written of";
      Clear();
      return false;
    }
  }
  TransferNameItem(file, "name", name);
  sound = TransferHierarchy(file);

  file.BeginChunk("txts");
  if (reading && sound && !file.IsMissing()) {
    hasLightmapUVs = true;
    int32_t count = 0;
    file.ItemI32("tnum", &count);
    // Three items a material, each at least its header.
    if (count < 0 || int64_t(count) * 24 > file.BytesLeft()) {
      cacheFault = "a material count larger than the file";
      sound = false;
      // Set to 0 so the loop below makes no materials from a count that was refused.
      count = 0;
    }
    for (int32_t i = 0; i < count; ++i) {
      int32_t triangleEnd = 0, textureType = 0;
      char materialName[kMaterialNameSize] = {};
      file.ItemI32("usBF", &triangleEnd);
      file.ItemString("tNam", materialName);
      file.ItemI32("ttyp", &textureType);
      CMeshMaterial* material = new CMeshMaterial(materialName);
      // The end cannot be checked yet, as the triangles come in a later chunk; FindMeshModelFault
      // does it at the end.
      material->triangleEnd = triangleEnd;
      // Any value but 1 becomes 0, since this picks the texture category two lines below.
      material->textureType = textureType == 1 ? 1 : 0;
      AppendMaterial(material);
      RegisterModelTexture(*material, material->textureType == 1 ? TEXTURE_CHARACTER : 0);
    }
  } else if (!reading) {
    file.ItemI32("tnum", &materialCount);
    for (CMeshMaterial* m = materials; m; m = m->next) {
      char materialName[kMaterialNameSize] = {};
      // A longer name is cut to fit and always terminated. This happens in the copy for the file;
      // the material keeps its full name.
      std::snprintf(materialName, sizeof materialName, "%s", m->name.c_str());
      file.ItemI32("usBF", &m->triangleEnd);
      file.ItemString("tNam", materialName);
      file.ItemI32("ttyp", &m->textureType);
    }
  }
  file.EndChunk("txts");

  // A counted chunk of raw records: the count item, then count records of recordBytes. On
  // reading, the count is checked against the chunk before the caller allocates.
  auto countedChunk = [&](const char* tag, const char* countTag, int32_t current,
                          int64_t recordBytes, int32_t* count) {
    // Opens the chunk but never closes it: the caller must end the same tag whether the result is
    // true or false.
    file.BeginChunk(tag);
    *count = current;
    if (reading) {
      // A missing chunk is no fault: the caller's array stays as it is and the read goes on.
      if (!sound || file.IsMissing()) return false;
      *count = 0;
      file.ItemI32(countTag, count);
      // recordBytes is 64-bit, so the product cannot overflow even with the largest 32-bit count.
      if (*count < 0 || *count * recordBytes > file.BytesLeft()) {
        cacheFault = "a count larger than the file";
        sound = false;
        return false;
      }
      return true;
    }
    file.ItemI32(countTag, count);
    return true;
  };
  auto raw = [&](std::vector<uint8_t>& bytes) {
    if (reading) {
      // A short read is a fault; the callers look at `sound` before they unpack the buffer.
      if (file.ReadRaw(bytes.data(), int(bytes.size())) != int(bytes.size())) {
        cacheFault = "records that run past their chunk";
        sound = false;
      }
    } else {
      file.WriteRaw(bytes.data(), int(bytes.size()));
    }
  };

  int32_t count = 0;
  if (countedChunk("vcts", "vnum", VectorCount(), 12, &count)) {
    std::vector<uint8_t> bytes(size_t(count) * 12);
    if (!reading) {
      // The rest positions are stored and not the current vectors, so an animated pose does not
      // get into the cache.
      for (int32_t i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c) StoreF32(&bytes[size_t(12 * i + 4 * c)], restVectors[size_t(i)][c]);
    }
    raw(bytes);
    if (reading && sound) {
      // Just three components are in the file; the fourth comes from this fill value of 1.
      restVectors.assign(size_t(count), Vector(0, 0, 0, 1));
      for (int32_t i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c) restVectors[size_t(i)][c] = LoadF32(&bytes[size_t(12 * i + 4 * c)]);
      vectors = restVectors;
    }
  }
  file.EndChunk("vcts");

  if (countedChunk("vrts", "vnum", VertexCount(), 48, &count)) {
    // 48 bytes a vertex: 4 for the vector index, 8 for uv, 12 for the normal, 8 for lightmapUV and
    // 16 for the position. The reading branch below must keep the same order.
    std::vector<uint8_t> bytes(size_t(count) * 48);
    if (!reading) {
      for (int32_t i = 0; i < count; ++i) {
        CFieldWriter w(&bytes[size_t(48 * i)], 48);
        const sMeshVertex& v = vertices[size_t(i)];
        w.I32(v.vectorIndex);
        for (float c : v.uv) w.F32(c);
        for (float c : v.normal) w.F32(c);
        for (float c : v.lightmapUV) w.F32(c);
        for (float c : v.position) w.F32(c);
      }
    }
    raw(bytes);
    if (reading && sound) {
      vertices.assign(size_t(count), sMeshVertex());
      for (int32_t i = 0; i < count; ++i) {
        CFieldReader r(&bytes[size_t(48 * i)], 48);
        sMeshVertex& v = vertices[size_t(i)];
        r.I32(&v.vectorIndex);
        for (float& c : v.uv) r.F32(&c);
        for (float& c : v.normal) r.F32(&c);
        for (float& c : v.lightmapUV) r.F32(&c);
        for (float& c : v.position) r.F32(&c);
      }
    }
  }
  file.EndChunk("vrts");

  // Arrays of 32-bit values, stored as they are.
  auto intArray = [&](std::vector<int32_t>& values, size_t n) {
    std::vector<uint8_t> bytes(n * 4);
    if (!reading) {
      // An array shorter than n is filled up with zeros, because the reader expects exactly n
      // values.
      for (size_t i = 0; i < n; ++i) StoreI32(&bytes[4 * i], i < values.size() ? values[i] : 0);
    }
    raw(bytes);
    if (reading && sound) {
      values.assign(n, 0);
      for (size_t i = 0; i < n; ++i) values[i] = LoadI32(&bytes[4 * i]);
    }
  };

  // This chunk holds the wire indices; the edge records themselves are in "tedg" further down.
  if (countedChunk("edge", "enum", int32_t(wireIndices.size()), 4, &count))
    intArray(wireIndices, size_t(count));
  file.EndChunk("edge");

  // The count is in triangles and the array in corners, hence 12 bytes a record and three values
  // for each.
  if (countedChunk("tria", "tnum", TriangleCount(), 12, &count))
    intArray(triangles, size_t(count) * 3);
  file.EndChunk("tria");

  file.BeginChunk("tedg");
  int32_t edgeCount = int32_t(edges.size());
  // On reading this is the count just loaded from "tria", so that chunk has to come before this
  // one.
  const int32_t triangleCount = TriangleCount();
  if (reading && sound && !file.IsMissing()) {
    edgeCount = 0;
    file.ItemI32("tedn", &edgeCount);
    // Without triangles the arrays are not read and `edges` stays as it is, whatever the count
    // item says.
    if (triangleCount != 0) {
      if (edgeCount < 0 || int64_t(edgeCount) > int64_t(triangleCount) * 3) {
        cacheFault = "more than three edges a triangle";
        sound = false;
      } else if (int64_t(triangleCount) * 16 + int64_t(edgeCount) * 24 > file.BytesLeft()) {
        cacheFault = "edge arrays larger than the file";
        sound = false;
      } else {
        // Slots, words and edge records follow each other without counts of their own, so their
        // order must match the writing branch.
        intArray(triangleEdgeSlots, size_t(triangleCount) * 3);
        intArray(triangleWords, size_t(triangleCount));
        std::vector<uint8_t> bytes(size_t(edgeCount) * 24);
        raw(bytes);
        edges.assign(size_t(edgeCount), sMeshEdge());
        // `sound` is part of the condition because one of the raw reads above may have failed.
        for (int32_t i = 0; sound && i < edgeCount; ++i) {
          // The record is 24 bytes but 16 are used; the last 8 are the places of the two vertex
          // references.
          CFieldReader r(&bytes[size_t(24 * i)], 24);
          sMeshEdge& edge = edges[size_t(i)];
          r.I32(&edge.triangles[0]);
          r.I32(&edge.triangles[1]);
          r.I32(&edge.vertexIndices[0]);
          r.I32(&edge.vertexIndices[1]);
        }
      }
    }
  } else if (!reading) {
    file.ItemI32("tedn", &edgeCount);
    intArray(triangleEdgeSlots, size_t(triangleCount) * 3);
    intArray(triangleWords, size_t(triangleCount));
    // The writer's two vertex references become zeros: they are rebuilt from the indices.
    std::vector<uint8_t> bytes(size_t(edgeCount) * 24, 0);
    for (int32_t i = 0; i < edgeCount; ++i) {
      CFieldWriter w(&bytes[size_t(24 * i)], 24);
      const sMeshEdge& edge = edges[size_t(i)];
      w.I32(edge.triangles[0]);
      w.I32(edge.triangles[1]);
      w.I32(edge.vertexIndices[0]);
      w.I32(edge.vertexIndices[1]);
    }
    raw(bytes);
  }
  file.EndChunk("tedg");
  file.EndChunk("mshb");
  if (!reading) return true;

  // Tested after the last chunk, and just when nothing else was found, so an earlier and more
  // exact reason is kept.
  if (sound && file.IsDamaged()) {
    cacheFault = "damaged chunks";
    sound = false;
  }
  if (sound) {
    // Here the vertices' vector indices are tested too, as this file stores the vectors they point
    // to.
    if (const char* fault = FindMeshModelFault(*this, true)) {
      cacheFault = fault;
      sound = false;
    }
  }
  if (!sound) {
    Clear();
    return false;
  }
  // Turns the edges' vertex indices into references, so it needs the final vertex array and
  // indices that have passed the test above.
  RebindEdgeVertices();
  GroupTrianglesBySubObject();
  ResolveNamedNodes();
  return true;
}

// ---------------------------------------------------------------------------------------------
// ".xbn"

bool CMeshModel::ReadXbn(const char* path) {
  std::string data;
  if (!path || !gFileSystem.ReadWhole(&gTemplatesPak, path, kMaxXbnSize, data, DATA_QUIET))
    return false;
  auto refuse = [&](const char* why) {
    CConsole::print(1, "Refused the model cache '%s': %s", path, why);
    cacheFault = why;
    Clear();
    return false;
  };
  Clear();
  CFieldReader r(data.data(), data.size());
  int32_t version = 0, vertexCount = 0, triangleCount = 0, nodeCount = 0, count = 0,
          edgeCount = 0;
  r.I32(&version);
  if (!r.Ok() || version < 1 || version > kXbnVersion) return refuse("an unknown version");
  if (version < 2) CConsole::print(2, "Old version xsibin: %s", path);
  r.I32(&vertexCount);
  r.I32(&triangleCount);
  r.I32(&nodeCount);
  r.I32(&count);
  // Stays 0 for version 1, which has no such field.
  if (version > 1) r.I32(&edgeCount);
  if (!r.Ok() || vertexCount < 0 || triangleCount < 0 || nodeCount < 0 || count < 0 ||
      edgeCount < 0)
    return refuse("negative or missing counts");
  // The product is 64-bit; 10 triangles allow at most 30 edges.
  if (int64_t(edgeCount) > int64_t(triangleCount) * 3)
    return refuse("more than three edges a triangle");
  // A lower bound, as names and bone weights come on top. For version 2, 100 vertices, 50
  // triangles, 60 edges, 2 nodes and 1 material need 4800 + 600 + 800 + 1440 + 216 + 20 = 7876
  // bytes.
  const uint64_t needed = uint64_t(vertexCount) * 48 + uint64_t(triangleCount) * 12 +
                          (version > 1 ? uint64_t(triangleCount) * 16 + uint64_t(edgeCount) * 24 : 0) +
                          uint64_t(nodeCount) * kMinXbnNode + uint64_t(count) * kMinXbnMaterial;
  if (needed > r.Remaining()) return refuse("counts larger than the file");

  const float scale = OwnerScale(owner);
  vertices.assign(size_t(vertexCount), sMeshVertex());
  // No state test is needed inside these loops, since the size test above covers the fixed-size
  // records.
  for (sMeshVertex& v : vertices) ReadVertexRecord(r, v, scale);
  triangles.assign(size_t(triangleCount) * 3, 0);
  for (int32_t& index : triangles) r.I32(&index);
  if (version > 1) {
    triangleEdgeSlots.assign(size_t(triangleCount) * 3, 0);
    for (int32_t& value : triangleEdgeSlots) r.I32(&value);
    triangleWords.assign(size_t(triangleCount), 0);
    for (int32_t& value : triangleWords) r.I32(&value);
    edges.assign(size_t(edgeCount), sMeshEdge());
    for (sMeshEdge& edge : edges) {
      r.I32(&edge.triangles[0]);
      r.I32(&edge.triangles[1]);
      r.I32(&edge.vertexIndices[0]);
      r.I32(&edge.vertexIndices[1]);
      // Steps over the two vertex references; RebindEdgeVertices makes them anew.
      r.Bytes(8);
    }
  }
  nodes.resize(size_t(nodeCount));
  for (sHierarchyNode& node : nodes) {
    int32_t nameLength = 0, hasBoneData = 0;
    r.I32(&node.kind);
    r.I32(&nameLength);
    // Tested for each node, because name bytes are not part of the minimum size tested above.
    if (!r.Ok() || nameLength < 0 || size_t(nameLength) > r.Remaining())
      return refuse("a node name larger than the file");
    node.name = ReadCountedText(r, nameLength);
    r.I32(&node.parentIndex);
    for (float& m : node.restMatrix.m) r.F32(&m);
    r.I32(&node.childCount);
    r.I32(&node.vectorsFirst);
    r.I32(&node.vectorsEnd);
    r.I32(&node.verticesFirst);
    r.I32(&node.verticesLast);
    r.I32(&node.trianglesFirst);
    r.I32(&node.trianglesEnd);
    r.I32(&hasBoneData);
    if (!r.Ok()) return refuse("a node that runs past the file");
    // The weight count is present in the file just when this flag is set, so reading on here would
    // take the next node's fields for weights.
    if (hasBoneData == 0) continue;
    int32_t weightCount = 0;
    r.I32(&weightCount);
    // The product is 64-bit and is tested before the resize, so a false count allocates nothing.
    if (!r.Ok() || weightCount < 0 || uint64_t(weightCount) * kWeightEntryBytes > r.Remaining())
      return refuse("a weight count larger than the file");
    node.boneData = std::make_unique<sBoneData>();
    node.boneData->weights.resize(size_t(weightCount));
    for (sBoneWeight& weight : node.boneData->weights) {
      r.I32(&weight.vertex);
      for (float& c : weight.position) r.F32(&c);
      for (float& c : weight.normal) r.F32(&c);
      r.F32(&weight.extra);
    }
  }
  for (int32_t i = 0; i < count; ++i) {
    int32_t nameLength = 0;
    r.I32(&nameLength);
    if (!r.Ok() || nameLength < 0 || size_t(nameLength) > r.Remaining())
      return refuse("a material name larger than the file");
    CMeshMaterial* material = new CMeshMaterial(ReadCountedText(r, nameLength).c_str());
    // Appended before its fields are read, so a refusal below does not leave a loose pointer
    // behind.
    AppendMaterial(material);
    int32_t value = 0;
    const uint8_t* flag = nullptr;
    r.I32(&material->triangleEnd);
    // Any nonzero byte counts as true. When the bytes run out the field keeps its default, and the
    // state test below refuses the file.
    if ((flag = r.Bytes(1))) material->fullbright = *flag != 0;
    if ((flag = r.Bytes(1))) material->twoSided = *flag != 0;
    r.I32(&material->obstacle);
    if ((flag = r.Bytes(1))) material->alphaTest = *flag != 0;
    if (r.I32(&value)) material->shaderKind = value;
    if ((flag = r.Bytes(1))) material->hasStages = *flag != 0;
    if (!r.Ok()) return refuse("a material that runs past the file");
    // The file stores no texture type, so it is set here to the value that goes with
    // TEXTURE_CHARACTER.
    material->textureType = 1;
    RegisterModelTexture(*material, TEXTURE_CHARACTER);
  }
  if (!r.Ok()) return refuse("records that run past the file");
  // Must come before the steps below, which use the indices without testing them here.
  if (const char* fault = FindMeshModelFault(*this, false)) return refuse(fault);
  if (!AssignHierarchyIndices(nodes.data(), nodeCount)) return refuse("child counts that are not one tree");

  // Version 1 has no edges in the file. They must exist before the next call, which works on them.
  if (version < 2) BuildEdges();
  RebindEdgeVertices();
  ComputeBounds(nullptr, bounds);
  animatedBounds = bounds;
  groupedTriangles = triangles;
  kind = MESH_XSI_MODEL;
  ResolveNamedNodes();
  BuildSkinTables();
  FixWeights();
  hasLightmapUVs = true;
  return true;
}

// Builds the whole file in memory and writes it at the end, so a model refused on the way leaves
// an existing file as it was. Order and sizes of the fields must match ReadXbn, and a change to
// them needs a new version number.
bool CMeshModel::WriteXbn(const char* path) {
  if (!path) return false;
  const float scale = OwnerScale(owner);
  // A scale of 0 would store every position as infinite: such a model is stored unscaled.
  const float divisor = scale != 0 && std::isfinite(scale) ? scale : 1.0f;
  CFieldAppender w;
  const int32_t triangleCount = TriangleCount();
  w.I32(kXbnVersion);
  w.I32(VertexCount());
  w.I32(triangleCount);
  w.I32(NodeCount());
  w.I32(materialCount);
  w.I32(int32_t(edges.size()));
  for (const sMeshVertex& v : vertices) {
    for (float c : v.position) w.F32(c / divisor);
    for (float c : v.lightmapUV) w.F32(c);
    for (float c : v.uv) w.F32(c);
    for (float c : v.normal) w.F32(c);
    w.I32(v.vectorIndex);
  }
  for (int32_t index : triangles) w.I32(index);
  // Missing values are written as 0, because the reader takes exactly three slots and one word a
  // triangle and has no count for them.
  for (size_t i = 0; i < size_t(triangleCount) * 3; ++i)
    w.I32(i < triangleEdgeSlots.size() ? triangleEdgeSlots[i] : 0);
  for (size_t i = 0; i < size_t(triangleCount); ++i)
    w.I32(i < triangleWords.size() ? triangleWords[i] : 0);
  for (const sMeshEdge& edge : edges) {
    w.I32(edge.triangles[0]);
    w.I32(edge.triangles[1]);
    w.I32(edge.vertexIndices[0]);
    w.I32(edge.vertexIndices[1]);
    w.U32(0);  // the two vertex references, rebuilt from the indices on reading
    w.U32(0);
  }
  for (const sHierarchyNode& node : nodes) {
    w.I32(node.kind);
    w.Text(node.name);
    w.I32(node.parentIndex);
    for (float m : node.restMatrix.m) w.F32(m);
    w.I32(node.childCount);
    w.I32(node.vectorsFirst);
    w.I32(node.vectorsEnd);
    w.I32(node.verticesFirst);
    w.I32(node.verticesLast);
    w.I32(node.trianglesFirst);
    w.I32(node.trianglesEnd);
    // The flag tells the reader whether a weight count follows; a node with bone data but no
    // weights writes 1 and then 0.
    w.I32(node.boneData ? 1 : 0);
    if (!node.boneData) continue;
    w.I32(int32_t(node.boneData->weights.size()));
    for (const sBoneWeight& weight : node.boneData->weights) {
      w.I32(weight.vertex);
      for (float c : weight.position) w.F32(c);
      for (float c : weight.normal) w.F32(c);
      w.F32(weight.extra);
    }
  }
  int32_t written = 0;
  // The material count is already in the header, so the loop stops there even if the list goes on.
  for (const CMeshMaterial* m = materials; m && written < materialCount; m = m->next, ++written) {
    w.Text(m->name);
    w.I32(m->triangleEnd);
    w.U8(m->fullbright);
    w.U8(m->twoSided);
    w.I32(m->obstacle);
    w.U8(m->alphaTest);
    w.I32(m->shaderKind);
    w.U8(m->hasStages);
  }
  // A shorter list would make the reader run past the end, so nothing is written at all.
  if (written != materialCount) return false;  // a count the list does not hold
  return gFileSystem.WriteAtomically(path, w.Bytes.data(), w.Bytes.size());
}
