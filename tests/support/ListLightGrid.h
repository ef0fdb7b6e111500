// A light grid for tests that keeps which lights are filed in it (and, when asked, lists them all
// in every block), installed as the current grid for its life and the one before put back after.
#pragma once

#include <algorithm>
#include <vector>

#include "render/LightBlocks.h"

namespace test_support {

class CListLightGrid : public CLightBlocks {
 public:
  CListLightGrid() : saved(GetLightBlocksSource()) {
    current = this;
    SetLightBlocksSource([]() -> CLightBlocks* { return current; });
  }
  ~CListLightGrid() override {
    SetLightBlocksSource(saved);
    current = nullptr;
  }
  CListLightGrid(const CListLightGrid&) = delete;
  CListLightGrid& operator=(const CListLightGrid&) = delete;

  void UpdateLightBlocks(CDynamicLight* light) override {
    if (std::find(Filed.begin(), Filed.end(), light) == Filed.end()) Filed.push_back(light);
    Mirror();
  }
  void RemoveLightFromBlocks(CDynamicLight* light) override {
    Filed.erase(std::remove(Filed.begin(), Filed.end(), light), Filed.end());
    Mirror();
  }
  // Every block lists no light, or, with InEveryBlock, every light filed.
  const Dynarray<CDynamicLight*>& GetBlockLights(int, int) const override {
    return InEveryBlock ? Everywhere : None;
  }

  std::vector<CDynamicLight*> Filed;
  Dynarray<CDynamicLight*> None;
  bool InEveryBlock = false;

 private:
  void Mirror() {
    Everywhere.count = 0;
    for (CDynamicLight* light : Filed) Everywhere.Add(light);
  }
  Dynarray<CDynamicLight*> Everywhere;
  static inline CListLightGrid* current = nullptr;
  CLightBlocks* (*saved)() = nullptr;
};

}  // namespace test_support
