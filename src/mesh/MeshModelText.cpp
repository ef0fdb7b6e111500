// The model text form, the editable source of hierarchical meshes, skeletons, imports and
// object lists. Numbers are written as "%d", "%u" and "%g" in the C locale.
//
// The text is hand-edited and comes from outside, so nothing it says is trusted: every array
// grows only as far as its lines are really there (a count larger than the text cannot allocate
// more than the text holds), and the model read must pass the same index and range checks as
// its binary cache. A text that fails any of it leaves the model empty.
#include <cstring>
#include <string>

#include "core/NumberText.h"
#include "core/TextReader.h"
#include "mesh/MeshMaterial.h"
#include "mesh/MeshModel.h"
#include "render/TextureManager.h"

namespace {

constexpr int kTextVersion = 7;
// Kind word and model name keep 79 characters; the rest of a material line 78, of which the
// last is taken for the line break a shorter line ends in.
constexpr size_t kWordRoom = 80;
constexpr size_t kMaterialLineRoom = 78;
constexpr size_t kVertexLineRoom = 255;
// The node text, read into a word buffer of its own.
constexpr size_t kSkippedWordRoom = 256;

const char* KindWord(uint32_t kind) {
  switch (kind) {
    case MESH_NO_MESH: return "NoMesh:";
    case MESH_HIERARCHICAL: return "HierarchicalMesh:";
    case MESH_SKELETON: return "Skeleton:";
    case MESH_XSI_MODEL:
    case MESH_XSI_IMPORT: return "xsi_import";
    case MESH_OBJECT_LIST: return "objlst_import";
    case MESH_OPTIMISED_LIST: return "objlst_optimized";
    default: return nullptr;
  }
}

uint32_t KindOfWord(const char* word) {
  for (uint32_t kind : {MESH_NO_MESH, MESH_HIERARCHICAL, MESH_SKELETON, MESH_XSI_IMPORT,
                        MESH_OBJECT_LIST, MESH_OPTIMISED_LIST}) {
    if (std::strcmp(word, KindWord(kind)) == 0) return kind;
  }
  return MESH_NO_MESH;
}

bool HasNodeSection(uint32_t kind) {
  return kind != MESH_NOT_LOADED && kind != MESH_NO_MESH && kind != MESH_XS_OBJECT;
}

bool SkipWord(CTextReader& reader) {
  char word[kSkippedWordRoom];
  return reader.ReadWord(word, sizeof word);
}

// "%*s %d": a keyword and a count that may not be negative.
bool ReadCount(CTextReader& reader, int32_t& count) {
  count = 0;
  return SkipWord(reader) && reader.ReadIntWord(count) && count >= 0;
}

void AppendFloats(std::string& text, const float* values, int n) {
  for (int i = 0; i < n; ++i) {
    text += '\t';
    AppendGeneral(text, values[i], 6);
  }
}

// The blanks and line breaks before a line that is read whole.
void SkipBlankLines(CTextReader& reader) {
  for (int c = reader.PeekChar(); c == ' ' || c == '\t' || c == '\r' || c == '\n';
       c = reader.PeekChar())
    reader.SkipChar();
}

void SkipBlanks(CTextReader& reader) {
  for (int c = reader.PeekChar(); c == ' ' || c == '\t'; c = reader.PeekChar()) reader.SkipChar();
}

// One vertex line: vector index, uv, normal, then optionally light-map uv and position. A
// missing value is 0.
bool ReadVertexLine(CTextReader& reader, sMeshVertex& v) {
  SkipBlankLines(reader);
  std::string line;
  if (!reader.ReadRestOfLine(line, kVertexLineRoom)) return false;
  CTextReader fields(line);
  float values[12] = {};
  int32_t vectorIndex = 0;
  char word[kSkippedWordRoom];
  int present = 0;
  for (int i = 0; i < 12; ++i) {
    if (!fields.ReadWord(word, sizeof word)) break;
    present = i + 1;
    const char* end = word + std::strlen(word);
    if (i == 0) {
      ReadInt(word, end, vectorIndex);
    } else {
      ReadFloat(word, end, values[i]);
    }
  }
  v.vectorIndex = vectorIndex;
  v.uv[0] = values[1];
  v.uv[1] = values[2];
  for (int c = 0; c < 3; ++c) v.normal[c] = values[3 + c];
  v.lightmapUV[0] = values[6];
  v.lightmapUV[1] = values[7];
  for (int c = 0; c < 4; ++c) v.position[c] = values[8 + c];
  return present >= 7;  // whether a light-map coordinate was there
}

}  // namespace

void CMeshModel::WriteSubObjects(std::string& text) const {
  text += "Subobjects:\t";
  AppendInt(text, NodeCount());
  text += '\n';
  for (const sHierarchyNode& node : nodes) node.WriteText(text);
}

bool CMeshModel::ReadSubObjects(CTextReader& reader, int version) {
  int32_t count = 0;
  if (!ReadCount(reader, count)) return false;
  nodes.clear();
  // Grown node by node: a count larger than the text runs out of text, not of memory.
  for (int32_t i = 0; i < count; ++i) {
    sHierarchyNode node;
    if (!node.ReadText(reader, version)) return false;
    nodes.push_back(std::move(node));
  }
  return AssignHierarchyIndices(nodes.data(), count);
}

void CMeshModel::WriteText(std::string& text) const {
  text += "Version:\t";
  AppendInt(text, kTextVersion);
  text += '\n';
  if (const char* word = KindWord(kind)) {
    text += word;
    text += '\t';
    text += name;
    text += '\n';
  }
  if (HasNodeSection(kind)) WriteSubObjects(text);

  text += "\nTextures: ";
  AppendInt(text, materialCount);
  text += '\n';
  int32_t written = 0;
  for (const CMeshMaterial* m = materials; m && written < materialCount; m = m->next, ++written) {
    AppendInt(text, m->triangleEnd);
    text += '\t';
    AppendInt(text, m->textureType);
    text += '\t';
    text += m->name;
    text += '\n';
  }

  text += "\nVectors: ";
  AppendInt(text, int32_t(restVectors.size()));
  text += '\n';
  for (const Vector& v : restVectors) {
    AppendGeneral(text, v.x, 6);
    AppendFloats(text, &v.y, 2);
    text += '\n';
  }

  text += "\nVertices: ";
  AppendInt(text, VertexCount());
  text += '\n';
  for (const sMeshVertex& v : vertices) {
    AppendInt(text, v.vectorIndex);
    AppendFloats(text, v.uv, 2);
    AppendFloats(text, v.normal, 3);
    if (hasLightmapUVs) {
      AppendFloats(text, v.lightmapUV, 2);
      AppendFloats(text, v.position, 4);
    }
    text += '\n';
  }

  const size_t pairs = wireIndices.size() / 2;
  text += "\nEdges: ";
  AppendInt(text, int32_t(pairs * 2));
  text += '\n';
  for (size_t i = 0; i < pairs; ++i) {
    AppendUInt(text, uint32_t(wireIndices[2 * i]));
    text += '\t';
    AppendUInt(text, uint32_t(wireIndices[2 * i + 1]));
    text += '\t';
  }

  text += "\n\nTriangles: ";
  AppendInt(text, TriangleCount());
  text += '\n';
  for (int32_t t = 0; t < TriangleCount(); ++t) {
    for (int c = 0; c < 3; ++c) {
      AppendInt(text, triangles[size_t(3 * t + c)]);
      text += c < 2 ? '\t' : '\n';
    }
  }
}

bool CMeshModel::ReadText(CTextReader& reader) {
  Clear();
  hasLightmapUVs = false;
  name.clear();
  const char* fault = ReadTextBody(reader);
  if (!fault) fault = FindMeshModelFault(*this, true);
  if (!fault) {
    cacheFault = "";
    if (kind == MESH_OBJECT_LIST || kind == MESH_OPTIMISED_LIST) {
      groupedTriangles = triangles;
    } else {
      GroupTrianglesBySubObject();
    }
    ResolveNamedNodes();
    return true;
  }
  Clear();
  hasLightmapUVs = false;
  name.clear();
  cacheFault = fault;
  return false;
}

const char* CMeshModel::ReadTextBody(CTextReader& reader) {
  char word[kWordRoom];
  int32_t version = 1;
  if (!reader.ReadWord(word, sizeof word)) return "no kind line";
  if (std::strcmp(word, "Version:") == 0) {
    if (!reader.ReadIntWord(version)) return "no version number";
    if (!reader.ReadWord(word, sizeof word)) return "no kind line";
  }
  // The name is the first word of the rest of the kind line, so that a model written without a
  // name reads back without one instead of taking the next section's keyword for it.
  std::string line;
  reader.ReadRestOfLine(line, 4 * kWordRoom);
  {
    CTextReader nameReader(line);
    char nameWord[kWordRoom];
    name = nameReader.ReadWord(nameWord, sizeof nameWord) ? nameWord : "";
  }
  kind = KindOfWord(word);
  if (HasNodeSection(kind) && !ReadSubObjects(reader, version)) return "broken sub-objects";

  int32_t count = 0;
  if (!ReadCount(reader, count)) return "no texture count";
  for (int32_t i = 0; i < count; ++i) {
    int32_t triangleEnd = 0, fullbright = 0, twoSided = 0, textureType = 0;
    if (!reader.ReadIntWord(triangleEnd)) return "a broken material line";
    if (version == 5 && !(reader.ReadIntWord(fullbright) && reader.ReadIntWord(twoSided)))
      return "a broken material line";
    if (version > 6 && !reader.ReadIntWord(textureType)) return "a broken material line";
    SkipBlanks(reader);
    std::string materialName;
    bool cut = false;
    reader.ReadRestOfLine(materialName, kMaterialLineRoom, &cut);
    // A line the room could not hold gives up its last kept character, as the line break of a
    // shorter one.
    if (cut) materialName.pop_back();
    // A name ends at a zero byte, and a carriage return left at its end (the line's break was
    // cut off) is no part of it: the name must write and read back the same.
    materialName.resize(std::strlen(materialName.c_str()));
    while (!materialName.empty() && materialName.back() == '\r') materialName.pop_back();
    CMeshMaterial* material = new CMeshMaterial(materialName.c_str());
    AppendMaterial(material);
    material->triangleEnd = version < 2 ? triangleEnd / 3 : triangleEnd;
    if (version == 5) {
      material->fullbright = fullbright == 1;
      material->twoSided = twoSided == 1;
    }
    material->textureType = textureType == 1 ? 1 : 0;
    RegisterModelTexture(*material, material->textureType == 1 ? TEXTURE_CHARACTER : TEXTURE_OBJECT);
  }

  if (!ReadCount(reader, count)) return "no vector count";
  for (int32_t i = 0; i < count; ++i) {
    Vector v(0, 0, 0, 1);
    if (!reader.ReadFloatWord(v.x) || !reader.ReadFloatWord(v.y) || !reader.ReadFloatWord(v.z))
      return "fewer vectors than counted";
    restVectors.push_back(v);
  }
  vectors = restVectors;

  if (!ReadCount(reader, count)) return "no vertex count";
  for (int32_t i = 0; i < count; ++i) {
    sMeshVertex v;
    if (reader.AtEnd()) return "fewer vertices than counted";
    if (ReadVertexLine(reader, v)) hasLightmapUVs = true;
    vertices.push_back(v);
  }

  if (!ReadCount(reader, count)) return "no edge count";
  for (int32_t i = 0; i + 1 < count; i += 2) {
    int32_t pair[2] = {0, 0};
    if (!reader.ReadIntWord(pair[0]) || !reader.ReadIntWord(pair[1]))
      return "fewer edges than counted";
    wireIndices.push_back(pair[0]);
    wireIndices.push_back(pair[1]);
  }

  if (!ReadCount(reader, count)) return "no triangle count";
  for (int32_t i = 0; i < count; ++i) {
    for (int c = 0; c < 3; ++c) {
      int32_t index = 0;
      if (!reader.ReadIntWord(index)) return "fewer triangles than counted";
      triangles.push_back(index);
    }
  }
  return nullptr;
}
