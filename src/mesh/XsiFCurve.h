// Function curves of dotXSI models: what a node and a shape animation keep of SI_FCurve and
// SI_TransformAnimation templates. Only the reading shell exists so far: the templates are
// passed over as blocks, so the templates after them still read correctly, and no curve is kept.
#pragma once

#include <cstdint>
#include <vector>

class CTextReader;

// One key of a curve: its time, and per component its value and slopes. One-axis curves use
// component 0 only.
struct sXsiKey {
  float time = 0;
  float value[3] = {0, 0, 0};
  float inSlope[3] = {0, 0, 0};
  float outSlope[3] = {0, 0, 0};
};

// One function curve. Its keys are not read yet: a curve read from a file has none.
class CXsiFCurve {
 public:
  // What a curve animates; the animation tracks take the three XYZ kinds.
  enum : int32_t {
    KIND_ROTATION_XYZ = 0,
    KIND_TRANSLATION_XYZ = 4,
    KIND_SCALING_XYZ = 8,
    KIND_OTHER = 13
  };

  virtual ~CXsiFCurve() = default;
  // Reads an SI_FCurve body after its keyword (passed over as a block for now).
  bool Read(CTextReader& reader);
  bool HasKeys() const { return !keys.empty(); }
  // The time of the last key in seconds; 0 without keys.
  float LastKeyTime() const { return keys.empty() ? 0.0f : keys.back().time; }

  int32_t kind = KIND_OTHER;
  std::vector<sXsiKey> keys;  // times in seconds
};

// The curves of one node.
class CXsiFCurveSet {
 public:
  virtual ~CXsiFCurveSet() = default;
  // Room for a version-300 model's one-axis curves.
  void Reserve(int32_t count) { reserved = count; }
  // Reads an SI_FCurve or SI_TransformAnimation body after its keyword (passed over for now).
  bool ReadCurve(CTextReader& reader);
  bool ReadTransformAnimation(CTextReader& reader);
  // Merges one-axis curves into XYZ curves with the node's transform (nothing to merge yet).
  void MergeAxisCurves(const float transform[16]) { (void)transform; }

  int32_t reserved = 0;
  std::vector<CXsiFCurve> curves;
};
