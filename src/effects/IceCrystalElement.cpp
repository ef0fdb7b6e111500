/*
 * Builds an ice hull from a character's vertices once, then draws a growing share of it with a
 * fading alpha. Init reads the parameters, gathers the model positions and hands them to
 * BuildHull, which fills the points, quads, normals and bounds in model space; the character's
 * matrix is copied to place them and isn't refreshed later. Draw asks CornersAt and AlphaAt for
 * the moment of the last update and queues that many corners. The order in which BuildHull stores
 * the quads is therefore also the order in which the ice appears.
 */
#include "effects/IceCrystalElement.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <vector>

#include "characters/BaseCharacterObject.h"
#include "effects/EffectKindTexture.h"
#include "effects/MeshElement.h"
#include "mesh/MeshModel.h"
#include "render/IndexList.h"
#include "render/NRAEffects.h"
#include "render/RenderShader.h"
#include "render/VertexData.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/EffectParameters.h"

namespace {

constexpr const char* kDefaultTexture = "cristal.tga";
constexpr float kWiden = 2.0f;
// Must stay below kWiden: a ring is at least 2 * 2 = 4 wide even around a single vertex, so two
// bevels of 1.5 leave an edge of 1 and the corners never cross.
constexpr float kBevel = 1.5f;
constexpr int kAlphaBlend = 4;

// The character's model positions: the posed vertex data when it has some, else the model's
// own vectors.
std::vector<float> ModelPositions(CBaseCharacterObject& c) {
  // Both sources give four floats per position, which Init counts on when it divides the size by
  // 4. With neither, the result is empty and BuildHull falls back to a plain column.
  std::vector<float> out;
  if (const CVertexData* data = c.geometry.vertexData)
    if (data->positions && data->vertexCount > 0) {
      out.assign(data->positions, data->positions + size_t(data->vertexCount) * 4);
      return out;
    }
  if (const CMeshModel* model = c.GetCurrentMesh())
    for (const Vector& v : model->vectors) out.insert(out.end(), {v.x, v.y, v.z, 1});
  return out;
}

}  // namespace

void CIceCrystalElement::Init(CCombatEffect* effect, const char* parameters,
                              CEffectCarrier* carrierElement) {
  Attach(effect, carrierElement);
  // The life already set by the timing stands unless the text has its own "life"; one that is
  // negative or not finite becomes zero below.
  float life = EffectSeconds(endTime, startTime);
  char name[CEffectParameterText::kTokenSize] = {};
  std::snprintf(name, sizeof(name), "%s", kDefaultTexture);
  Vector color(1, 1, 1, 1);
  CEffectParameterText text(parameters ? parameters : "");
  while (text.Next()) {
    if (ParseEffectString(text, "tex", name, sizeof(name)) ||
        ParseEffectColor(text, "color", color, true, true))
      continue;
    ParseEffectFloat(text, "life", life);
  }
  for (int c = 0; c < 4; ++c) colour[c] = color[c];
  endTime = startTime + EffectTicks(std::isfinite(life) && life > 0 ? life : 0);
  pointCount = quadCount = 0;
  // Without a character there is no body to shape the ice to: it lives its life unseen.
  auto* character = dynamic_cast<CBaseCharacterObject*>(effect ? effect->GetSource() : nullptr);
  if (!character) return;
  CBoundingBox box;
  character->GetGlobalBB(box);
  const std::vector<float> positions = ModelPositions(*character);
  // Only the height of the global box matters here, since BuildHull uses just the difference of
  // the two values; the positions themselves are in model space.
  BuildHull(positions.data(), int(positions.size() / 4), box.min.y, box.max.y);
  where = character->locationMatrix;
  texture = AcquireEffectKindTexture(name, nullptr);
}

void CIceCrystalElement::BuildHull(const float* positions, int count, float minY, float maxY) {
  // A tenth of the height per ring, counted up from model y = 0 and not from minY. With a height
  // of 2 the slice is 0.2, ring 0 lies at y = -0.1 and ring 11 at 2.1, just above the top.
  const float slice = 0.1f * (maxY - minY);
  hullBounds = CBoundingBox();
  float x0 = 0, x1 = 0, z0 = 0, z1 = 0;  // the previous ring's extents; none below ring 0
  pointCount = 0;
  for (int d = 0; d < kRings; ++d) {
    // Each slab is two slices thick and so shares one slice with the next, which smooths the
    // outline from ring to ring.
    const float low = (float(d) - 0.5f) * slice, high = (float(d) + 1.5f) * slice;
    float ax = FLT_MAX, bx = -FLT_MAX, az = FLT_MAX, bz = -FLT_MAX;
    for (int i = 0; i < count; ++i) {
      const float* p = positions + 4 * i;
      if (!(p[1] >= low && p[1] < high)) continue;
      ax = std::min(ax, p[0]);
      bx = std::max(bx, p[0]);
      az = std::min(az, p[2]);
      bz = std::max(bz, p[2]);
    }
    // A slab that caught no vertex leaves ax above bx and keeps the extents of the ring below, so
    // gaps in the mesh don't pinch the hull.
    if (ax <= bx) x0 = ax, x1 = bx, z0 = az, z1 = bz;
    const float y = low;
    const float lx = x0 - kWiden, hx = x1 + kWiden, lz = z0 - kWiden, hz = z1 + kWiden;
    // Eight points around the rectangle, its corners cut by kBevel. The quads below rely on this
    // order and on each ring following the last in the array.
    const float ring[kRingPoints][3] = {
        {lx, y, lz + kBevel}, {lx + kBevel, y, lz}, {hx - kBevel, y, lz}, {hx, y, lz + kBevel},
        {hx, y, hz - kBevel}, {hx - kBevel, y, hz}, {lx + kBevel, y, hz}, {lx, y, hz - kBevel}};
    for (const auto& p : ring) {
      std::copy(p, p + 3, points[pointCount]);
      hullBounds.Expand(p[0], p[1], p[2]);
      ++pointCount;
    }
  }
  quadCount = 0;
  // Joins each ring to the one below, from the bottom up. The modulo closes the loop: for b = 8
  // and k = 7 the quad is 15, 8, 0, 7. Eleven bands of eight plus the three lid quads fill
  // kMaxQuads exactly, so a change to the lid must change that constant too.
  for (int b = kRingPoints; b < pointCount; b += kRingPoints) {
    for (int k = 0; k < kRingPoints; ++k) {
      const int n = (k + 1) % kRingPoints;
      const int32_t q[4] = {b + k, b + n, b + n - kRingPoints, b + k - kRingPoints};
      std::copy(q, q + 4, quads[quadCount++]);
    }
  }
  // The top octagon closed with three quads; the bottom stays open.
  const int b = pointCount - kRingPoints;
  const int32_t top[3][4] = {{b + 1, b, b + 7, b + 6}, {b + 2, b + 1, b + 6, b + 5},
                             {b + 3, b + 2, b + 5, b + 4}};
  for (const auto& q : top) std::copy(q, q + 4, quads[quadCount++]);

  for (int i = 0; i < pointCount; ++i) normals[i][0] = normals[i][1] = normals[i][2] = 0;
  // Adds each face's unit normal to its four corners, so a large face weighs no more than a small
  // one, then normalises the sums for smooth shading. The first three corners stand for the whole
  // quad.
  for (int q = 0; q < quadCount; ++q) {
    const float* a = points[quads[q][0]];
    const float* b1 = points[quads[q][1]];
    const float* c = points[quads[q][2]];
    const CVector3 u(b1[0] - a[0], b1[1] - a[1], b1[2] - a[2]);
    const CVector3 v(c[0] - a[0], c[1] - a[1], c[2] - a[2]);
    CVector3 n = u.cross(v) * -1.0f;
    const float l = n.length();
    if (!(l > 0)) continue;  // a degenerate face turns nothing
    n = n * (1.0f / l);
    for (int k = 0; k < 4; ++k) {
      float* out = normals[quads[q][k]];
      out[0] += n.x, out[1] += n.y, out[2] += n.z;
    }
  }
  for (int i = 0; i < pointCount; ++i) {
    CVector3 n(normals[i][0], normals[i][1], normals[i][2]);
    const float l = n.length();
    // A point whose faces were all degenerate or cancelled out still gets a unit normal, which
    // avoids a division by zero.
    n = l > 0 ? n * (1.0f / l) : CVector3(1, 0, 0);
    normals[i][0] = n.x, normals[i][1] = n.y, normals[i][2] = n.z;
  }
}

// Rounds up to whole quads so that no partial quad is queued. Halfway through the ramp, 182 of 364
// corners become 184, or 46 quads. Because the sides are stored from the bottom up and the lid
// last, the ice climbs the body.
int CIceCrystalElement::CornersAt(const CGameTime& now) const {
  const int all = quadCount * 4;
  const float grown = std::clamp(EffectSeconds(now, startTime) / kRampSeconds, 0.0f, 1.0f);
  return std::min(all, ((int(grown * float(all)) + 3) / 4) * 4);
}

// Full alpha until kRampSeconds are left, then linear: 0.3 s before the end gives 0.2, and past
// the end it stays at 0.
float CIceCrystalElement::AlphaAt(const CGameTime& now) const {
  const float left = EffectSeconds(endTime, now);
  if (left >= kRampSeconds) return kAlpha;
  return std::max(left, 0.0f) / kRampSeconds * kAlpha;
}

void CIceCrystalElement::StopAt(const CGameTime& time) {
  // Replaces the old end outright, so an element with less than the fade time left at that moment
  // gets a later end.
  endTime = time + EffectTicks(kRampSeconds);
}

void CIceCrystalElement::Remove(CCombatEffect* effect) {
  ReleaseEffectKindTexture(texture);
  CEffectElement::Remove(effect);
}

void CIceCrystalElement::Precache(const char* parameters) {
  PrecacheEffectKindTexture(parameters, kDefaultTexture);
}

void CIceCrystalElement::Draw() {
  if (state != STATE_RUNNING || quadCount == 0 || !gNRAEffects.IsAllocated()) return;
  const CGameTime now = lastUpdate;
  const int corners = CornersAt(now);
  if (corners == 0 || !gNRAEffects.BeginBatch()) return;
  *gNRAEffects.BatchMatrix() = where;
  const float alpha = AlphaAt(now);
  const float constant[4] = {1, 1, 1, alpha};
  CRenderShader* shader = gNRAEffects.Shader();
  shader->rgbgenType = RGBGEN_DIFFUSE;
  shader->SetConstantColor(constant);
  shader->SetBlendKind(kAlphaBlend);
  shader->twoSided = 1;
  shader->backFaceCulling = 0;
  // The bounds are in model space, so their centre goes through the placement before the lights
  // are gathered for it.
  const Vector centre((hullBounds.min.x + hullBounds.max.x) * 0.5f, (hullBounds.min.y + hullBounds.max.y) * 0.5f,
                      (hullBounds.min.z + hullBounds.max.z) * 0.5f, 1);
  shader->ComputeLighting(centre * where);
  if (CRenderShaderStages* stage = gNRAEffects.Stager()) {
    stage->enabled = 1;
    stage->texture0 = EffectKindGLName(texture);
    stage->texgenType = TEXGEN_ENVMAP;
    stage->constantColor.Set(1, 1, 1, alpha);
  }
  if (gNRAEffects.BeginElement(PRIMITIVE_QUADS)) {
    for (int i = 0; i < corners; ++i) {
      // Corners are written out quad by quad without sharing vertices, so sequential indices
      // suffice and cutting the count at a multiple of four always leaves complete quads.
      const int p = quads[i / 4][i % 4];
      gNRAEffects.SetNormal(normals[p][0], normals[p][1], normals[p][2]);
      gNRAEffects.AddPosition(points[p][0], points[p][1], points[p][2]);
    }
    gNRAEffects.AddSequentialIndices(corners);
    gNRAEffects.EndElement();
  }
  // The hull is drawn lit: without the lights and ambient of where it stands the queue would
  // light it with whatever was set last, black when nothing was.
  CBoundingBox box;
  box.Reset();
  box.Expand(hullBounds, where);
  const CEffectLighting lit(box);
  gNRAEffects.EndBatch();
}
