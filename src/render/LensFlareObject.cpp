/*
 * Keeps a flare's textures in step with its template and, in pass 10, queues its glows unless the
 * free space map reports a hit on the line from the camera to the object.
 */
#include "render/LensFlareObject.h"

#include "navigation/FreeSpaceMap.h"
#include "render/Camera.h"
#include "world/LensFlareTemplate.h"
#include "world/ObjectManager.h"

namespace {

// Null when the object has no template or one of another class; the callers then leave the flare
// alone.
const CLensFlareTemplate* FlareTemplate(const CBaseObject& o) {
  return dynamic_cast<const CLensFlareTemplate*>(o.GetTemplate());
}

}  // namespace

void CLensFlareObject::UpdateProperties() {
  CGroupObject::UpdateProperties();
  // Loading again does not pile up textures: LoadFlareTextures releases what a slot held before it
  // registers the new one.
  if (const CLensFlareTemplate* flare = FlareTemplate(*this)) LoadFlareTextures(flareTextures, *flare);
}

void CLensFlareObject::BindTemplate(CBaseTemplate* t) {
  CGroupObject::BindTemplate(t);
  if (const CLensFlareTemplate* flare = FlareTemplate(*this)) LoadFlareTextures(flareTextures, *flare);
}

void CLensFlareObject::Draw(int pass) {
  const CLensFlareTemplate* flare = FlareTemplate(*this);
  if (pass != 10 || !flare) return;
  DrawLensFlare(flareTextures, renderMatrix[3], *flare);
}

void CLensFlareObject::Render(int pass, bool prepared) {
  if (prepared) return;
  // Without a camera, object manager or map the test is skipped and the flare counts as visible.
  if (pass == 10 && gMainCamera && gObjectManager && gObjectManager->FreeSpaceMap) {
    float t = 1.0f;
    Vector plane(0, 0, 0, 0);
    const Vector eye = gMainCamera->GetPosition();
    if (gObjectManager->FreeSpaceMap->IntersectLine(eye, renderMatrix[3], &t, &plane, 0, nullptr,
                                                    nullptr, nullptr, nullptr))
      return;
  }
  DrawTransformed(pass);
}
