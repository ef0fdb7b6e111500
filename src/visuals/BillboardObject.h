// The single billboard: a placed sprite, glow or sky element made of one billboard system, whose
// settings the object's own text carries. Its scale is the billboard's size: x the half width,
// y the half height. It builds its quad when it is registered, queues it in the game pass faded
// with the object and, under a light in the "Parent" mode, in the light's colour.
#pragma once

#include "visuals/BillboardSystem.h"
#include "world/objects/BaseObject.h"

class CBillboardObject : public CBaseObject {
 public:
  CBillboardObject();
  // Leaves the Animated list.
  ~CBillboardObject() override;
  ITEM_CLASS(CBillboardObject)

  // The base's, then the system's texture and colour.
  void UpdateProperties() override;
  void BindTemplate(CBaseTemplate* t) override;
  // Size = x, Aspect = y / x (kept for an x of 0); read back as (Size, Size x Aspect, Size).
  void SetScale(const Vector& scale) override;
  CVector3 CopyScale() const override;
  // Placed around the camera it is seen in the game pass wherever it stands, unless hidden.
  bool IsVisible(int pass, int options) override;
  // Editor passes: the outline and the sprite at once; nothing in the game pass.
  void Draw(int pass) override;
  // The game pass queues the quad; other passes draw the object, out of the fog when unfogged.
  void Render(int pass, int prepared) override;
  void Animate(int64_t now, float step, int flags) override;
  void GetMyBoundingBox(CBoundingBox& box) const override;
  bool TotalDisable(bool flag, bool subtree) override;
  // Status -3 builds the quad, joins the Animated list when the system animates and restarts it.
  void OnStatus(int64_t time, int status, int transferred) override;
  void RemoveFromScene() override;
  int GetStateSize() const override { return int(sizeof(CBillboardObject)); }
  // The base's items, then the system's "bs_1" and "tx_f".
  void Serialize(CChunkFile& file) override;
  void ResetForActivation() override;

  CBillboardSystem billboardSystem;
};

void DescribeBillboardObject(CSchemaBuilder<CBillboardObject>& fields);
