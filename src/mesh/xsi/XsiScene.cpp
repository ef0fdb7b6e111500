#include "mesh/xsi/XsiScene.h"

#include <ctime>

#include "core/Console.h"
#include "core/FileSystem.h"
#include "core/TextReader.h"
#include "mesh/animation/AnimationSet.h"
#include "mesh/xsi/XsiMesh.h"
#include "mesh/xsi/XsiTokens.h"

namespace {

bool gAnimationLoadFlag = false;
int32_t gXsiFileVersion = 0;

}  // namespace

bool CXsiLibraryMaterial::Read(CTextReader& reader) {
  XsiReadToken(reader, name);
  XsiExpectToken(reader, "{");
  bool complete = true;
  for (float& v : diffuse) complete = complete && XsiReadFloat(reader, v);
  complete = complete && XsiReadFloat(reader, power);
  for (int i = 0; i < 3; ++i) complete = complete && XsiReadFloat(reader, specular[i]);
  for (int i = 0; i < 3; ++i) complete = complete && XsiReadFloat(reader, emissive[i]);
  complete = complete && XsiReadInt(reader, shadingModel);
  for (int i = 0; i < 3; ++i) complete = complete && XsiReadFloat(reader, ambient[i]);
  std::string token;
  XsiReadToken(reader, token);
  // Any other token ends the material there: it was its closing brace.
  if (token == "SI_Texture2D") {
    XsiSkipToToken(reader, "{");
    XsiReadQuotedString(reader, textureFileName);
    XsiSkipToToken(reader, "}");
    XsiSkipToToken(reader, "}");
  }
  return complete;
}

CXsiScene::CXsiScene() { root.MakeRoot(); }

bool CXsiScene::Load(const char* path) {
  CDataFile file;
  if (!path || !gFileSystem.Open(file, nullptr, path, DATA_QUIET)) return false;
  CConsole::print("Loading XSI: %s", path);
  bool read = false;
  {
    CTextReader reader(file.GetStream());
    read = GetAnimationLoadFlag() ? ReadAnimationScene(reader) : ReadScene(reader);
  }
  file.Close();
  return read;
}

bool CXsiScene::ReadHeader(CTextReader& reader) {
  XsiExpectToken(reader, "xsi");
  int fileVersion = 0;
  if (XsiReadInt(reader, fileVersion)) version = fileVersion;
  gXsiFileVersion = version;
  if (!XsiSkipToToken(reader, "SI_Scene")) return false;
  XsiReadToken(reader, name);
  XsiExpectToken(reader, "{");
  std::string timing;
  XsiReadQuotedString(reader, timing);
  timingInFrames = timing == "FRAMES";
  XsiReadFloat(reader, start);
  XsiReadFloat(reader, end);
  XsiReadFloat(reader, frameRate);
  XsiExpectToken(reader, "}");
  return true;
}

bool CXsiScene::SkipTemplatesTo(CTextReader& reader, const char* keyword) {
  std::string token;
  while (!reader.AtEnd()) {
    token.clear();
    if (!XsiReadToken(reader, token)) continue;  // an empty token still took its byte
    if (token == keyword) return true;
    XsiSkipBlock(reader);
  }
  return false;
}

void CXsiScene::ReadLibrary(CTextReader& reader) {
  std::string libraryName;
  XsiReadToken(reader, libraryName);
  XsiSkipToToken(reader, "{");
  int count = 0;
  XsiReadInt(reader, count);
  // Each material is a template of its own, so the text bounds their number.
  for (int i = 0; i < count; ++i) {
    if (!XsiSkipToToken(reader, "SI_Material")) break;
    libraryMaterials.emplace_back();
    libraryMaterials.back().Read(reader);
  }
  XsiExpectToken(reader, "}");
}

std::string CXsiScene::ReadModels(CTextReader& reader) {
  std::string token = "SI_Model";
  while (token == "SI_Model") {
    root.ReadChildModel(reader, *this);
    token.clear();
    if (!XsiReadToken(reader, token)) break;
  }
  return token;
}

void CXsiScene::ScaleFrameTimes() {
  if (!timingInFrames) return;
  if (!(frameRate > 0)) {
    CConsole::print(2, "xsi reader: scene %s: frame rate %g; its key times stay in frames",
                    name.c_str(), double(frameRate));
    return;
  }
  root.ScaleTimes(1.0f / frameRate);
}

void CXsiScene::ReadEnvelopes(CTextReader& reader) {
  XsiSkipToToken(reader, "{");
  int count = 0;
  XsiReadInt(reader, count);
  for (int i = 0; i < count; ++i) {
    if (!XsiExpectToken(reader, "SI_Envelope")) break;
    XsiSkipToToken(reader, "{");
    std::string envelopedName, boneName;
    XsiReadQuotedString(reader, envelopedName);
    XsiReadQuotedString(reader, boneName);
    CXsiNode* enveloped = root.Find(envelopedName.c_str());
    CXsiNode* bone = root.Find(boneName.c_str());
    if (enveloped && bone && enveloped->mesh) {
      bone->ReadEnvelope(reader, *enveloped);
      XsiExpectToken(reader, "}");
    } else {
      XsiSkipToToken(reader, "}");
    }
  }
  XsiExpectToken(reader, "}");
}

bool CXsiScene::ReadScene(CTextReader& reader) {
  if (!ReadHeader(reader)) return true;
  if (!SkipTemplatesTo(reader, "SI_MaterialLibrary")) return true;
  ReadLibrary(reader);
  root.MakeRoot();
  if (!SkipTemplatesTo(reader, "SI_Model")) return true;
  const std::string ending = ReadModels(reader);
  ScaleFrameTimes();
  root.PrepareMeshes(*this);
  if (ending == "SI_EnvelopeList") ReadEnvelopes(reader);
  InsertBodyGroups();
  ApplyBodyNodeRules();
  root.BuildRigidEnvelopes();
  return true;
}

bool CXsiScene::ReadAnimationScene(CTextReader& reader) {
  if (!ReadHeader(reader)) return true;
  if (!SkipTemplatesTo(reader, "SI_Model")) return true;
  root.MakeRoot();
  ReadModels(reader);
  InsertBodyGroups();
  ApplyBodyNodeRules();
  ScaleFrameTimes();
  return true;
}

std::unique_ptr<CAnimationSet> CXsiScene::BuildAnimationSet() const {
  auto set = std::make_unique<CAnimationSet>();
  set->state = CAnimationSet::STATE_BINARY;
  set->tracks.reserve(size_t(root.CountTracks()));
  set->length = timingInFrames && frameRate > 0 ? end / frameRate : end;
  root.BuildTracks(*set);
  set->SetName(name.c_str());
  return set;
}

CXsiMesh* CXsiScene::FindMesh(const char* meshName) {
  if (!meshName) return nullptr;
  // Pre-order: a node's own mesh, then its subtree, then its following siblings.
  struct Walk {
    static CXsiMesh* Find(CXsiNode* node, const char* text) {
      for (; node; node = node->nextSibling) {
        if (node->mesh && node->mesh->name == text) return node->mesh.get();
        if (CXsiMesh* found = Find(node->firstChild, text)) return found;
      }
      return nullptr;
    }
  };
  return Walk::Find(&root, meshName);
}

const CXsiLibraryMaterial* CXsiScene::FindLibraryMaterial(const std::string& materialName) const {
  for (const CXsiLibraryMaterial& material : libraryMaterials) {
    if (CompareModelNames(material.name.c_str(), materialName.c_str(), true)) return &material;
  }
  return nullptr;
}

void CXsiScene::InsertBodyGroups() {
  const struct {
    const char* group;
    const char* below;
  } groups[] = {{"Body", "body_up"}, {"Legs", "body_down"}};
  for (const auto& g : groups) {
    CXsiNode* node = new CXsiNode;
    node->SetName(g.group);
    if (!root.InsertParentAbove(node, g.below)) delete node;
  }
}

void CXsiScene::ApplyBodyNodeRules() {
  // A node that cannot be collapsed stops the rules as a missing one does: the old node must
  // not take over a name that is still in use.
  CXsiNode* father = root.Find("MDL-ojciec");
  if (!father || !root.Find("MDL-being") || !father->Collapse()) return;
  CXsiNode* bodyUp = root.Find("MDL-body_up");
  CXsiNode* oldUp = root.Find("MDL-old_body_down3");
  if (!bodyUp || !oldUp || !bodyUp->Collapse()) return;
  oldUp->SetName("MDL-body_up");
  CXsiNode* bodyDown = root.Find("MDL-body_down");
  CXsiNode* oldDown = root.Find("MDL-old_body_down1");
  if (!bodyDown || !oldDown || !bodyDown->Collapse()) return;
  oldDown->SetName("MDL-body_down");
}

void CXsiScene::ScanMeshNames(const char* path) {
  const std::clock_t started = std::clock();
  CDataFile file;
  if (path && gFileSystem.Open(file, nullptr, path, DATA_QUIET)) {
    CTextReader reader(file.GetStream());
    std::string meshName;
    while (XsiSkipToToken(reader, "SI_Mesh")) {
      meshName.clear();
      XsiReadToken(reader, meshName);
      CConsole::print(2, "[%s]", meshName.c_str());
    }
  }
  const double ticks = double(std::clock() - started) * 1000.0 / CLOCKS_PER_SEC;
  CConsole::print(1, "scan took %f s", ticks * 0.001);
}

void SetAnimationLoadFlag(bool flag) { gAnimationLoadFlag = flag; }
bool GetAnimationLoadFlag() { return gAnimationLoadFlag; }
int32_t GetXsiFileVersion() { return gXsiFileVersion; }

bool LoadXsiAnimationSet(const char* path, std::unique_ptr<CAnimationSet>& set) {
  CXsiScene scene;
  if (!scene.Load(path)) return false;
  set = scene.BuildAnimationSet();
  return true;
}
