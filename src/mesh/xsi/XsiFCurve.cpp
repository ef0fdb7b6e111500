/*
 * Reads animation curves from Softimage text, merges single-axis curves into three-component ones
 * and folds a parent's transform into them. CXsiFCurve::Read parses one curve, and CXsiFCurveSet
 * collects them through ReadFCurve or ReadTransformAnimation. MergeAxisCurves then replaces the
 * set's rotation, translation and scaling axis curves by at most one curve per group. BakeParent
 * changes only such merged rotation and translation curves, so it has to come after the merge.
 */
#include "mesh/xsi/XsiFCurve.h"

#include <cmath>

#include "core/Console.h"
#include "core/TextReader.h"
#include "mesh/xsi/XsiNode.h"
#include "mesh/xsi/XsiTokens.h"

// The index of a name is its kind value, which KindFromText returns directly. Each XYZ entry must
// be followed by its X, Y and Z, since the merge finds the axes at group + 1 to group + 3.
const char* const CXsiFCurve::kKindNames[KIND_OTHER] = {
    "ROTATION-XYZ",    "ROTATION-X",    "ROTATION-Y",    "ROTATION-Z",    "TRANSLATION-XYZ",
    "TRANSLATION-X",   "TRANSLATION-Y", "TRANSLATION-Z", "SCALING-XYZ",   "SCALING-X",
    "SCALING-Y",       "SCALING-Z",     "SHPANIM-1"};

namespace {

bool AtClosingBrace(CTextReader& reader) {
  return XsiSkipSeparators(reader) && reader.PeekChar() == '}';
}

// The slope of a cubic handle pair: 0 where the first value is 0.
float HandleSlope(float a, float b) { return a == 0 ? 0.0f : b / a; }

// (1 - h) a + h b between two keys at ta and tb; keys at one time give the earlier value.
float Interpolate(float t, float ta, float va, float tb, float vb) {
  // With keys 2 at time 10 and 4 at time 20, time 15 gives h = 0.5 and the value 3. The time is
  // not clamped, so one outside the two keys extrapolates.
  if (tb == ta) return va;
  const float h = (t - ta) / (tb - ta);
  return (1 - h) * va + h * vb;
}

// The value an absent axis takes from the transform.
float TransformComponent(const float m[16], int32_t group, int axis) {
  if (group == CXsiFCurve::KIND_SCALING_XYZ) {
    // Scaling is the length of the matrix row of that axis; translation sits in elements 12 to 14,
    // as for row vectors.
    const float* row = m + axis * 4;
    return std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
  }
  if (group == CXsiFCurve::KIND_TRANSLATION_XYZ) return m[12 + axis];
  float scaling[4], rotation[4];
  XsiDecomposeTransform(m, scaling, rotation);
  return rotation[axis];
}

}  // namespace

int32_t CXsiFCurve::KindFromText(const std::string& text) {
  for (int32_t kind = 0; kind < KIND_OTHER; ++kind) {
    if (text == kKindNames[kind]) return kind;
  }
  static const char kLocal[] = "kine.local.";
  const size_t at = text.rfind(kLocal);
  // The match must start the text or follow a dot, so a longer word that merely ends in "kine" is
  // not taken for a path.
  if (at == std::string::npos || (at > 0 && text[at - 1] != '.')) return KIND_OTHER;
  static const struct {
    const char* parameter;
    int32_t kind;
  } kParameters[] = {{"rotx", KIND_ROTATION_X},    {"roty", KIND_ROTATION_Y},
                     {"rotz", KIND_ROTATION_Z},    {"posx", KIND_TRANSLATION_X},
                     {"posy", KIND_TRANSLATION_Y}, {"posz", KIND_TRANSLATION_Z},
                     {"sclx", KIND_SCALING_X},     {"scly", KIND_SCALING_Y},
                     {"sclz", KIND_SCALING_Z}};
  // sizeof counts the terminating zero, hence the - 1. In "arm.kine.local.posy" the match is at 4
  // and 11 characters long, leaving "posy" from position 15.
  const std::string parameter = text.substr(at + sizeof kLocal - 1);
  for (const auto& p : kParameters) {
    if (parameter == p.parameter) return p.kind;
  }
  return KIND_OTHER;
}

std::string CXsiFCurve::ModelOfParameter(const std::string& text) {
  // "arm.kine.local.posy" gives "arm"; a plain kind name such as "ROTATION-X" gives an empty text,
  // and Read then keeps the model name it was given.
  const size_t at = text.rfind(".kine.");
  return at == std::string::npos ? std::string() : text.substr(0, at);
}

bool CXsiFCurve::Read(CTextReader& reader) {
  keys.clear();
  XsiReadTemplateStart(reader, name);
  std::string typeText, interpolationText;
  for (std::string* text : {&modelName, &typeText, &interpolationText}) {
    // A curve that closes early ends there, so the templates after it still read.
    if (AtClosingBrace(reader)) {
      XsiExpectToken(reader, "}");
      return false;
    }
    XsiReadQuotedString(reader, *text);
  }
  // An action's curve names its parameter by path, in its type text or in its own name; the
  // path's model is the one it animates.
  const std::string& parameter = KindFromText(typeText) != KIND_OTHER ? typeText : name;
  kind = KindFromText(parameter);
  const std::string pathModel = ModelOfParameter(parameter);
  if (!pathModel.empty()) modelName = pathModel;
  if (interpolationText == "HERMITE") {
    interpolation = INTERPOLATION_HERMITE;
  } else if (interpolationText == "LINEAR") {
    interpolation = INTERPOLATION_LINEAR;
  } else if (interpolationText == "CUBIC") {
    interpolation = INTERPOLATION_CUBIC;
  } else {
    // A stepped ("CONSTANT") curve read as another kind would play wrongly: it is dropped.
    CConsole::print(1, "xsi reader: curve %s of %s: interpolation \"%s\" is not read; the curve "
                    "is dropped", name.c_str(), modelName.c_str(), interpolationText.c_str());
    // The rest of the block is consumed even though the curve is refused, so the reader stands at
    // the next template.
    XsiSkipToBlockEnd(reader);
    return false;
  }
  int components = 0, unused = 0, keyCount = 0;
  XsiReadInt(reader, components);
  XsiReadInt(reader, unused);
  XsiReadInt(reader, keyCount);
  // Every key takes text, so the text, not the count, bounds the loop.
  bool complete = true;
  for (int k = 0; k < keyCount && complete; ++k) {
    sXsiKey key;
    complete = XsiReadFloat(reader, key.time);
    // The first key is moved to time 0 whatever the text says. Curves with ascending keys
    // therefore all start together, and the merge never has to evaluate an axis before its first
    // key.
    if (keys.empty()) key.time = 0;
    for (int j = 0; j < components && complete; ++j) {
      float value = 0, in = 0, out = 0;
      complete = XsiReadFloat(reader, value);
      if (interpolation == INTERPOLATION_HERMITE) {
        complete = complete && XsiReadFloat(reader, in) && XsiReadFloat(reader, out);
      } else if (interpolation == INTERPOLATION_CUBIC) {
        float a = 0, b = 0, c = 0, e = 0;
        complete = complete && XsiReadFloat(reader, a) && XsiReadFloat(reader, b) &&
                   XsiReadFloat(reader, c) && XsiReadFloat(reader, e);
        in = HandleSlope(a, b);
        out = HandleSlope(c, e);
      }
      // Components past the third have no room and are read over.
      if (j < 3) {
        key.value[j] = value;
        key.inSlope[j] = in;
        key.outSlope[j] = out;
      }
    }
    // A key cut short by the end of its numbers is left out, while the whole keys before it stay
    // in the curve although Read answers false.
    if (complete) keys.push_back(key);
  }
  // The cubic handles are already stored as slopes, the form Hermite keys use, so from here on the
  // curve counts as Hermite.
  if (interpolation == INTERPOLATION_CUBIC) interpolation = INTERPOLATION_HERMITE;
  // The skip must stand first: after a failed key, the short circuit would otherwise leave the
  // reader inside the block.
  return XsiSkipToBlockEnd(reader) && complete;
}

void CXsiFCurve::ScaleTimes(float factor) {
  for (sXsiKey& key : keys) key.time *= factor;
}

void CXsiFCurveSet::Reserve(int32_t count) {
  // Drops the curves held as well; a count of zero or less does only that.
  curves.clear();
  if (count > 0) curves.reserve(size_t(count));
}

bool CXsiFCurveSet::ReadFCurve(CTextReader& reader) {
  // The curve joins the set before it is read, so one that fails stays in it, possibly without
  // keys.
  curves.emplace_back();
  return curves.back().Read(reader);
}

bool CXsiFCurveSet::ReadTransformAnimation(CTextReader& reader) {
  int count = 0;
  curves.clear();
  const bool ended = XsiReadListTemplate(reader, name, count, [&](const std::string& token) {
    if (token != "SI_FCurve") return;
    curves.emplace_back();
    curves.back().Read(reader);
  });
  // Compared before the clearing below, and failed curves count too, so true means that enough
  // curve templates were met, not that any has keys.
  const bool complete = int64_t(curves.size()) >= int64_t(count);
  bool anyKeys = false;
  for (const CXsiFCurve& curve : curves) anyKeys = anyKeys || curve.HasKeys();
  if (!anyKeys) curves.clear();
  return ended && complete;
}

void CXsiFCurveSet::ScaleTimes(float factor) {
  for (CXsiFCurve& curve : curves) curve.ScaleTimes(factor);
}

void CXsiFCurveSet::MergeAxisCurves(const float transform[16]) {
  MergeAxisCurves(transform, nullptr);
}

// Passing the node as well lets axes without a curve take its stored rotation, translation or
// scaling instead of values worked out from the matrix.
void CXsiFCurveSet::MergeAxisCurves(const CXsiNode& node) {
  MergeAxisCurves(node.mTransform, &node);
}

void CXsiFCurveSet::MergeAxisCurves(const float transform[16], const CXsiNode* node) {
  if (curves.empty()) return;
  // These pointers lead into curves, which must stay untouched until every group is merged.
  const CXsiFCurve* axes[CXsiFCurve::KIND_SCALING_Z + 1] = {};
  for (const CXsiFCurve& curve : curves) {
    // A later curve of the same kind replaces an earlier one. Kinds that are not a single axis
    // never reach the result, so merging an already merged set would empty it.
    if (curve.kind >= 0 && curve.kind <= CXsiFCurve::KIND_SCALING_Z) axes[curve.kind] = &curve;
  }
  std::vector<CXsiFCurve> merged;
  for (int32_t group : {CXsiFCurve::KIND_ROTATION_XYZ, CXsiFCurve::KIND_TRANSLATION_XYZ,
                        CXsiFCurve::KIND_SCALING_XYZ}) {
    const CXsiFCurve* x = axes[group + 1];
    const CXsiFCurve* y = axes[group + 2];
    const CXsiFCurve* z = axes[group + 3];
    const float* own = nullptr;
    if (node) {
      own = group == CXsiFCurve::KIND_ROTATION_XYZ      ? node->rotation
            : group == CXsiFCurve::KIND_TRANSLATION_XYZ ? node->translation
                                                        : node->scaling;
    }
    if (x || y || z) merged.push_back(MergeAxes(x, y, z, group, transform, own));
  }
  curves = std::move(merged);
}

CXsiFCurve CXsiFCurveSet::MergeAxes(const CXsiFCurve* x, const CXsiFCurve* y,
                                    const CXsiFCurve* z, int32_t group,
                                    const float transform[16], const float* own) {
  // An axis whose curve has no keys gives nothing to merge: it counts as absent.
  const CXsiFCurve* axes[3] = {x, y, z};
  // The reference to the pointer is what makes the reset take effect in the array itself.
  for (const CXsiFCurve*& axis : axes) {
    if (axis && axis->keys.empty()) axis = nullptr;
  }
  CXsiFCurve result;
  result.kind = group;
  size_t total = 0;
  bool first = true;
  for (const CXsiFCurve* axis : axes) {
    if (!axis) continue;
    // The first axis with keys, in x, y, z order, decides the interpolation of the merged curve.
    if (first) result.interpolation = axis->interpolation;
    first = false;
    total += axis->keys.size();
  }
  result.keys.reserve(total);

  // The distinct key times, in the order the axes reach them.
  size_t cursor[3] = {0, 0, 0};
  // Each pass takes the smallest time under the cursors and moves on every axis standing at
  // exactly that time. Axes with keys at 0, 10 and 0, 5, 10 give 0, 5, 10. Cursors move one key
  // per pass, so a time listed twice on one axis yields two keys.
  for (;;) {
    bool found = false;
    float next = 0;
    for (int k = 0; k < 3; ++k) {
      if (!axes[k] || cursor[k] >= axes[k]->keys.size()) continue;
      const float t = axes[k]->keys[cursor[k]].time;
      if (!found || t < next) next = t;
      found = true;
    }
    if (!found) break;
    bool advanced = false;
    for (int k = 0; k < 3; ++k) {
      if (!axes[k] || cursor[k] >= axes[k]->keys.size()) continue;
      if (axes[k]->keys[cursor[k]].time == next) {
        ++cursor[k];
        advanced = true;
      }
    }
    // A time that compares unequal to itself (not a number) still moves its axis on.
    if (!advanced) {
      for (int k = 0; k < 3; ++k) {
        if (axes[k] && cursor[k] < axes[k]->keys.size()) {
          ++cursor[k];
          break;
        }
      }
    }
    sXsiKey key;
    key.time = next;
    result.keys.push_back(key);
  }

  // The second pass walks the same axis keys again, now to evaluate them at each merged time.
  for (int k = 0; k < 3; ++k) cursor[k] = 0;
  for (sXsiKey& key : result.keys) {
    const float t = key.time;
    for (int k = 0; k < 3; ++k) {
      if (!axes[k]) {
        key.value[k] = own ? own[k] : TransformComponent(transform, group, k);
        continue;
      }
      // Between the axis's current key and its next; its last key's value once it has no next.
      // The axis moves on once t reaches the next key.
      const std::vector<sXsiKey>& keys = axes[k]->keys;
      const sXsiKey& a = keys[cursor[k]];
      if (cursor[k] + 1 >= keys.size()) {
        // Axis curves carry their number in the first component, whichever axis they drive.
        key.value[k] = a.value[0];
        continue;
      }
      const sXsiKey& b = keys[cursor[k] + 1];
      key.value[k] = Interpolate(t, a.time, a.value[0], b.time, b.value[0]);
      // Moving on after the evaluation is enough, because at t = b.time the interpolation already
      // gives b's value. One step per merged key suffices, as each key time of the axis is itself
      // among the merged times.
      if (t >= b.time) ++cursor[k];
    }
  }
  return result;
}

void CXsiFCurveSet::BakeParent(const CXsiNode& parent) {
  static const float kUnit[4] = {1, 1, 1, 1};
  static const float kNone[4] = {0, 0, 0, 1};
  for (CXsiFCurve& curve : curves) {
    // Scaling curves and curves of a single axis pass through unchanged.
    if (curve.kind != CXsiFCurve::KIND_ROTATION_XYZ &&
        curve.kind != CXsiFCurve::KIND_TRANSLATION_XYZ)
      continue;
    for (sXsiKey& key : curve.keys) {
      float parentMatrix[16];
      // The parent is evaluated at this curve's own key times; no keys are added for changes of
      // the parent between them.
      parent.EvaluateLocalMatrix(key.time, parentMatrix);
      if (curve.kind == CXsiFCurve::KIND_ROTATION_XYZ) {
        const float angles[4] = {key.value[0], key.value[1], key.value[2], 1};
        float m[16], scaling[4], rotation[4];
        // The angles become a pure rotation matrix, which is multiplied by the parent's and split
        // again; only the rotation part of the result is kept.
        XsiComposeTransform(m, kUnit, angles, kNone);
        XsiMultiplyMatrices(m, m, parentMatrix);
        XsiDecomposeTransform(m, scaling, rotation);
        for (int j = 0; j < 3; ++j) key.value[j] = rotation[j];
      } else {
        // The fourth component of 1 lets the parent's translation act on the position along with
        // its rotation and scaling.
        float p[4] = {key.value[0], key.value[1], key.value[2], 1};
        XsiTransformRow(p, p, parentMatrix);
        for (int j = 0; j < 3; ++j) key.value[j] = p[j];
      }
    }
  }
}
