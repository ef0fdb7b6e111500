// The lens-flare object: places a flare of its template's look at its position. In the game's
// drawing pass it queues the flare's glows unless the free-space map hides it from the eye.
#pragma once

#include <cstdint>
#include <vector>

#include "render/LensFlare.h"
#include "world/objects/GroupObject.h"

class CLensFlareObject : public CGroupObject {
 public:
  CLensFlareObject();
  ITEM_CLASS(CLensFlareObject)
  ~CLensFlareObject() override;

  // Every lens-flare object that exists, for the game pass, which queues their flares whether
  // or not the culling walk took them (a flare far off in the sky has no block of its own).
  static const std::vector<CLensFlareObject*>& Existing();

  void UpdateProperties() override;
  // Seen and culled as any object, not as a group: the flare shows in the game's pass.
  bool IsVisible(int pass, int options) override { return CBaseObject::IsVisible(pass, options); }
  bool IsCullable() const override { return true; }
  int GetStateSize() const override { return int(sizeof(CLensFlareObject)); }
  void BindTemplate(CBaseTemplate* t) override;
  // Pass 10 queues the flare; the other passes draw the editor's marker.
  void Draw(int pass) override;
  // In pass 10 nothing is drawn while the line from the camera's eye is blocked.
  void Render(int pass, int prepared) override;

  int32_t flareTextures[kFlareElements] = {};
};
