// The cloth object: a square piece of cloth hanging from two corners, its sheet stepped once per
// frame and drawn as a textured surface. Its settings are its template's.
#pragma once

#include <cstdint>

#include "world/objects/BaseObject.h"
#include "world/objects/ClothGrid.h"

class CClothTemplate;

class CClothObject : public CBaseObject {
 public:
  CClothObject();
  ~CClothObject() override;
  ITEM_CLASS(CClothObject)

  // On the Animated list, with its template's texture.
  void BindTemplate(CBaseTemplate* t) override;
  // The game pass draws the sheet in the lights around it; the others its box.
  void Draw(int pass) override;
  void Render(int pass, int prepared) override;
  // One step of the sheet per call.
  void Animate(int64_t now, float step, int flags) override;
  bool NeedsUpdate() const override { return true; }
  int GetStateSize() const override { return int(sizeof(CClothObject)); }
  // "lUpT", then the chunk "CLTH" with the sheet's items.
  void Serialize(CChunkFile& file) override;
  // The base's status from seconds; status 0 restarts the update time.
  virtual void OnStatusSeconds(double seconds, int status, int loaded);

  // The template's texture in the sheet's slot again, the old one released; slot 0 when the
  // template names none or it does not load.
  void RefreshTexture();
  const CClothTemplate* GetClothTemplate() const;

  CClothGrid grid;
  int64_t lastUpdateTime;
};
