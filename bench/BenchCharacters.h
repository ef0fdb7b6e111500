// A character that draws nothing and a character template of its own, without model data, for
// the benchmarks that move characters over a map of blocks.
#pragma once

#include "characters/BaseCharacterObject.h"
#include "characters/BaseCharacterTemplate.h"
#include "mesh/MeshModel.h"

namespace bench_support {

class CBenchCharacter : public CBaseCharacterObject {
 public:
  void Draw(int) override {}
};

class CBenchCharacterTemplate : public CBaseCharacterTemplate {
 public:
  CBenchCharacterTemplate() : CBaseCharacterTemplate(-1, "Walker", nullptr) {
    SetDefaults();
    Loaded = 1;
    for (int& n : model.namedNodes) n = -1;
    model.nodes.resize(4);
  }
  CMeshModel* GetMainModel() override { return &model; }
  CMeshModel model;
};

}  // namespace bench_support
