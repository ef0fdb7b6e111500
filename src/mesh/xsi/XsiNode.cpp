/*
 * Reads SI_Model templates into a tree of nodes and supplies the matrix functions their transforms
 * need. Vectors are rows throughout, so a node's global matrix is its local one times its parent's
 * global one. ReadModel calls itself for nested models; a child gets its parent pointer before its
 * body is read, because the depth limit and the base pose need it, and is linked among its
 * siblings afterwards, when its name is known. A node owns its children, its later siblings and
 * its lights, so a node must be unlinked before it is deleted alone.
 */
#include "mesh/xsi/XsiNode.h"

#include <cmath>
#include <cstring>

#include "core/Console.h"
#include "core/TextReader.h"
#include "mesh/TransformFunctions.h"
#include "mesh/xsi/XsiMesh.h"
#include "mesh/xsi/XsiScene.h"
#include "mesh/xsi/XsiTokens.h"

namespace {

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The 3 by 3 minor of m without row r and column c.
float Minor(const float m[16], int r, int c) {
  // Leaving out one row and one column of sixteen entries leaves exactly nine, gathered row by
  // row.
  float v[9];
  int k = 0;
  for (int i = 0; i < 4; ++i) {
    if (i == r) continue;
    for (int j = 0; j < 4; ++j) {
      if (j != c) v[k++] = m[i * 4 + j];
    }
  }
  return Det3(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
}

float Cofactor(const float m[16], int r, int c) {
  return ((r + c) % 2 == 0 ? 1.0f : -1.0f) * Minor(m, r, c);
}

// Expanded along the fourth column, a term only where its entry is not zero.
float Determinant4(const float m[16]) {
  float det = 0;
  for (int r = 0; r < 4; ++r) {
    // The usual fourth column 0, 0, 0, 1 leaves a single 3 by 3 determinant to work out.
    if (m[r * 4 + 3] != 0) det += m[r * 4 + 3] * Cofactor(m, r, 3);
  }
  return det;
}

// An angle of exactly 0 takes its cosine and sine without the functions.
void CosSin(float degrees, float& c, float& s) {
  if (degrees == 0) {
    c = 1;
    s = 0;
    return;
  }
  const float radians = degrees * kXsiDegreesToRadians;
  c = std::cos(radians);
  s = std::sin(radians);
}

// Rounding can push a sine slightly beyond 1, where asin would return NaN.
float Clamp1(float v) { return v < -1 ? -1 : (v > 1 ? 1 : v); }

// A ratio whose divisor is zero is 0, as a zero scaling has no direction to give.
float Ratio(float a, float b) { return b == 0 ? 0.0f : Clamp1(a / b); }

float Degrees(float radians) { return radians * kXsiRadiansToDegrees; }

void DeleteChain(CXsiNode* node) {
  while (node) {
    CXsiNode* next = node->nextSibling;
    // The link is cut before the delete because the destructor also frees nextSibling; otherwise
    // it would free the rest of the chain that this loop still walks.
    node->nextSibling = nullptr;
    delete node;
    node = next;
  }
}

// The first node below parent, depth first, whose name matches.
CXsiNode* FindMatchingBelow(CXsiNode* parent, const char* text) {
  // The parent itself is not tested, so a node found here has a parent, which InsertParentAbove
  // relies on.
  for (CXsiNode* child = parent->firstChild; child; child = child->nextSibling) {
    if (CompareModelNames(text, child->name.c_str(), true)) return child;
    if (CXsiNode* found = FindMatchingBelow(child, text)) return found;
  }
  return nullptr;
}

}  // namespace

// The sum is built in a separate array, so out may be a or b; ComputeBasePoseMatrices multiplies
// mBasePose in place.
void XsiMultiplyMatrices(float out[16], const float a[16], const float b[16]) {
  float result[16];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[i * 4 + k] * b[k * 4 + j];
      result[i * 4 + j] = sum;
    }
  }
  CopyMatrix(out, result);
}

void XsiTransformRow(float out[4], const float v[4], const float m[16]) {
  float result[4];
  for (int j = 0; j < 4; ++j)
    result[j] = v[0] * m[j] + v[1] * m[4 + j] + v[2] * m[8 + j] + v[3] * m[12 + j];
  for (int j = 0; j < 4; ++j) out[j] = result[j];
}

// Divides the transposed cofactors by the determinant, which is expanded along the first row. A
// determinant nearer to 0 than 1e-12 is replaced by 1, which avoids a division by zero; the result
// is then the transposed cofactors alone, not an inverse.
void XsiInvertMatrix(float out[16], const float m[16]) {
  float det = 0;
  for (int c = 0; c < 4; ++c) det += m[c] * Cofactor(m, 0, c);
  if (std::fabs(det) < 1e-12f) det = 1;
  float result[16];
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) result[c * 4 + r] = Cofactor(m, r, c) / det;
  }
  CopyMatrix(out, result);
}

// Applies scaling first, then the turns about x, y and z in degrees, then the translation. With
// unit scaling and a z angle of 90 the first row is 0, 1, 0, so the x axis turns onto y. The
// fourth components of s, r and t are not used.
void XsiComposeTransform(float out[16], const float s[4], const float r[4], const float t[4]) {
  float cx, sx, cy, sy, cz, sz;
  CosSin(r[0], cx, sx);
  CosSin(r[1], cy, sy);
  CosSin(r[2], cz, sz);
  const float rows[16] = {
      s[0] * cy * cz, s[0] * cy * sz, s[0] * -sy, 0,
      s[1] * (sx * sy * cz - cx * sz), s[1] * (cx * cz + sx * sy * sz), s[1] * sx * cy, 0,
      s[2] * (cx * sy * cz + sx * sz), s[2] * (cx * sy * sz - sx * cz), s[2] * cx * cy, 0,
      t[0], t[1], t[2], 1};
  CopyMatrix(out, rows);
}

// Takes apart a matrix laid out as XsiComposeTransform builds it: row lengths give the scaling,
// and the angles come from single entries divided by it. Translation is left to the caller.
void XsiDecomposeTransform(const float m[16], float scaling[4], float rotation[4]) {
  for (int i = 0; i < 3; ++i) {
    const float* row = m + i * 4;
    scaling[i] = std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
  }
  scaling[3] = 1;
  // Row lengths lose the sign. A negative determinant shows mirroring but not its axis, so z
  // carries it.
  if (Determinant4(m) < 0) scaling[2] = -scaling[2];
  const float a = Ratio(m[2], scaling[0]);
  rotation[1] = Degrees(std::asin(-a));
  const float c = std::sqrt(1 - a * a);
  // Here c is the cosine of the y angle. Near 90 or -90 degrees it vanishes, and with it the
  // entries the other branch divides by c; z is therefore set to 0 and x is taken from the second
  // row.
  if (std::fabs(c) < 0.000001f) {
    rotation[2] = 0;
    rotation[0] = Degrees(std::asin(Ratio(m[4], scaling[1])));
    if (Ratio(m[5], scaling[1]) < 0) rotation[0] = 180 - rotation[0];
  } else {
    rotation[0] = Degrees(std::asin(Ratio(m[6], scaling[1] * c)));
    // asin covers only -90 to 90 degrees, so the sign of the cosine entry picks the half: a sine
    // of 0.5 gives 30, or 150 when the cosine is negative.
    if (Ratio(m[10], scaling[2] * c) < 0) rotation[0] = 180 - rotation[0];
    rotation[2] = Degrees(std::asin(Ratio(m[1], scaling[0] * c)));
    if (Ratio(m[0], scaling[0] * c) < 0) rotation[2] = 180 - rotation[2];
  }
  // With y at 0, adding 180 to all three angles describes the same rotation: 30, 0, 0 becomes 210,
  // 180, 180. The angles can thus differ from those in the file while the matrix agrees, so they
  // should not be mixed with angles from elsewhere.
  if (std::fabs(rotation[1]) < 0.0001f &&
      (std::fabs(rotation[0]) > 0.0001f || std::fabs(rotation[2]) > 0.0001f)) {
    for (int i = 0; i < 3; ++i) {
      rotation[i] += 180;
      if (rotation[i] >= 360) rotation[i] -= 360;
    }
  } else {
    for (int i = 0; i < 3; ++i) {
      if (rotation[i] < 0) rotation[i] += 360;
    }
  }
  rotation[3] = 1;
}

bool CXsiLight::Read(CTextReader& reader) {
  XsiReadTemplateStart(reader, name);
  bool complete = XsiReadInt(reader, type);
  // After the first missing value the remaining ones are not read and keep what they had. The
  // block is still skipped to its end.
  for (float& v : values) complete = complete && XsiReadFloat(reader, v);
  return XsiSkipToBlockEnd(reader) && complete;
}

bool CXsiCamera::Read(CTextReader& reader) {
  XsiReadTemplateStart(reader, name);
  bool complete = true;
  for (float& v : values) complete = complete && XsiReadFloat(reader, v);
  return XsiSkipToBlockEnd(reader) && complete;
}

bool XsiReadAction(CTextReader& reader, std::vector<sXsiAction>& actions) {
  actions.emplace_back();
  sXsiAction& action = actions.back();
  XsiReadTemplateStart(reader, action.name);
  // The curves may sit in blocks of their own inside the action: every depth is searched, up to
  // the action's closing brace.
  std::string token;
  // Depth starts at 1 for the action's own opening brace, already consumed by the template start.
  for (int depth = 1; depth > 0;) {
    token.clear();
    if (!XsiReadToken(reader, token)) {
      // A failed token read ends the action only at the end of the text; anywhere else the loop
      // goes on.
      if (XsiAtEnd(reader)) return false;
      continue;
    }
    if (token == "{") ++depth;
    if (token == "}") --depth;
    if (token == "SI_FCurve") {
      action.curves.emplace_back();
      // The curve's Read takes its whole body, so depth counts only the blocks around curves. A
      // curve that fails is removed again.
      if (!action.curves.back().Read(reader)) action.curves.pop_back();
    }
  }
  return true;
}

CXsiNode::CXsiNode() {
  // A root keeps these identities, since ComputeBasePoseMatrices leaves a node without a parent
  // alone; its children can then multiply by them without a special case.
  CopyMatrix(mGlobalBasePose, kIdentity);
  CopyMatrix(mBasePose, kIdentity);
  CopyMatrix(mTransform, kIdentity);
  CopyMatrix(mInverseGlobalBasePose, kIdentity);
}

CXsiNode::~CXsiNode() {
  // Siblings go in a loop, so a long chain cannot exhaust the stack.
  DeleteChain(firstChild);
  // Deleting a node also deletes the siblings after it. Only levels of children use recursion.
  DeleteChain(nextSibling);
  while (lights) {
    CXsiLight* next = lights->next;
    delete lights;
    lights = next;
  }
}

int CXsiNode::Depth() const {
  int depth = 0;
  for (const CXsiNode* node = parent; node; node = node->parent) ++depth;
  return depth;
}

// The child must come with no nextSibling of its own, or that chain would join the list too.
// Walking the links by address makes an empty list need no special case.
void CXsiNode::AppendChild(CXsiNode* child) {
  child->parent = this;
  CXsiNode** link = &firstChild;
  while (*link) link = &(*link)->nextSibling;
  *link = child;
}

void CXsiNode::InsertChildSorted(CXsiNode* child) {
  child->parent = this;
  // Expects siblings already in byte order of their names. The walk stops at the first name that
  // is not smaller, so a new node goes in front of one with an equal name.
  CXsiNode** link = &firstChild;
  while (*link && (*link)->name.compare(child->name) < 0) link = &(*link)->nextSibling;
  child->nextSibling = *link;
  *link = child;
}

void CXsiNode::ReadTransformTemplate(CTextReader& reader, int32_t version, bool& basePoseGiven) {
  std::string transformName;
  XsiReadTemplateStart(reader, transformName);
  if (transformName.compare(0, 3, "SRT") == 0) {
    XsiReadVector3(reader, scaling);
    XsiReadVector3(reader, rotation);
    XsiReadVector3(reader, translation);
    XsiComposeTransform(mTransform, scaling, rotation, translation);
    // An SRT transform serves as base pose only while none was given. A base pose template read
    // later still replaces it, as the other branch does not test the flag.
    if (!basePoseGiven) {
      CopyMatrix(mBasePose, mTransform);
      basePoseGiven = true;
    }
  } else {
    // Read into locals, because the node's own scaling, rotation and translation describe its
    // transform and must not take the base pose's values.
    float s[4] = {1, 1, 1, 1}, r[4] = {0, 0, 0, 1}, t[4] = {0, 0, 0, 1};
    XsiReadVector3(reader, s);
    XsiReadVector3(reader, r);
    XsiReadVector3(reader, t);
    XsiComposeTransform(mBasePose, s, r, t);
    basePoseGiven = true;
    ComputeBasePoseMatrices(version);
  }
  XsiSkipToBlockEnd(reader);
}

bool CXsiNode::ReadModel(CTextReader& reader, const CXsiScene& scene) {
  const bool sceneSpace = scene.version == CXsiScene::kSceneSpaceBasePoseVersion;
  // Room for one curve per axis of rotation, translation and scaling.
  if (sceneSpace) curves.Reserve(9);
  XsiReadTemplateStart(reader, name);
  bool basePoseGiven = false;
  // Every template ends at the model's closing brace or at the end of the text.
  XsiReadBlockEntries(reader, [&](const std::string& token) {
    if (token == "FrameTransformMatrix") {
      XsiReadMatrix(reader, mTransform);
      for (int i = 0; i < 3; ++i) translation[i] = mTransform[12 + i];
      translation[3] = 1;
      XsiDecomposeTransform(mTransform, scaling, rotation);
      CopyMatrix(mBasePose, mTransform);
    } else if (token == "SI_FrameBasePoseMatrix") {
      XsiReadMatrix(reader, mBasePose);
      basePoseGiven = true;
      ComputeBasePoseMatrices(scene.version);
    } else if (token == "SI_Transform") {
      ReadTransformTemplate(reader, scene.version, basePoseGiven);
    } else if (token == "SI_TransformAnimation") {
      curves.ReadTransformAnimation(reader);
    } else if (token == "SI_FCurve") {
      curves.ReadFCurve(reader);
    } else if (token == "XSI_Action") {
      XsiReadAction(reader, actions);
    } else if (token == "XSI_Mixer") {
      // The mixer's actions are read; the rest of it is passed over.
      std::string mixerName;
      XsiReadTemplateStart(reader, mixerName);
      XsiReadBlockEntries(reader, [&](const std::string& entry) {
        if (entry == "XSI_Action") XsiReadAction(reader, actions);
      });
    } else if (token == "SI_Model") {
      // Depth() + 1 is the level the child would have, so kMaxDepth - 1 is the deepest one read.
      // This bounds the recursion whatever the text nests; skipping the block lets the parent
      // continue behind it.
      if (Depth() + 1 >= kMaxDepth) {
        CConsole::print(1, "xsi reader: models nest deeper than %d below %s; the deeper model "
                        "is skipped", kMaxDepth, name.c_str());
        XsiSkipBlock(reader);
        return;
      }
      CXsiNode* child = new CXsiNode;
      child->parent = this;
      child->ReadModel(reader, scene);  // a nested camera does not drop the model
      // Children of this one model stay in file order; those of any other are sorted by name.
      if (name == "MDL-body_down") {
        AppendChild(child);
      } else {
        InsertChildSorted(child);
      }
    } else if (token == "SI_Mesh") {
      // The mesh object exists even when only animations are loaded and its body is skipped, so
      // the test for a mesh at the end gives the same answer in both cases.
      mesh = std::make_unique<CXsiMesh>();
      if (GetAnimationLoadFlag()) {
        XsiSkipBlock(reader);
      } else {
        mesh->Read(reader);
      }
    } else if (token == "SI_Camera") {
      camera = std::make_unique<CXsiCamera>();
      camera->Read(reader);
    } else if (token == "SI_Visibility") {
      std::string visibilityName;
      XsiReadTemplateStart(reader, visibilityName);
      int value = 0;
      XsiReadInt(reader, value);
      XsiSkipToBlockEnd(reader);
      visible = value != 0;
    } else if (token == "SI_Light") {
      ReadLight(reader);
    }
  });
  // A false result tells ReadChildModel to discard the node.
  if (camera) return false;
  if (!basePoseGiven) CopyMatrix(mBasePose, mTransform);
  // Merging waits for the end of the block, as curves and the transform that fills missing axes
  // may come in any order. A node with a mesh keeps its one-axis curves here.
  if (sceneSpace && !mesh) curves.MergeAxisCurves(mTransform);
  return true;
}

void CXsiNode::ReadLight(CTextReader& reader) {
  CXsiLight* light = new CXsiLight;
  light->Read(reader);
  // Lights are put in front, so the list runs in reverse file order.
  light->next = lights;
  lights = light;
}

bool CXsiNode::ReadChildModel(CTextReader& reader, const CXsiScene& scene) {
  CXsiNode* child = new CXsiNode;
  child->parent = this;
  if (!child->ReadModel(reader, scene)) {
    // The child was not linked yet, so deleting it frees only itself and what lies below it.
    delete child;
    return false;
  }
  AppendChild(child);
  return true;
}

// Looks at this node, its later siblings and everything below them, each node before its children;
// earlier siblings and parents are not searched.
CXsiNode* CXsiNode::Find(const char* text) {
  for (CXsiNode* node = this; node; node = node->nextSibling) {
    if (node->name == text) return node;
    if (node->firstChild) {
      if (CXsiNode* found = node->firstChild->Find(text)) return found;
    }
  }
  return nullptr;
}

// On success the tree owns newNode; on false nothing has changed and it stays with the caller.
// Only links are altered, no matrices.
bool CXsiNode::InsertParentAbove(CXsiNode* newNode, const char* text) {
  CXsiNode* found = FindMatchingBelow(this, text);
  if (!found) return false;
  CXsiNode* above = found->parent;
  CXsiNode** link = &above->firstChild;
  while (*link != found) link = &(*link)->nextSibling;
  *link = newNode;
  newNode->parent = above;
  // newNode must take over the following siblings before found lets go of them below, or they
  // would be lost.
  newNode->nextSibling = found->nextSibling;
  DeleteChain(newNode->firstChild);
  newNode->firstChild = found;
  found->parent = newNode;
  found->nextSibling = nullptr;
  return true;
}

// The parent's global matrices must be final when this runs, so its base pose has to precede its
// child models in the text.
void CXsiNode::ComputeBasePoseMatrices(int32_t version) {
  if (!parent) return;
  if (version == CXsiScene::kSceneSpaceBasePoseVersion) {
    // In this version the file gives the base pose in scene space. It is saved as the global pose
    // before mBasePose is made relative to the parent: a parent at x = 5 and a node at x = 8 leave
    // 3. A second call without a newly read pose would take the 3 for a scene position.
    CopyMatrix(mGlobalBasePose, mBasePose);
    XsiInvertMatrix(mInverseGlobalBasePose, mGlobalBasePose);
    float parentInverse[16];
    XsiInvertMatrix(parentInverse, parent->mGlobalBasePose);
    XsiMultiplyMatrices(mBasePose, mBasePose, parentInverse);
  } else {
    float inverse[16];
    XsiInvertMatrix(inverse, mBasePose);
    // The inverse of a product reverses its factors, so the parent's inverse comes first. A local
    // x of 3 below a parent at 5 gives a global 8 and an inverse of -8.
    XsiMultiplyMatrices(mInverseGlobalBasePose, parent->mInverseGlobalBasePose, inverse);
    XsiMultiplyMatrices(mGlobalBasePose, mBasePose, parent->mGlobalBasePose);
  }
}
