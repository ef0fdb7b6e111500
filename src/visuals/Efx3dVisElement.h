// The effect kind "efx3dvis": an element of a combat effect that plays a visualisation of the
// library. It copies the named visualisation's primitives for itself (so two elements playing
// one visualisation never share a trigger or a particle system), runs them on its own timeline
// at its anchor while it runs, and draws them. The kind is installed into the effects' kind
// factory below when the program starts.
#pragma once

#include "core/Dynarray.h"
#include "world/manager/EffectElement.h"

class CChunkFile;
class CEfx3dPrimitive;

class CEfx3dVisElement : public CEffectElement {
 public:
  CEfx3dVisElement() = default;
  // Frees what Remove has not deleted.
  ~CEfx3dVisElement() override;

  // Attaches, reads "life" and any number of "name" (one of them is played), copies the
  // visualisation and fixes the world bounds.
  void Init(CCombatEffect* effect, const char* parameters, CEffectCarrier* carrier);
  // While running, the primitives evaluated at the element's local time and updated at the
  // anchor.
  void UpdateState(CCombatEffect* effect, const CGameTime& now) override;
  void Draw() override;
  void Remove(CCombatEffect* effect) override;
  CBoundingBox& GetLocalBounds(CBoundingBox& out) override;

  // A new primitive of the type with its defaults, played by this element; null for an unknown
  // type.
  CEfx3dPrimitive* AddPrimitive(int type);
  // Every parameter and every primitive back to its start.
  void ResetPrimitives();
  // The element's primitives in the ".vis" layout, in the chunk file's mode.
  void TransferPrimitives(CChunkFile& file);

  Dynarray<CEfx3dPrimitive*> primitives;  // owned
  CBoundingBox localBounds;
};

// The kind's precache step: loads into the library every visualisation that a parameter text
// names, reading each file from disk first so that the distribution report lists it.
void PreloadEfx3dVisualizations(const char* parameters);
