/*
 * Keeps a fixed pool of flares that are recycled along the blade of the first player's weapon. All
 * ageing and drawing happen in DrawPass, so the flares stand still in time while no burning weapon
 * is held. There the weapon is first stamped into the stencil, then AgeFlares renews the flares
 * that have run out, and FlareColour gives each one its tint from the time it has left. A flare's
 * position changes only at rebirth, so flares trail behind a swinging blade.
 */
#include "effects/LightSwordFireElement.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>

#include "characters/BaseCharacterObject.h"
#include "core/Random.h"
#include "effects/ElementTexture.h"
#include "render/GLProjection.h"
#include "render/RenderState.h"
#include "render/SpriteDrawing.h"
#include "world/manager/EffectParameters.h"
#include "world/manager/ObjectManager.h"
#include "world/objects/ListedCharacter.h"
#include "world/objects/MeshObject.h"

namespace {

constexpr const char* kDefaultTexture = "sfx\\flare_A.tga";
constexpr int kAdditiveBlend = 2;
constexpr float kFlareSize = 0.7f;
// The colours every drawn frame burns with, whatever the parameters said.
constexpr float kColour[4] = {0.6f, 0.6f, 1.0f, 0.2f};
constexpr float kRampColour[4] = {0, 0, 1, 0.2f};
// The blade's mounts on the weapon model: its base and its tip.
constexpr int kBladeBase = 6;
constexpr int kBladeTip = 7;
// The weapon drawn as bare triangles, into the stencil only.
constexpr int kDrawTriangles = 16;

void SetColour(float out[4], const Vector& v) {
  out[0] = v.x, out[1] = v.y, out[2] = v.z, out[3] = v.w;
}

float Distance(const Vector& a, const Vector& b) {
  const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
  return std::sqrt(x * x + y * y + z * z);
}

}  // namespace

void CLightSwordFireElement::Init(CCombatEffect* effect, const char* parameters,
                                  CEffectCarrier*) {
  char name[CEffectParameterText::kTokenSize] = {};
  std::snprintf(name, sizeof(name), "%s", kDefaultTexture);
  Vector color(1, 1, 1, 1), release(1, 1, 1, 1), attack(1, 1, 1, 1);
  CEffectParameterText text(parameters ? parameters : "");
  while (text.Next()) {
    if (ParseEffectColor(text, "color", color, true, true) ||
        ParseEffectString(text, "tex", name, sizeof(name)) ||
        ParseEffectFloat(text, "flare-life", flareLife) ||
        ParseEffectColor(text, "release-color", release, true, false))
      continue;
    ParseEffectColor(text, "attack-color", attack, true, false);
  }
  SetColour(colour, color);
  SetColour(releaseColour, release);
  SetColour(attackColour, attack);
  // The fire follows the player's weapon, not the effect's carrier.
  Attach(effect, nullptr);
  texture = HoldElementTexture(name, 0, false);
  for (sFlare& flare : flares) {
    flare.position = Vector(0, 0, 0, 1);
    // Works out as (1 - r) * flareLife, so r = 0.25 with a life of 0.3 gives 0.225. Random
    // starting times keep the flares from all being reborn in the same frame.
    flare.remaining = (2 - 2 * RandomFloat(RANDOM_VISUAL)) * flareLife * 0.5f;
  }
  CBoundingBox box;
  GetWorldBounds(box);
}

void CLightSwordFireElement::Remove(CCombatEffect* effect) {
  DropElementTexture(texture);
  // Forgets the handle once it is dropped, so it can't be used or dropped a second time.
  texture = -1;
  CEffectElement::Remove(effect);
}

// Looks only at the first listed player. The weapon pointer may be null and is written only on
// success, so callers must test the returned holder before using it.
CBaseCharacterObject* CLightSwordFireElement::BurningHolder(CMeshObject** weapon) {
  CObjectManager* manager = gObjectManager;
  CListedCharacter* listed = manager ? manager->PlayerCharacters.first : nullptr;
  CBaseCharacterObject* player = listed ? listed->Character() : nullptr;
  if (!player || player->GetCurrentWeaponSubMode() != kBurningCategory) return nullptr;
  CBaseObject* held = player->GetLive(player->CurrentWeapon);
  // The kind bit is tested first, so the cast runs only on objects marked as meshes.
  auto* mesh = held && (held->kind & OBJ_MESH) ? dynamic_cast<CMeshObject*>(held) : nullptr;
  if (!mesh) return nullptr;
  if (weapon) *weapon = mesh;
  return player;
}

void CLightSwordFireElement::FlareColour(float p, float T, float out[4]) const {
  float A = 1;
  const float* from = nullptr;
  // The time counts down, so a high p means a newborn flare. The slope is per second and not per
  // life: at T = 1 a newborn starts at A = 0, at T = 0.3 it starts at 1 - 0.09 * 3.33, about 0.7.
  if (p >= 0.7f * T) {
    A = 1 - (p - 0.7f * T) * 3.3333333f;
    from = attackColour;
  } else if (p < 0.3f * T) {
    A = 1 - (0.3f * T - p) * 3.3333333f;
    from = releaseColour;
  }
  // A = 1 gives the main colour and A = 0 the ramp colour; between the ramps there is no second
  // colour. Alpha scales with A as well.
  for (int c = 0; c < 3; ++c) out[c] = from ? from[c] + A * (colour[c] - from[c]) : colour[c];
  out[3] = colour[3] * A;
}

void CLightSwordFireElement::AgeFlares(float seconds, const Matrix& mount, float length) {
  const Vector& base = mount[3];
  for (sFlare& flare : flares) {
    flare.remaining -= seconds;
    // Only flares that have run out go on; the others keep their place and just lose time.
    if (!(flare.remaining < 0)) continue;
    // A life of nothing could never make the time whole again: the flare starts afresh.
    if (flareLife > 0)
      flare.remaining += flareLife * std::ceil(-flare.remaining / flareLife);
    else
      flare.remaining = 0;
    // Rounding in the sum can leave a tiny negative value.
    if (flare.remaining < 0) flare.remaining = 0;
    // The first two axes scatter the flare to the sides of the blade; the third is negative
    // because the blade runs down that axis from its base.
    const float second = (1 - 2 * RandomFloat(RANDOM_VISUAL)) * 0.5f;
    const float first = (1 - 2 * RandomFloat(RANDOM_VISUAL)) * 0.5f;
    const float third = -RandomFloat(RANDOM_VISUAL) * length;
    for (int c = 0; c < 3; ++c)
      flare.position[c] = base[c] + mount[0][c] * first + mount[1][c] * second + mount[2][c] * third;
    flare.position.w = 1;
  }
}

void CLightSwordFireElement::DrawPass(int pass) {
  if (pass != 2) return;
  CMeshObject* weapon = nullptr;
  CBaseCharacterObject* holder = BurningHolder(&weapon);
  if (!holder) return;
  // The blade's own silhouette goes into the stencil: the flares show only around it.
  GLEnable(GL_STENCIL_TEST);
  // A stencil clear obeys the write mask, so the mask must be opened before it.
  GLStencilMask(0xFF);
  GLClear(GL_STENCIL_BUFFER_BIT);
  GLColorMask(false, false, false, false);
  // Writes 1 only where the weapon passes the depth test, so parts hidden behind something nearer
  // leave no mark.
  GLStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  GLStencilFunc(GL_ALWAYS, 1, 0xFF);
  // The weapon where it is held: its model under the holding mount, as the blade's mounts are.
  GLPushMatrix();
  GLMultMatrix(holder->GetHeldWeaponMatrix(-1));
  weapon->Draw(kDrawTriangles);
  GLPopMatrix();
  GLColorMask(true, true, true, true);
  // From here the stencil is only read, so the flares don't disturb the mask they are tested
  // against.
  GLStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  GLStencilFunc(GL_NOTEQUAL, 1, 0xFF);

  const Matrix base = holder->GetHeldWeaponMatrix(kBladeBase);
  const Matrix tip = holder->GetHeldWeaponMatrix(kBladeTip);
  for (int c = 0; c < 4; ++c) {
    colour[c] = kColour[c];
    releaseColour[c] = kRampColour[c];
    attackColour[c] = kRampColour[c];
  }
  AgeFlares(frameTime, base, Distance(base[3], tip[3]));
  const unsigned name = ElementTextureName(texture);
  for (const sFlare& flare : flares) {
    float color[4];
    FlareColour(flare.remaining, flareLife, color);
    GLPushMatrix();
    GLTranslate(flare.position.x, flare.position.y, flare.position.z);
    DrawFacingSprite(name, kFlareSize, kFlareSize, 0, color, kAdditiveBlend, 0, 0.5f, 0.5f);
    GLPopMatrix();
  }
  // Left on, the test would go on cutting the blade's shape out of whatever is drawn next.
  GLDisable(GL_STENCIL_TEST);
}
