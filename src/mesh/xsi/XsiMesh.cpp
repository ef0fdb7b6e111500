/*
 * Reads the meshes of dotXSI text and builds the arrays that are drawn from them. CXsiMesh::Read
 * fills the shape, the index lists and the key shapes; BuildVertices then drops lists that do not
 * fit, orders the rest by texture, welds equal corners into records and rewrites the key shapes to
 * one position per record. Transform changes the shape's arrays only, so it reaches the records
 * only when it runs before the build. The build replaces the key shapes' per-entry positions, so
 * it can run once per read mesh. The track takes its vertex count from the key shapes, which
 * matches the records only after the build.
 */
#include "mesh/xsi/XsiMesh.h"

#include <cstring>
#include <utility>

#include "core/Console.h"
#include "core/LittleEndian.h"
#include "core/TextReader.h"
#include "mesh/TransformFunctions.h"
#include "mesh/xsi/XsiNode.h"
#include "mesh/xsi/XsiScene.h"
#include "mesh/xsi/XsiTokens.h"
#include "world/math/MathTypes.h"

namespace {

// Counts from the file: a negative one is none, and a product of counts cannot overflow.
int64_t Count(int32_t n, int64_t per = 1) { return n < 0 ? 0 : int64_t(n) * per; }

// Up to count ints appended to out; false as soon as one is missing. The array grows with what
// the text holds, so a count far beyond the text costs nothing.
bool ReadInts(CTextReader& reader, int64_t count, std::vector<int32_t>* out) {
  for (int64_t i = 0; i < count; ++i) {
    int value = 0;
    if (!XsiReadInt(reader, value)) return false;
    // With a null out the values are still consumed, which leaves the reader at the start of the
    // next block.
    if (out) out->push_back(value);
  }
  return true;
}

// count groups of width floats appended to out (a fourth component of 1 after each group when
// out4 is set); false as soon as one is missing.
bool ReadFloats(CTextReader& reader, int64_t count, int width, std::vector<float>* out,
                bool out4 = false) {
  for (int64_t i = 0; i < count; ++i) {
    for (int k = 0; k < width; ++k) {
      float value = 0;
      // Components read before a failure stay in out. The shape's count methods round down, so a
      // group cut short is not counted: five values read with width 3 and out4 leave six floats,
      // which is one position.
      if (!XsiReadFloat(reader, value)) return false;
      if (out) out->push_back(value);
    }
    if (out && out4) out->push_back(1.0f);
  }
  return true;
}

// One index block of a polygon list, each polygon fanned from its first corner. A polygon of
// fewer than three corners takes its own indices and makes no triangle.
bool ReadFannedIndices(CTextReader& reader, const std::vector<int32_t>& corners,
                       std::vector<int32_t>* out) {
  for (int32_t count : corners) {
    if (count < 3) {
      // These indices must be consumed although nothing is made of them, or the next polygon would
      // start at the wrong value. A negative count consumes none.
      if (!ReadInts(reader, Count(count), nullptr)) return false;
      continue;
    }
    int first = 0, previous = 0;
    if (!XsiReadInt(reader, first) || !XsiReadInt(reader, previous)) return false;
    // Each further corner closes one triangle with the first corner and the one before it: corners
    // 5, 6, 7, 8 give 5 6 7 and 5 7 8. A polygon of n corners thus makes n - 2 triangles.
    for (int32_t k = 2; k < count; ++k) {
      int next = 0;
      if (!XsiReadInt(reader, next)) return false;
      if (out) out->insert(out->end(), {first, previous, next});
      previous = next;
    }
  }
  return true;
}

bool Contains(const std::string& text, const char* word) {
  return text.find(word) != std::string::npos;
}

// An empty index array passes, even against an empty value array. The negative test comes first
// because the build casts these indices to size_t.
bool IndicesInside(const std::vector<int32_t>& indices, int32_t count) {
  for (int32_t index : indices) {
    if (index < 0 || index >= count) return false;
  }
  return true;
}

// Must have static storage, as ListTextureName returns a reference to it.
const std::string kDummyTexture = "dummy.pic";

// An array and not a pointer, so that sizeof gives the 12 characters plus the terminator; the
// users subtract 1.
constexpr char kCoordinates[] = "TEX_COORD_UV";

// "TEX_COORD_UV" and its numbered sets "TEX_COORD_UV0", "TEX_COORD_UV1", ...
bool IsCoordinateKind(const std::string& kind) {
  // A kind shorter than the prefix compares unequal. Past the prefix only digits may follow, so
  // "TEX_COORD_UV12" passes and "TEX_COORD_UVW" does not.
  if (kind.compare(0, sizeof kCoordinates - 1, kCoordinates) != 0) return false;
  for (size_t i = sizeof kCoordinates - 1; i < kind.size(); ++i) {
    if (kind[i] < '0' || kind[i] > '9') return false;
  }
  return true;
}

// The set the triangles take: the unnumbered one or set 0.
bool IsFirstCoordinateSet(const std::string& kind) {
  return kind == kCoordinates || kind == "TEX_COORD_UV0";
}

// How many coordinate index blocks a list's layout text names: one per set.
int CoordinateSets(const std::string& layout) {
  int sets = 0;
  // Each search starts one character after the last match, so a layout that names TEX_COORD_UV0
  // and TEX_COORD_UV1 counts 2.
  for (size_t at = layout.find(kCoordinates); at != std::string::npos;
       at = layout.find(kCoordinates, at + 1))
    ++sets;
  return sets;
}

// A coordinate set may name its texture projection after its kind; the name is passed
// over.
void SkipProjectionName(CTextReader& reader) {
  std::string projection;
  // Peeking leaves a number in place: without a quote the next character belongs to the set's
  // first value, which must not be lost.
  if (XsiSkipSeparators(reader) && reader.PeekChar() == '"') XsiReadQuotedString(reader, projection);
}

}  // namespace

// Any layout other than "INDEXED" replaces whole arrays. An indexed shape only overwrites single
// positions, so the caller must fill positions beforehand, as CXsiShapeAnimation::Read does with
// the base shape's. Each exit goes through XsiSkipToBlockEnd, so that the templates after a
// damaged shape can still be read.
bool CXsiShape::Read(CTextReader& reader) {
  XsiReadTemplateStart(reader, name);
  int arrays = 0;
  XsiReadInt(reader, arrays);
  std::string layout;
  XsiReadQuotedString(reader, layout);
  const bool indexed = layout == "INDEXED";
  bool warnedOutside = false;
  bool firstSetRead = false;
  for (int64_t a = 0; a < Count(arrays); ++a) {
    int n = 0;
    std::string kind;
    if (!XsiReadInt(reader, n) || !XsiReadQuotedString(reader, kind)) break;
    const bool uvSet = IsCoordinateKind(kind);
    if (uvSet) SkipProjectionName(reader);
    bool complete = true;
    if (indexed && kind == "POSITION") {
      if (positions.empty()) {
        CConsole::print(1, "xsi reader: indexed shape %s has no positions to change; its "
                        "positions are skipped", name.c_str());
      }
      for (int64_t i = 0; i < Count(n) && complete; ++i) {
        int index = 0;
        float p[4] = {0, 0, 0, 1};
        complete = XsiReadInt(reader, index) && XsiReadVector3(reader, p);
        if (!complete) break;
        // An entry outside the array has already been read in full, so the next one starts at its
        // own index. The bounds test protects the copy: index 2 overwrites floats 8 to 11, which
        // exist only from three positions up. The warning is printed once per shape, not per
        // entry.
        if (index >= 0 && index < PositionCount()) {
          std::memcpy(&positions[size_t(index) * 4], p, sizeof p);
        } else if (!positions.empty() && !warnedOutside) {
          CConsole::print(1, "xsi reader: indexed shape %s names position %d of %d; the entry "
                          "is skipped", name.c_str(), index, PositionCount());
          warnedOutside = true;
        }
      }
    } else if (indexed && (kind == "NORMAL" || uvSet)) {
      // Of an indexed shape only positions are kept. Its normals and coordinates are consumed as
      // an index followed by three or two floats, to reach the next array.
      const int width = kind == "NORMAL" ? 3 : 2;
      for (int64_t i = 0; i < Count(n) && complete; ++i) {
        int index = 0;
        complete = XsiReadInt(reader, index) && ReadFloats(reader, 1, width, nullptr);
      }
    } else if (!indexed && kind == "POSITION") {
      // Clearing makes a full array replace what is there, including the base positions a key
      // shape starts with, instead of being appended to them.
      positions.clear();
      complete = ReadFloats(reader, Count(n), 3, &positions, true);
    } else if (!indexed && kind == "NORMAL") {
      normals.clear();
      complete = ReadFloats(reader, Count(n), 3, &normals);
    } else if (!indexed && uvSet) {
      // The triangles index the first set; any other is read over.
      const bool first = IsFirstCoordinateSet(kind) && !firstSetRead;
      // Once a first set has been taken, a repeated one no longer replaces it. A TEX_COORD_UV1
      // that comes earlier is read over and leaves the choice open.
      if (first) coordinates.clear();
      complete = ReadFloats(reader, Count(n), 2, first ? &coordinates : nullptr);
      firstSetRead = firstSetRead || first;
    } else if (!indexed && kind == "COLOR") {
      // Four floats per colour are consumed and dropped, as the shape has no array for them.
      complete = ReadFloats(reader, Count(n), 4, nullptr);
    } else {
      // A kind whose values this reader does not know how to count: the shape ends here, and
      // the templates after it still read correctly.
      CConsole::print(1, "xsi reader: shape %s: arrays of kind \"%s\" are not read; the shape "
                      "ends before it", name.c_str(), kind.c_str());
      return XsiSkipToBlockEnd(reader);
    }
    if (!complete) {
      CConsole::print(1, "xsi reader: shape %s: the \"%s\" array ends before its %d entries",
                      name.c_str(), kind.c_str(), n);
      return XsiSkipToBlockEnd(reader);
    }
  }
  return XsiSkipToBlockEnd(reader);
}

// Pairs entry i of each array directly, without the index lists. The destination needs room for
// PositionCount() records. Where the shape has fewer normals than positions, the record keeps the
// normal it held before.
void CXsiShape::CopyToVertices(sMeshVertex* destination) const {
  for (int32_t i = 0; i < PositionCount(); ++i) {
    sMeshVertex& vertex = destination[i];
    std::memcpy(vertex.position, &positions[size_t(i) * 4], sizeof vertex.position);
    vertex.uv[0] = i < CoordinateCount() ? coordinates[size_t(i) * 2] : 0.0f;
    vertex.uv[1] = i < CoordinateCount() ? coordinates[size_t(i) * 2 + 1] : 0.0f;
    if (i < NormalCount()) std::memcpy(vertex.normal, &normals[size_t(i) * 3], sizeof vertex.normal);
  }
}

bool CXsiPrimitiveList::ReadTriangles(CTextReader& reader) {
  XsiSkipToToken(reader, "{");
  int count = 0;
  XsiReadInt(reader, count);
  std::string layout;
  XsiReadQuotedString(reader, layout);
  XsiReadQuotedString(reader, materialName);
  hasNormals = Contains(layout, "NORMAL");
  const int sets = CoordinateSets(layout);
  hasCoordinates = sets > 0;
  // Three corners per triangle, so a count of 2 expects six indices in every block.
  const int64_t corners = Count(count, 3);
  // The blocks follow each other whole, in the fixed order positions, normals, colours,
  // coordinates; the layout text only tells which are present. The && chain stops at the first
  // block that ends early.
  bool complete = ReadInts(reader, corners, &positionIndices) &&
                  (!hasNormals || ReadInts(reader, corners, &normalIndices)) &&
                  (!Contains(layout, "COLOR") || ReadInts(reader, corners, nullptr));
  // The first set's indices are kept, any other set's read over.
  for (int set = 0; set < sets && complete; ++set)
    complete = ReadInts(reader, corners, set == 0 ? &coordinateIndices : nullptr);
  // The skip stands first so that it runs for an incomplete list too; the other way round, &&
  // would leave the reader inside the block.
  return XsiSkipToBlockEnd(reader) && complete;
}

bool CXsiPrimitiveList::ReadPolygons(CTextReader& reader) {
  XsiSkipToToken(reader, "{");
  int count = 0, totalCorners = 0;
  XsiReadInt(reader, count);
  std::string layout;
  XsiReadQuotedString(reader, layout);
  XsiReadQuotedString(reader, materialName);
  XsiReadInt(reader, totalCorners);  // not used: each polygon gives its own
  hasNormals = Contains(layout, "NORMAL");
  const int sets = CoordinateSets(layout);
  hasCoordinates = sets > 0;
  std::vector<int32_t> corners;
  // The corner counts are read once and drive every later block, so all kept index arrays get the
  // same length. Counts of 4 and 3 mean seven indices per block in the text and nine after
  // fanning.
  bool complete = ReadInts(reader, Count(count), &corners) &&
                  ReadFannedIndices(reader, corners, &positionIndices) &&
                  (!hasNormals || ReadFannedIndices(reader, corners, &normalIndices));
  if (complete && Contains(layout, "COLOR")) {
    // Colours are not kept, so they need no fanning: each polygon's own number of indices is
    // passed over.
    for (int32_t n : corners) complete = complete && ReadInts(reader, Count(n), nullptr);
  }
  for (int set = 0; set < sets && complete; ++set)
    complete = ReadFannedIndices(reader, corners, set == 0 ? &coordinateIndices : nullptr);
  return XsiSkipToBlockEnd(reader) && complete;
}

// Only ranges are checked. The index arrays have equal lengths already, because the same counts
// drove each block and an incomplete list is dropped by CXsiMesh::Read.
bool CXsiPrimitiveList::IndicesFit(const CXsiShape& shape) const {
  return IndicesInside(positionIndices, shape.PositionCount()) &&
         (!hasNormals || IndicesInside(normalIndices, shape.NormalCount())) &&
         (!hasCoordinates || IndicesInside(coordinateIndices, shape.CoordinateCount()));
}

// The key shapes come before the curve in the text and are read in that order. A missing key shape
// ends the reading with those read so far kept.
bool CXsiShapeAnimation::Read(CTextReader& reader) {
  XsiReadTemplateStart(reader, name);
  XsiExpectToken(reader, "\"LINEAR\"");
  int count = 0;
  XsiReadInt(reader, count);
  bool warnedFull = false;
  for (int64_t i = 0; i < Count(count); ++i) {
    // Each key shape is a template of its own, so the text bounds their number.
    if (!XsiExpectToken(reader, "SI_Shape")) {
      CConsole::print(1, "xsi reader: shape animation %s: key shape %d of %d is missing",
                      name.c_str(), int(i), count);
      return false;
    }
    // Every key shape copies the base positions: a short key shape text must not claim an
    // unbounded amount of memory.
    const size_t basePositions = baseShape ? baseShape->positions.size() : 0;
    // The test counts the shape about to be added. With a base of 1000 entries, or 4000 floats,
    // 2097 key shapes fit into the 8388608 floats and the next is dropped. Without a base shape
    // the product is 0 and nothing is dropped here.
    if ((keyShapes.size() + 1) * basePositions > kMaxKeyShapeFloats) {
      if (!warnedFull) {
        CConsole::print(1, "xsi reader: shape animation %s: key shapes past %d are dropped, "
                        "their positions would exceed %zu floats", name.c_str(),
                        int(keyShapes.size()), kMaxKeyShapeFloats);
        warnedFull = true;
      }
      // The text of a dropped shape is still read, since the next SI_Shape or the curve is
      // expected right behind it.
      CXsiShape dropped;
      dropped.Read(reader);
      continue;
    }
    keyShapes.emplace_back();
    // The base positions must be in place before Read, because an indexed key shape lists only the
    // entries that differ from them.
    if (baseShape) keyShapes.back().positions = baseShape->positions;
    keyShapes.back().Read(reader);
  }
  // Without a curve the animation has no keys, and the track then keeps its default length.
  if (XsiExpectToken(reader, "SI_FCurve")) curve.Read(reader);
  return XsiSkipToBlockEnd(reader);
}

bool CXsiMesh::Read(CTextReader& reader) {
  XsiReadTemplateStart(reader, name);
  // The mesh ends at its closing brace or at the end of the text.
  return XsiReadBlockEntries(reader, [&](const std::string& token) {
    if (token == "SI_Shape") {
      shape.Read(reader);
    } else if (token == "SI_TriangleList" || token == "SI_PolygonList") {
      auto list = std::make_unique<CXsiPrimitiveList>();
      const bool complete =
          token == "SI_TriangleList" ? list->ReadTriangles(reader) : list->ReadPolygons(reader);
      // An incomplete list could have index arrays of different lengths, which BuildVertices walks
      // with one counter, so only complete lists are kept.
      if (complete) {
        lists.push_back(std::move(list));
      } else {
        CConsole::print(1, "xsi reader: mesh %s: an %s ends before its indices; it is dropped",
                        name.c_str(), token.c_str());
      }
    } else if (token == "SI_ShapeAnimation") {
      // The key shapes copy the positions the mesh's shape holds at this moment, so the SI_Shape
      // has to precede the animation in the text. The pointer refers to a member of this same
      // mesh.
      shapeAnimation.baseShape = &shape;
      shapeAnimation.Read(reader);
    }
  });
}

// Vectors are rows, so the translation sits in elements 12 to 14 and acts through w: with m[12] =
// 5 and an otherwise identity matrix, x = 1 becomes 6. Normals leave that row out. Each result is
// gathered in out first, because every component needs all the old ones.
void CXsiMesh::Transform(const float m[16]) {
  for (size_t p = 0; p + 4 <= shape.positions.size(); p += 4) {
    float* v = &shape.positions[p];
    float out[4];
    for (int j = 0; j < 4; ++j) {
      out[j] = v[0] * m[j] + v[1] * m[4 + j] + v[2] * m[8 + j] + v[3] * m[12 + j];
    }
    std::memcpy(v, out, sizeof out);
  }
  for (size_t n = 0; n + 3 <= shape.normals.size(); n += 3) {
    float* v = &shape.normals[n];
    float out[3];
    for (int j = 0; j < 3; ++j) out[j] = v[0] * m[j] + v[1] * m[4 + j] + v[2] * m[8 + j];
    std::memcpy(v, out, sizeof out);
  }
}

// The reference points into the scene's material or to the static dummy name, so it must not be
// kept longer than the scene's library.
const std::string& ListTextureName(const CXsiPrimitiveList& list, const CXsiScene& scene) {
  const CXsiLibraryMaterial* material = scene.FindLibraryMaterial(list.materialName);
  if (!material || material->textureFileName.empty()) return kDummyTexture;
  return material->textureFileName;
}

int CompareListTextures(const CXsiPrimitiveList& a, const CXsiPrimitiveList& b,
                        const CXsiScene& scene) {
  const int order = ListTextureName(a, scene).compare(ListTextureName(b, scene));
  // The string comparison promises only a sign, so it is reduced to -1, 0 or 1.
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// Runs after the whole mesh is read, with the scene's material library filled, since the list
// order depends on the texture names found there.
void CXsiMesh::BuildVertices(const CXsiScene& scene) {
  // The index moves on only past a list that is kept, because erasing shifts the next list into
  // the same place. This pass must precede the ordering, whose numbers refer to the remaining
  // lists, and the welding, which reads the arrays without checks.
  for (size_t i = 0; i < lists.size();) {
    if (lists[i]->IndicesFit(shape)) {
      ++i;
      continue;
    }
    CConsole::print(1, "xsi reader: mesh %s: a list of material %s names an entry its shape "
                    "lacks; the list is dropped", name.c_str(), lists[i]->materialName.c_str());
    lists.erase(lists.begin() + std::ptrdiff_t(i));
  }

  const int32_t listCount = int32_t(lists.size());
  listOrder.resize(size_t(listCount));
  for (int32_t i = 0; i < listCount; ++i) listOrder[size_t(i)] = i;
  // Sorts list numbers by descending texture name, while lists itself stays in file order: a, c, b
  // ends as c, b, a. Lists of equal name can change places, as two lists of a before one of b end
  // with b first and the two reversed. Another sort could therefore change the order of records
  // and triangles.
  for (int32_t i = 0; i < listCount; ++i) {
    for (int32_t k = i + 1; k < listCount; ++k) {
      if (CompareListTextures(*lists[size_t(listOrder[size_t(i)])],
                              *lists[size_t(listOrder[size_t(k)])], scene) < 0)
        std::swap(listOrder[size_t(i)], listOrder[size_t(k)]);
    }
  }

  vertices.clear();
  triangles.clear();
  sourcePositionIndex.clear();
  sourceNormalIndex.clear();
  for (int32_t order : listOrder) {
    const CXsiPrimitiveList& list = *lists[size_t(order)];
    // One counter serves all index arrays: entry c of each describes the same corner.
    for (size_t c = 0; c < list.positionIndices.size(); ++c) {
      sMeshVertex candidate;
      const int32_t positionIndex = list.positionIndices[c];
      std::memcpy(candidate.position, &shape.positions[size_t(positionIndex) * 4],
                  sizeof candidate.position);
      int32_t normalIndex = -1;
      if (list.hasNormals) {
        normalIndex = list.normalIndices[c];
        std::memcpy(candidate.normal, &shape.normals[size_t(normalIndex) * 3],
                    sizeof candidate.normal);
      }
      if (list.hasCoordinates) {
        const size_t uv = size_t(list.coordinateIndices[c]) * 2;
        candidate.uv[0] = shape.coordinates[uv];
        candidate.uv[1] = shape.coordinates[uv + 1];
      }
      // A linear search for an equal record, so the time grows with corners times records. The
      // first match is taken, which keeps the records in order of first use.
      size_t index = 0;
      while (index < vertices.size() && !vertices[index].Equals(candidate)) ++index;
      if (index == vertices.size()) {
        vertices.push_back(candidate);
        // Both source arrays grow together with vertices, one entry per record. When corners with
        // different position indices weld, the first one's index stays, and the key shapes move
        // the record by that entry.
        sourcePositionIndex.push_back(positionIndex);
        sourceNormalIndex.push_back(normalIndex);
      }
      // Added for every corner, welded or not, so three entries in a row remain one triangle.
      triangles.push_back(int32_t(index));
    }
  }

  // Key shapes follow the vertex records; a record whose source the key shape lacks keeps the
  // base position.
  for (CXsiShape& key : shapeAnimation.keyShapes) {
    // A separate array is needed, as several records may read the same source entry. A key shape
    // of 10 positions under 14 records grows to 56 floats, and afterwards its PositionCount()
    // equals the mesh's VertexCount().
    std::vector<float> perVertex(vertices.size() * 4);
    for (size_t k = 0; k < vertices.size(); ++k) {
      const int32_t source = sourcePositionIndex[k];
      const float* from = source < key.PositionCount() ? &key.positions[size_t(source) * 4]
                                                       : vertices[k].position;
      std::memcpy(&perVertex[k * 4], from, 4 * sizeof(float));
    }
    key.positions = std::move(perVertex);
  }
}

// The destination needs room for VertexCount() records. An empty mesh copies nothing and returns
// 0, without passing a possibly null data pointer to memcpy.
size_t CXsiMesh::CopyVertices(sMeshVertex* destination) const {
  const size_t bytes = vertices.size() * sizeof(sMeshVertex);
  if (bytes > 0) std::memcpy(static_cast<void*>(destination), vertices.data(), bytes);
  return bytes;
}

CXsiShapeAnimTrack::CXsiShapeAnimTrack(const char* name) : CNamedValue(name, 0) {
  kind = KIND_FROZEN;
}

void CXsiShapeAnimTrack::Evaluate(sAnimPoseEntry& out, float) const {
  Matrix m;
  std::memcpy(static_cast<void*>(&m), matrix, sizeof matrix);
  MatrixToPoseEntry(out, m);
}

// A node without a mesh sets only the first vertex and the matrix; length and counts keep their
// values. It should run after BuildVertices, when all key shapes have the same number of positions
// and the first can speak for them, and after the curve's times were scaled, as the length is in
// seconds.
void CXsiShapeAnimTrack::InitFromNode(const CXsiNode& node) {
  firstVertex = node.firstVertex;
  CopyMatrix(matrix, node.mBasePose);
  if (!node.mesh) return;
  const CXsiShapeAnimation& animation = node.mesh->shapeAnimation;
  if (animation.curve.HasKeys()) length = animation.curve.LastKeyTime();
  keyShapeCount = int32_t(animation.keyShapes.size());
  if (!animation.keyShapes.empty()) vertexCount = animation.keyShapes.front().PositionCount();
}

// Fields go into locals and are taken over only once all were read and the counts checked, so a
// failed read leaves the track unchanged.
bool CXsiShapeAnimTrack::ReadBinary(CFieldReader& file) {
  int32_t first = 0, shapes = 0, vertices = 0;
  float seconds = 0;
  float m[16];
  file.I32(&first);
  file.I32(&shapes);
  file.I32(&vertices);
  file.F32(&seconds);
  for (float& f : m) file.F32(&f);
  if (!file.Ok() || first < 0 || shapes < 0 || vertices < 0) return false;
  firstVertex = first;
  keyShapeCount = shapes;
  vertexCount = vertices;
  length = seconds;
  std::memcpy(matrix, m, sizeof matrix);
  return true;
}

// The order and widths must match ReadBinary: three int32, one float and 16 floats, 80 bytes in
// all, which is kBinarySize.
void CXsiShapeAnimTrack::WriteBinary(CFieldWriter& file) const {
  file.I32(firstVertex);
  file.I32(keyShapeCount);
  file.I32(vertexCount);
  file.F32(length);
  for (float f : matrix) file.F32(f);
}
