/*
 * Shows a lens flare in the world: the game pass hands its glows to the flare drawing, and the
 * other passes draw a marker. The look comes from the template, whose textures are loaded both
 * when a template is bound and when properties are updated. Render first tests whether the line
 * from the camera to the flare is blocked, then goes on to the drawing. A shared list, kept by the
 * constructor and destructor, holds the living flares.
 */
#include "world/objects/LensFlareObject.h"

#include <algorithm>

#include "navigation/FreeSpaceMap.h"
#include "properties/DescribedClassRow.h"
#include "render/Camera.h"
#include "render/RenderPass.h"
#include "render/RenderState.h"
#include "render/SpriteDrawing.h"
#include "render/TextureManager.h"
#include "world/templates/LensFlareTemplate.h"
#include "world/manager/ObjectManager.h"

namespace {

// Gives null when there is no template or it is of another class, so the callers test the result.
const CLensFlareTemplate* FlareTemplate(const CBaseObject& o) {
  return dynamic_cast<const CLensFlareTemplate*>(o.GetTemplate());
}

std::vector<CLensFlareObject*>& ExistingFlares() {
  // Built on first use, so the list exists even for a flare constructed during static
  // initialisation.
  static std::vector<CLensFlareObject*> flares;
  return flares;
}

}  // namespace

CLensFlareObject::CLensFlareObject() {
  kind |= OBJ_LENS_FLARE;
  ExistingFlares().push_back(this);
}

CLensFlareObject::~CLensFlareObject() {
  ReleaseFlareTextures(flareTextures);
  auto& flares = ExistingFlares();
  // Taking the pointer out here keeps Existing() from handing out a destroyed object.
  flares.erase(std::remove(flares.begin(), flares.end(), this), flares.end());
}

const std::vector<CLensFlareObject*>& CLensFlareObject::Existing() { return ExistingFlares(); }

void CLensFlareObject::UpdateProperties() {
  CGroupObject::UpdateProperties();
  if (const CLensFlareTemplate* flare = FlareTemplate(*this)) LoadFlareTextures(flareTextures, *flare);
}

void CLensFlareObject::BindTemplate(CBaseTemplate* t) {
  CGroupObject::BindTemplate(t);
  if (const CLensFlareTemplate* flare = FlareTemplate(*this)) LoadFlareTextures(flareTextures, *flare);
}

void CLensFlareObject::Draw(int pass) {
  const CLensFlareTemplate* flare = FlareTemplate(*this);
  if (pass == RENDER_PASS_GAME) {
    if (flare) DrawLensFlare(flareTextures, renderMatrix[3], *flare);
    return;
  }
  // The editor views' marker: an outline facing the camera, and the first glow inside it.
  GLColor4(displayColor.x, displayColor.y, displayColor.z, displayColor.w);
  DrawSpriteOutline(Scale.x, Scale.z, FACE_CAMERA_XYZ, 0.5f, 0.5f);
  if (!flare || flare->Texture_0_file.empty()) return;
  const float white[4] = {1, 1, 1, 1};
  const GLuint texture = gTextureManager ? gTextureManager->GetGLName(flareTextures[0]) : 0;
  DrawFacingSprite(texture, flare->Scale_0, flare->Scale_0, 0, white, 2, 0, 0.5f, 0.5f);
}

void CLensFlareObject::Render(int pass, int prepared) {
  if (prepared) return;
  // Without a camera, a manager or a free-space map the test is skipped and the flare counts as
  // unblocked.
  if (pass == RENDER_PASS_GAME && gMainCamera && gObjectManager && gObjectManager->FreeSpaceMap) {
    float t = 1.0f;
    Vector plane(0, 0, 0, 0);
    const Vector eye = gMainCamera->GetPosition();
    if (gObjectManager->FreeSpaceMap->IntersectLine(eye, renderMatrix[3], &t, &plane, 0, nullptr,
                                                    nullptr, nullptr, nullptr))
      return;
  }
  DrawTransformed(pass);
}

namespace {

// This class's row in the table of described classes.
const CDescribedClassRow<CLensFlareObject, CGroupObject> kLensFlareObjectRow("CLensFlareObject",
                                                                             57);

}  // namespace
