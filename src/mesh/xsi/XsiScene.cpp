/*
 * Reads dotXSI text into a tree of nodes and can turn that tree into an animation set. Load picks
 * one of two paths by a global flag: the full read builds meshes and skin weights, while the
 * animation read passes over material libraries and envelopes. Both take the header, then the
 * top-level templates in file order, and only afterwards resolve what refers to nodes by name,
 * since a name may be used before its model appears. The steps after reading depend on their
 * order, because the body rules delete and rename nodes.
 */
#include "mesh/xsi/XsiScene.h"

#include <ctime>

#include "core/Console.h"
#include "core/FileSystem.h"
#include "core/TextReader.h"
#include "mesh/animation/AnimationSet.h"
#include "mesh/xsi/XsiMesh.h"
#include "mesh/xsi/XsiTokens.h"

namespace {

// Both values are shared by all scenes: the flag holds until it is set again, and the version is
// that of the header read last.
bool gAnimationLoadFlag = false;
int32_t gXsiFileVersion = 0;

}  // namespace

bool CXsiLibraryMaterial::Read(CTextReader& reader) {
  XsiReadTemplateStart(reader, name);
  bool complete = true;
  // The first number that fails stops the further number reads, but the block is still read to its
  // end so that the reader stands after the template. ReadLibrary keeps the material whatever the
  // result.
  for (float& v : diffuse) complete = complete && XsiReadFloat(reader, v);
  complete = complete && XsiReadFloat(reader, power);
  for (int i = 0; i < 3; ++i) complete = complete && XsiReadFloat(reader, specular[i]);
  for (int i = 0; i < 3; ++i) complete = complete && XsiReadFloat(reader, emissive[i]);
  complete = complete && XsiReadInt(reader, shadingModel);
  for (int i = 0; i < 3; ++i) complete = complete && XsiReadFloat(reader, ambient[i]);
  const bool ended = XsiReadBlockEntries(reader, [&](const std::string& token) {
    if (token != "SI_Texture2D") return;
    std::string textureName;
    XsiReadTemplateStart(reader, textureName);
    XsiReadQuotedString(reader, textureFileName);
    XsiSkipToBlockEnd(reader);  // the rest of the texture template is passed over
  });
  return ended && complete;
}

CXsiScene::CXsiScene() { root.MakeRoot(); }

bool CXsiScene::Load(const char* path, bool requireGeometry) {
  CDataFile file;
  if (!path || !gFileSystem.Open(file, nullptr, path, DATA_QUIET)) return false;
  CConsole::print("Loading XSI: %s", path);
  bool read = false;
  {
    // The reader has its own scope so that it is gone before the file whose stream it uses is
    // closed.
    CTextReader reader(file.GetStream());
    read = GetAnimationLoadFlag() ? ReadAnimationScene(reader)
                                  : ReadScene(reader, requireGeometry);
  }
  file.Close();
  return read;
}

bool CXsiScene::ReadHeader(CTextReader& reader) {
  XsiExpectToken(reader, "xsi");
  int fileVersion = 0;
  // Without a readable number the scene keeps the version it had, and that value is still
  // published to the global.
  if (XsiReadInt(reader, fileVersion)) version = fileVersion;
  gXsiFileVersion = version;
  if (!XsiSkipToToken(reader, "SI_Scene")) return false;
  XsiReadTemplateStart(reader, name);
  std::string timing;
  XsiReadQuotedString(reader, timing);
  // The match is exact; with any other text the key times and the length are used as written.
  timingInFrames = timing == "FRAMES";
  XsiReadFloat(reader, start);
  XsiReadFloat(reader, end);
  XsiReadFloat(reader, frameRate);
  XsiSkipToBlockEnd(reader);
  return true;
}

void CXsiScene::ReadLibrary(CTextReader& reader) {
  std::string libraryName;
  int count = 0;
  XsiReadListTemplate(reader, libraryName, count, [&](const std::string& token) {
    if (token == "SI_Material") {
      libraryMaterials.emplace_back();
      libraryMaterials.back().Read(reader);
    } else if (token == "XSI_Material") {
      // A shader material finds its texture through its shaders and the image library, which
      // this reader does not follow: it is known by name and draws untextured.
      libraryMaterials.emplace_back();
      XsiReadTemplateStart(reader, libraryMaterials.back().name);
      XsiSkipToBlockEnd(reader);
      CConsole::print(1, "xsi reader: material %s is a shader material; its texture is not "
                      "read and its triangles draw untextured",
                      libraryMaterials.back().name.c_str());
    }
  });
}

void CXsiScene::ReadEnvelopeList(CTextReader& reader) {
  std::string listName;
  int count = 0;
  XsiReadListTemplate(reader, listName, count, [&](const std::string& token) {
    if (token != "SI_Envelope") return;
    sXsiEnvelope envelope;
    std::string envelopeName;
    XsiReadTemplateStart(reader, envelopeName);
    XsiReadQuotedString(reader, envelope.enveloped);
    XsiReadQuotedString(reader, envelope.bone);
    int weights = 0;
    XsiReadInt(reader, weights);
    // The written count is kept beside the entries and may exceed them: a count of 5 over three
    // pairs gives count 5 and three entries.
    envelope.count = weights;
    // Every entry takes text, so the text, not the count, bounds the loop.
    for (int i = 0; i < weights; ++i) {
      int index = 0;
      float percent = 0;
      if (!XsiReadInt(reader, index) || !XsiReadFloat(reader, percent)) break;
      envelope.entries.emplace_back(index, percent);
    }
    XsiSkipToBlockEnd(reader);
    // Only names are stored here, because the models may follow this list in the text;
    // ApplyEnvelopes looks them up later.
    envelopes.push_back(std::move(envelope));
  });
}

bool CXsiScene::ReadTopLevel(CTextReader& reader, bool animationOnly) {
  root.MakeRoot();
  bool anyModel = false;
  std::string token;
  // Templates come in any order; those this reader does not know are passed over whole.
  while (!reader.AtEnd()) {
    token.clear();
    if (!XsiReadToken(reader, token)) continue;  // an empty token still took its byte
    if (token == "SI_Model") {
      // Set even when ReadChildModel drops the model, so the result tells that the text had a
      // model, not that the tree gained one.
      anyModel = true;
      root.ReadChildModel(reader, *this);
    } else if (token == "SI_MaterialLibrary" && !animationOnly) {
      ReadLibrary(reader);
    } else if (token == "SI_EnvelopeList" && !animationOnly) {
      ReadEnvelopeList(reader);
    } else if (token == "SI_Light") {
      root.ReadLight(reader);
    } else if (token == "XSI_Action") {
      XsiReadAction(reader, root.actions);
    } else if (token != "}") {
      // In an animation read the material library and the envelope list end up here as well. A
      // stray closing brace does not, having no block of its own to pass over.
      XsiSkipBlock(reader);
    }
  }
  return anyModel;
}

namespace {

// Every node of the tree below and after node, in pre-order.
void CollectNodes(CXsiNode* node, std::vector<CXsiNode*>& out) {
  for (; node; node = node->nextSibling) {
    out.push_back(node);
    CollectNodes(node->firstChild, out);
  }
}

// The node a curve animates: the one of exactly its model's name, else the first whose name
// matches it as a model name ("RShoulder" is "MDL-RShoulder").
CXsiNode* FindAnimated(const std::vector<CXsiNode*>& nodes, const std::string& model) {
  // The exact pass covers the whole tree first, so a loose match early in the tree cannot win over
  // an exact name further on.
  for (CXsiNode* node : nodes) {
    if (node->name == model) return node;
  }
  for (CXsiNode* node : nodes) {
    // The root is left out of the loose match, as its name is given by the reader and not by the
    // file.
    if (node->parent && CompareModelNames(node->name.c_str(), model.c_str(), true)) return node;
  }
  return nullptr;
}

}  // namespace

void CXsiScene::HandOutActions() {
  std::vector<CXsiNode*> nodes;
  CollectNodes(&root, nodes);
  std::vector<CXsiNode*> animated;
  // Runs parallel to nodes. Curves from all actions are gathered before any merging, so axis
  // curves of one node that come from different actions still meet in a single merge.
  std::vector<CXsiFCurveSet> received(nodes.size());
  for (CXsiNode* holder : nodes) {
    for (sXsiAction& action : holder->actions) {
      int taken = 0, otherParameter = 0, noModel = 0;
      std::string firstOther, firstMissing;
      for (CXsiFCurve& curve : action.curves) {
        // The range test leans on the order of the enumerators: a kind added between these two
        // bounds would be accepted unless it is excluded here.
        if (curve.kind < CXsiFCurve::KIND_ROTATION_X || curve.kind > CXsiFCurve::KIND_SCALING_Z ||
            curve.kind == CXsiFCurve::KIND_TRANSLATION_XYZ ||
            curve.kind == CXsiFCurve::KIND_SCALING_XYZ) {
          if (otherParameter++ == 0) firstOther = curve.name;
          continue;
        }
        // A curve that names no model animates the model holding the action.
        CXsiNode* node = curve.modelName.empty() ? holder : FindAnimated(nodes, curve.modelName);
        if (!node) {
          if (noModel++ == 0) firstMissing = curve.modelName;
          continue;
        }
        // The search needs no end test, since the holder and the result of FindAnimated both come
        // from nodes.
        size_t at = 0;
        while (nodes[at] != node) ++at;
        received[at].curves.push_back(std::move(curve));
        ++taken;
      }
      if (otherParameter > 0) {
        // Level 1 is used when the action gave no curve at all, level 2 when only part of it was
        // dropped.
        CConsole::print(taken > 0 ? 2 : 1, "xsi reader: action %s: %d curves animate what this "
                        "reader does not take (the first is %s); they are dropped",
                        action.name.c_str(), otherParameter, firstOther.c_str());
      }
      if (noModel > 0) {
        CConsole::print(taken > 0 ? 2 : 1, "xsi reader: action %s: %d curves animate models "
                        "the scene lacks (the first is %s); they are dropped",
                        action.name.c_str(), noModel, firstMissing.c_str());
      }
    }
    holder->actions.clear();
  }
  // An action gives one curve per axis: each node's become its XYZ curves, an axis without a
  // curve keeping the node's own value.
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (received[i].curves.empty()) continue;
    received[i].MergeAxisCurves(*nodes[i]);
    // Appended behind the curves the node already had, so EvaluateLocalMatrix lets an action's
    // curve override an earlier one of the same kind.
    for (CXsiFCurve& curve : received[i].curves)
      nodes[i]->curves.curves.push_back(std::move(curve));
  }
}

// Runs after HandOutActions, because only curves already on nodes are reached. At 30 frames per
// second a key at frame 60 moves to 2 seconds. The flag stays set, so a second call would divide
// again.
void CXsiScene::ScaleFrameTimes() {
  if (!timingInFrames) return;
  // Written as a negation so that a rate that is not a number is turned away along with zero and
  // negative ones.
  if (!(frameRate > 0)) {
    CConsole::print(2, "xsi reader: scene %s: frame rate %g; its key times stay in frames",
                    name.c_str(), double(frameRate));
    return;
  }
  root.ScaleTimes(1.0f / frameRate);
}

void CXsiScene::ApplyEnvelopes() {
  for (const sXsiEnvelope& envelope : envelopes) {
    CXsiNode* enveloped = root.Find(envelope.enveloped.c_str());
    CXsiNode* bone = root.Find(envelope.bone.c_str());
    // The weights go to the bone, computed from the other node's mesh. An envelope whose names do
    // not resolve, or whose model has no mesh, is dropped without a message.
    if (enveloped && bone && enveloped->mesh) bone->ApplyEnvelope(envelope, *enveloped);
  }
  envelopes.clear();
}

bool CXsiScene::ReadScene(CTextReader& reader, bool requireGeometry) {
  if (!ReadHeader(reader)) {
    // A caller that needs no geometry gets success and an empty tree here.
    if (!requireGeometry) return true;
    CConsole::print(1, "xsi reader: the text has no SI_Scene; it is refused");
    return false;
  }
  const bool anyModel = ReadTopLevel(reader, false);
  HandOutActions();
  ScaleFrameTimes();
  // Envelopes need built meshes, so this comes first. They are applied before the body rules,
  // after which a name such as MDL-body_up can belong to another node. Rigid weights come last,
  // once it is settled which meshes are enveloped.
  root.PrepareMeshes(*this);
  ApplyEnvelopes();
  InsertBodyGroups();
  ApplyBodyNodeRules();
  root.BuildRigidEnvelopes();
  // A scene that gives nothing to draw is refused rather than taken as an empty model.
  if (!requireGeometry) return true;
  if (!anyModel) {
    CConsole::print(1, "xsi reader: scene %s holds no model; it is refused", name.c_str());
    return false;
  }
  if (root.CountTriangles() == 0) {
    // The root is counted among the nodes but is no model, hence the subtraction.
    CConsole::print(1, "xsi reader: scene %s: its %d models hold no triangles; it is refused",
                    name.c_str(), root.CountNodes() - 1);
    return false;
  }
  return true;
}

bool CXsiScene::ReadAnimationScene(CTextReader& reader) {
  // Text without an SI_Scene still succeeds; BuildAnimationSet then yields a set whose one track
  // is the root's.
  if (!ReadHeader(reader)) return true;
  ReadTopLevel(reader, true);
  HandOutActions();
  InsertBodyGroups();
  ApplyBodyNodeRules();
  ScaleFrameTimes();
  return true;
}

std::unique_ptr<CAnimationSet> CXsiScene::BuildAnimationSet() const {
  auto set = std::make_unique<CAnimationSet>();
  set->state = CAnimationSet::STATE_BINARY;
  // The count includes shape tracks, which go to a list of their own, so this may reserve more
  // than is filled.
  set->tracks.reserve(size_t(root.CountTracks()));
  // Uses the same condition as ScaleFrameTimes so that length and key times stay in one unit: an
  // end of 90 at 30 frames per second gives 3.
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
        // A node without children passes null, which the loop takes as an empty list. The mesh
        // returned stays owned by its node.
        if (CXsiMesh* found = Find(node->firstChild, text)) return found;
      }
      return nullptr;
    }
  };
  return Walk::Find(&root, meshName);
}

const CXsiLibraryMaterial* CXsiScene::FindLibraryMaterial(const std::string& materialName) const {
  for (const CXsiLibraryMaterial& material : libraryMaterials) {
    // Names are compared loosely, so when several materials match, the order of the library
    // decides.
    if (CompareModelNames(material.name.c_str(), materialName.c_str(), true)) return &material;
  }
  return nullptr;
}

// Has to run before ApplyBodyNodeRules: the groups go above the original body nodes, whose
// children then move up into the groups when those nodes collapse.
void CXsiScene::InsertBodyGroups() {
  const struct {
    const char* group;
    const char* below;
  } groups[] = {{"Body", "body_up"}, {"Legs", "body_down"}};
  for (const auto& g : groups) {
    CXsiNode* node = new CXsiNode;
    node->SetName(g.group);
    // The tree owns the node only on success; otherwise it has no links and deleting it frees
    // nothing else.
    if (!root.InsertParentAbove(node, g.below)) delete node;
  }
}

void CXsiScene::ApplyBodyNodeRules() {
  // A node that cannot be collapsed stops the rules as a missing one does: the old node must
  // not take over a name that is still in use.
  CXsiNode* father = root.Find("MDL-ojciec");
  // Collapse stands last in each condition, so a step changes nothing until its other names are
  // found. MDL-being only has to exist. Steps already done stay done when a later one stops.
  if (!father || !root.Find("MDL-being") || !father->Collapse()) return;
  // Looked up only after the collapse before it, since Collapse deletes nodes and changes the
  // tree.
  CXsiNode* bodyUp = root.Find("MDL-body_up");
  CXsiNode* oldUp = root.Find("MDL-old_body_down3");
  if (!bodyUp || !oldUp || !bodyUp->Collapse()) return;
  // The old node takes the name after the first holder is deleted, so a search by that name finds
  // this one.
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
    // Prints the token after each SI_Mesh without building a scene. A file that does not open
    // still gets the timing line.
    while (XsiSkipToToken(reader, "SI_Mesh")) {
      meshName.clear();
      XsiReadToken(reader, meshName);
      CConsole::print(2, "[%s]", meshName.c_str());
    }
  }
  // Holds milliseconds despite the name; the print turns them into seconds, 1500 becoming 1.5.
  const double ticks = double(std::clock() - started) * 1000.0 / CLOCKS_PER_SEC;
  CConsole::print(1, "scan took %f s", ticks * 0.001);
}

void SetAnimationLoadFlag(bool flag) { gAnimationLoadFlag = flag; }
bool GetAnimationLoadFlag() { return gAnimationLoadFlag; }
int32_t GetXsiFileVersion() { return gXsiFileVersion; }

// Does not touch the load flag, so with the flag off the full read runs, meshes included. Geometry
// is not required, which lets files with only animation through. On failure the caller's set is
// left as it was.
bool LoadXsiAnimationSet(const char* path, std::unique_ptr<CAnimationSet>& set) {
  CXsiScene scene;
  if (!scene.Load(path, false)) return false;
  set = scene.BuildAnimationSet();
  return true;
}
