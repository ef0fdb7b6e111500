// The billboard-system object: a billboard system whose settings come from its template's record,
// placed in the world. It builds the system's quad at the game start and animates and draws it.
#pragma once

#include "visuals/BillboardSystem.h"
#include "world/objects/BaseObject.h"

class CBillboardSystemObject : public CBaseObject {
 public:
  CBillboardSystemObject();
  ~CBillboardSystemObject() override;
  ITEM_CLASS(CBillboardSystemObject)

  // The template's record copied into the object's, then the system's texture and colour.
  void BindTemplate(CBaseTemplate* t) override;
  // The size of the system is its scale: Size, Size x Aspect, Size.
  void SetScale(const Vector& scale) override {}
  CVector3 CopyScale() const override;
  // A system placed around the camera is seen in the game pass wherever the object stands.
  bool IsVisible(int pass, int options) override;
  void Draw(int pass) override;
  void Render(int pass, int prepared) override;
  void Animate(int64_t now, float step, int flags) override;
  void GetMyBoundingBox(CBoundingBox& box) const override;
  bool TotalDisable(bool flag, bool subtree) override;
  // Status -3 builds the quad, joins the Animated list when the system animates and restarts it.
  void OnStatus(int64_t time, int status, int transferred) override;
  void RemoveFromScene() override;
  int GetStateSize() const override { return int(sizeof(CBillboardSystemObject)); }
  void Serialize(CChunkFile& file) override;
  void ResetForActivation() override;

  // Takes the record of the template again, as its template's change asks: the built quad is
  // dropped and, when there was one, built anew.
  void RefreshFromTemplate();
  void BuildMesh();

  CBillboardSystem billboardSystem;
};
