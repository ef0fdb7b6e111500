// Function curves of dotXSI models: SI_FCurve templates read directly inside an SI_Model (the
// version-300 layout, one curve per axis, merged into XYZ curves once the model is read) or
// grouped in an SI_TransformAnimation, and the curve of a shape animation.
//
// Curves come from outside: their key arrays grow as keys are read, never by a count read from
// the file, and no count bounds a loop that the text does not also bound.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CTextReader;
class CXsiNode;

// One key of a curve: its time, and per component its value and slopes. One-axis curves use
// component 0 only.
struct sXsiKey {
  float time = 0;
  float value[3] = {0, 0, 0};
  float inSlope[3] = {0, 0, 0};
  float outSlope[3] = {0, 0, 0};
};

// One function curve.
class CXsiFCurve {
 public:
  // What a curve animates, from its type text; the animation tracks take the three XYZ kinds.
  enum : int32_t {
    KIND_ROTATION_XYZ = 0,
    KIND_ROTATION_X = 1,
    KIND_ROTATION_Y = 2,
    KIND_ROTATION_Z = 3,
    KIND_TRANSLATION_XYZ = 4,
    KIND_TRANSLATION_X = 5,
    KIND_TRANSLATION_Y = 6,
    KIND_TRANSLATION_Z = 7,
    KIND_SCALING_XYZ = 8,
    KIND_SCALING_X = 9,
    KIND_SCALING_Y = 10,
    KIND_SCALING_Z = 11,
    KIND_SHAPE = 12,
    KIND_OTHER = 13
  };
  // A cubic curve is stored as Hermite once its handles have become slopes.
  enum : int32_t { INTERPOLATION_HERMITE = 0, INTERPOLATION_LINEAR = 1, INTERPOLATION_CUBIC = 3 };
  // The type texts of kinds 0 to 12, in kind order.
  static const char* const kKindNames[KIND_OTHER];

  // The kind of a type text: a text of the table, or a parameter path that ends in
  // "kine.local." and one of rotx, roty, rotz, posx, posy, posz, sclx, scly and sclz (the
  // spelling of the curves in actions, "RShoulder.kine.local.rotx"); KIND_OTHER for any other.
  static int32_t KindFromText(const std::string& text);
  // The model a parameter path names before its ".kine.": "RShoulder" for
  // "RShoulder.kine.local.rotx"; empty when it names none.
  static std::string ModelOfParameter(const std::string& text);

  virtual ~CXsiFCurve() = default;
  // Reads an SI_FCurve body after its keyword. False, with no keys, when the interpolation text
  // is none of "HERMITE", "CUBIC" and "LINEAR" (the rest of the curve is passed over).
  bool Read(CTextReader& reader);
  // Multiplies every key time.
  void ScaleTimes(float factor);
  bool HasKeys() const { return !keys.empty(); }
  // The time of the last key in seconds; 0 without keys.
  float LastKeyTime() const { return keys.empty() ? 0.0f : keys.back().time; }

  std::string name;       // the template's own, a parameter path in actions
  std::string modelName;  // the model the curve animates
  int32_t interpolation = INTERPOLATION_HERMITE;
  int32_t kind = KIND_OTHER;
  std::vector<sXsiKey> keys;  // times in frames as read, in seconds once the scene has scaled them
};

// The curves of one XSI_Action, kept until the whole model tree is read: each curve names the
// model it animates, which may come later in the file.
struct sXsiAction {
  std::string name;
  std::vector<CXsiFCurve> curves;
};

// The curves of one node.
class CXsiFCurveSet {
 public:
  virtual ~CXsiFCurveSet() = default;
  // Empties the set and makes room for count curves (a version-300 model's one-axis curves);
  // more curves than that still fit, the array grows.
  void Reserve(int32_t count);
  // Reads one SI_FCurve body after its keyword into a new curve of the set.
  bool ReadFCurve(CTextReader& reader);
  // Reads one SI_TransformAnimation body after its keyword: its curves replace the set's. When no
  // curve of it has keys, the set is left empty.
  bool ReadTransformAnimation(CTextReader& reader);
  void ScaleTimes(float factor);
  // The version-300 merge of one-axis curves into up to three XYZ curves (rotation, translation,
  // scaling, in that order), an axis without a curve taking its value from the node's transform.
  // Curves of any other kind are dropped.
  void MergeAxisCurves(const float transform[16]);
  // The same merge where an axis without a curve keeps the node's own scaling, rotation or
  // translation as read: an action animates a model given by those values, and an angle taken
  // from the matrix may belong to another of the equal triples, which mixed with a curve's angle
  // would turn the model wrongly.
  void MergeAxisCurves(const CXsiNode& node);
  // One XYZ curve of kind group (0, 4 or 8) from up to three one-axis curves (null for none); an
  // absent axis takes its value from own (three floats) when given, else from the transform.
  static CXsiFCurve MergeAxes(const CXsiFCurve* x, const CXsiFCurve* y, const CXsiFCurve* z,
                              int32_t group, const float transform[16],
                              const float* own = nullptr);
  // Makes the rotation and translation keys relative to the parent's parent: each key is moved
  // by the parent's local matrix at the key's time.
  void BakeParent(const CXsiNode& parent);
  bool Empty() const { return curves.empty(); }

  std::string name;  // the SI_TransformAnimation's
  std::vector<CXsiFCurve> curves;

 private:
  void MergeAxisCurves(const float transform[16], const CXsiNode* node);
};
