// A light grid for tests that only keeps which lights are filed in it, installed as the current
// grid for its life and the one before put back after.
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
  }
  void RemoveLightFromBlocks(CDynamicLight* light) override {
    Filed.erase(std::remove(Filed.begin(), Filed.end(), light), Filed.end());
  }
  const Dynarray<CDynamicLight*>& GetBlockLights(int, int) const override { return None; }

  std::vector<CDynamicLight*> Filed;
  Dynarray<CDynamicLight*> None;

 private:
  static inline CListLightGrid* current = nullptr;
  CLightBlocks* (*saved)() = nullptr;
};

}  // namespace test_support
