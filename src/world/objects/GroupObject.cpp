#include "world/objects/GroupObject.h"

#include "properties/DescribedClassRow.h"
#include "render/Gizmos.h"
#include "render/RenderPass.h"
#include "render/RenderState.h"

namespace {
// The text's cell height at the group's origin, and no width limit but the text's own.
constexpr float kTextSize = 2.0f;
constexpr float kTextWidth = 1e9f;
}  // namespace

bool CGroupObject::ShowsText() const { return gRenderTextDisplay && !Render_text.empty(); }

bool CGroupObject::IsCullable() const { return ShowsText(); }

bool CGroupObject::IsVisible(int pass, int options) {
  if (pass == RENDER_PASS_GAME) return ShowsText();
  return CBaseObject::IsVisible(pass, options);
}

void CGroupObject::Draw(int pass) {
  if (pass != RENDER_PASS_GAME) {
    const Vector colour = GetOutlineColor();
    const float rgba[4] = {colour.x, colour.y, colour.z, colour.w};
    DrawCrossGizmo(rgba);
  }
  if (!ShowsText()) return;
  GLColor4(1, 1, 1, 1);
  DrawDebugText(Render_text.c_str(), 0, 0, 0, kTextSize, kTextWidth);
  // The text leaves texturing on; the markers drawn after it are plain lines.
  GLDisable(GL_TEXTURE_2D);
}

void DescribeGroupObject(CSchemaBuilder<CGroupObject>& fields) {
  fields.String<&CGroupObject::Render_text>("Render_text");
}

namespace {

// This class's row in the table of described classes.
const CDescribedClassRow<CGroupObject, CBaseObject, DescribeGroupObject> kGroupObjectRow(
    "CGroupObject", 8);

}  // namespace
