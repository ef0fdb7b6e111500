/*
 * Finds library materials by exact name, the first of duplicates winning, and keeps the
 * animation-load flag; LoadXsiAnimationSet returns false and leaves its output untouched.
 */
#include "mesh/XsiScene.h"

namespace {
bool gAnimationLoadFlag = false;
}  // namespace

const CXsiLibraryMaterial* CXsiScene::FindLibraryMaterial(const std::string& name) const {
  for (const CXsiLibraryMaterial& material : libraryMaterials) {
    if (material.name == name) return &material;
  }
  return nullptr;
}

void SetAnimationLoadFlag(bool flag) { gAnimationLoadFlag = flag; }
bool GetAnimationLoadFlag() { return gAnimationLoadFlag; }

bool LoadXsiAnimationSet(const char*, std::unique_ptr<CAnimationSet>&) { return false; }
