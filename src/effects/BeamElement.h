// A row of textured squares along a straight line, growing and fading over the element's life.
// No keyword of the effect strings makes it: code that wants a beam makes one itself.
#pragma once

#include "world/manager/EffectElement.h"

class CBeamElement : public CEffectElement {
 public:
  // Squares one beam may draw: a line longer than this many steps ends there.
  static constexpr int kMaxSquares = 100000;

  struct sEnds {
    CVector3 start{0, 0, 0};
    CVector3 end{0, 0, 0};
  };

  // Joins the effect without a carrier, its texture held in the effects' category.
  void InitTextured(CCombatEffect* effect, const char* texture);
  // As InitTextured, then the squares every 2 units from the start towards the end.
  void InitBetween(CCombatEffect* effect, const sEnds& ends, const char* texture);
  // The base's update, then the fraction of the life left.
  void UpdateState(CCombatEffect* effect, const CGameTime& now) override;
  void Remove(CCombatEffect* effect) override;
  // Draws in pass 1.
  void DrawPass(int pass) override;
  // The squares' half-size: 0.1 at the start growing to 0.4 at the end.
  float HalfSize() const { return (1 - remaining) * 0.3f + 0.1f; }

  int texture = 0;
  float remaining = 1;
  CVector3 step{0, 0, 0};
  CVector3 up{1, 0, 0};
  CVector3 side{1, 0, 0};
  int squares = 0;
};
