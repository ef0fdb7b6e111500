// Function curves of dotXSI models: what a node and a shape animation keep of SI_FCurve and
// SI_TransformAnimation templates. Only the reading shell exists so far: the templates are
// passed over as blocks, so the templates after them still read correctly, and no curve is kept.
#pragma once

#include <cstdint>
#include <vector>

class CTextReader;

// One function curve. Its keys are not read yet: it has none.
class CXsiFCurve {
 public:
  virtual ~CXsiFCurve() = default;
  // Reads an SI_FCurve body after its keyword (passed over as a block for now).
  bool Read(CTextReader& reader);
  bool HasKeys() const { return !keyTimes.empty(); }
  // The time of the last key in seconds; 0 without keys.
  float LastKeyTime() const { return keyTimes.empty() ? 0.0f : keyTimes.back(); }

  std::vector<float> keyTimes;  // seconds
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
};
