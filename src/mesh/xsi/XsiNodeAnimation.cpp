// The animation side of dotXSI model nodes: key times, the local matrix at a time, the collapse
// of a node into its children and the tracks of an animation set.
#include <memory>

#include "core/Console.h"
#include "mesh/animation/AnimationSet.h"
#include "mesh/animation/AnimationTrack.h"
#include "mesh/TransformFunctions.h"
#include "mesh/xsi/XsiMesh.h"
#include "mesh/xsi/XsiNode.h"

// The loop takes the siblings and recursion goes down one level. Factors compound, so a second
// call scales times already scaled.
void CXsiNode::ScaleTimes(float factor) {
  for (CXsiNode* node = this; node; node = node->nextSibling) {
    node->curves.ScaleTimes(factor);
    if (node->mesh) node->mesh->shapeAnimation.curve.ScaleTimes(factor);
    if (node->firstChild) node->firstChild->ScaleTimes(factor);
  }
}

void CXsiNode::EvaluateLocalMatrix(float time, float out[16]) const {
  float parts[3][4];
  for (int j = 0; j < 4; ++j) {
    parts[0][j] = scaling[j];
    parts[1][j] = rotation[j];
    parts[2][j] = translation[j];
  }
  // When two curves of one kind both have a key at or after the time, the later one in the list
  // decides.
  for (const CXsiFCurve& curve : curves.curves) {
    int part = -1;
    if (curve.kind == CXsiFCurve::KIND_SCALING_XYZ) part = 0;
    if (curve.kind == CXsiFCurve::KIND_ROTATION_XYZ) part = 1;
    if (curve.kind == CXsiFCurve::KIND_TRANSLATION_XYZ) part = 2;
    if (part < 0 || curve.keys.empty()) continue;
    size_t i = 0;
    while (i < curve.keys.size() && curve.keys[i].time < time) ++i;
    // Past the last key the part keeps the node's own value.
    if (i == curve.keys.size()) continue;
    const sXsiKey& key = curve.keys[i];
    // A time at or before the first key takes that key's value, with nothing earlier to blend
    // from.
    if (i == 0) {
      for (int j = 0; j < 3; ++j) parts[part][j] = key.value[j];
      continue;
    }
    const sXsiKey& previous = curve.keys[i - 1];
    const float span = key.time - previous.time;
    // Keys at 10 and 20 asked for time 15 give h = 0.5, an even blend; time 20 gives h = 1, the
    // later key itself.
    const float h = span == 0 ? 0.0f : (time - previous.time) / span;
    for (int j = 0; j < 3; ++j)
      parts[part][j] = (1 - h) * previous.value[j] + h * key.value[j];
  }
  XsiComposeTransform(out, parts[0], parts[1], parts[2]);
}

bool CXsiNode::Collapse() {
  if (!parent) return false;
  if (mesh) {
    CConsole::print(1, "xsi reader: %s carries a mesh and is not collapsed", name.c_str());
    return false;
  }
  float own[16];
  XsiComposeTransform(own, scaling, rotation, translation);
  CXsiNode* last = nullptr;
  for (CXsiNode* child = firstChild; child; child = child->nextSibling) {
    // Baking comes before the child's static values change below, while they are still relative to
    // this node.
    if (!child->curves.Empty()) child->curves.BakeParent(*this);
    XsiMultiplyMatrices(child->mBasePose, child->mBasePose, mBasePose);
    float m[16];
    XsiComposeTransform(m, child->scaling, child->rotation, child->translation);
    // The child's matrix comes first in the product: a child at x = 1 under a node scaled by 2 and
    // moved to x = 5 ends at 1 x 2 + 5 = 7.
    XsiMultiplyMatrices(m, m, own);
    for (int j = 0; j < 3; ++j) child->translation[j] = m[12 + j];
    child->translation[3] = 1;
    XsiDecomposeTransform(m, child->scaling, child->rotation);
    child->parent = parent;
    last = child;
  }
  // Walks the links rather than the nodes, so a first child and a later one are replaced in the
  // same way.
  CXsiNode** link = &parent->firstChild;
  while (*link && *link != this) link = &(*link)->nextSibling;
  if (*link == this) {
    if (last) {
      *link = firstChild;
      // The children keep their order in the gap: A, this, B with children c1 and c2 becomes A,
      // c1, c2, B.
      last->nextSibling = nextSibling;
    } else {
      *link = nextSibling;
    }
  }
  // The destructor destroys children and following siblings, so both links must be cleared before
  // the delete or the nodes just moved would go too. Callers must drop their pointer once this
  // returns true.
  firstChild = nullptr;
  nextSibling = nullptr;
  parent = nullptr;
  delete this;
  return true;
}

int32_t CXsiNode::CountTracks() const {
  // This condition has to match the two branches of BuildTracks.
  return SumOverTree([](const CXsiNode& node) {
    return !node.mesh || !node.mesh->shapeAnimation.keyShapes.empty() ? 1 : 0;
  });
}

void CXsiNode::BuildTracks(CAnimationSet& set) const {
  for (const CXsiNode* node = this; node; node = node->nextSibling) {
    // Both kinds of track share one numbering: with two animation tracks and one shape track in
    // the set, the next index is 3.
    const int32_t index = set.GetTrackCount() + int32_t(set.shapeTracks.size());
    if (!node->mesh) {
      auto track = std::make_unique<CAnimationTrack>(node->name.c_str(), index);
      track->ImportXsi(*node);
      set.AddTrack(std::move(track));
    } else if (!node->mesh->shapeAnimation.keyShapes.empty()) {
      auto track = std::make_unique<CXsiShapeAnimTrack>(node->name.c_str());
      track->id = index;
      track->InitFromNode(*node);
      set.shapeTracks.push_back(std::move(track));
    }
    if (node->firstChild) node->firstChild->BuildTracks(set);
  }
}
