/*
 * Runs a two-handed throw from charging to impact. Init builds the arcs and lights as separate
 * elements of the owner effect and keeps bare pointers to them, which OnElementRemoved clears.
 * UpdateState does the work in a fixed order: it reads the hands, builds the mesh's matrix, moves
 * the arcs and the carrier, and then handles release and impact. ReleaseAt just sets a flag; the
 * next running update turns it into phaseState 2 and calls Throw, which adds the streak and sound.
 * From then on the mesh flies by itself until a line test hits something.
 */
#include "effects/EvilOneAttackElement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "characters/BaseCharacterObject.h"
#include "core/Console.h"
#include "core/DistReport.h"
#include "core/Random.h"
#include "effects/AttackResolution.h"
#include "effects/EffectKindTexture.h"
#include "effects/ElectricityElement.h"
#include "effects/LightElement.h"
#include "effects/ProjectileElement.h"
#include "effects/SoundElement.h"
#include "effects/SwordLineElement.h"
#include "mesh/MeshModel.h"
#include "navigation/FreeSpaceMap.h"
#include "properties/GlobalFeel.h"
#include "properties/MainFeel.h"
#include "render/TextureManager.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/ObjectManager.h"
#include "world/templates/TemplateManager.h"

namespace {

// 2^31 seconds, about 68 years, serves as no end: the element and its helpers run until something
// stops them.
constexpr double kEndless = 2147483648.0;
// The inverse of kFadeInTime, so that the ramp reaches 1 just where FadeIn switches to the
// constant. Change the two together.
constexpr float kFadeInScale = 1.6666666f;
constexpr float kFadeInTime = 0.6f;
constexpr float kArcShrink = 0.2f;
constexpr int kGroundFlags = 1024, kPreciseGroundFlags = 1280;
constexpr int kFlightFlags = 1056, kPreciseFlightFlags = 1312;
constexpr int kResolvingTrigger = 3;
constexpr int kLeftHand = 0, kRightHand = 1, kFxMount1 = 8, kFxMount2 = 9;

bool Precise() { return gGlobalFeel && gGlobalFeel->Precise_targetting_for_bullets; }

Vector MountPosition(CBaseCharacterObject* character, int mount) {
  const Matrix m = character->GetMarkerMatrix(mount);
  return Vector(m[3].x, m[3].y, m[3].z, 1);
}

Vector Unit(const Vector& v, const Vector& fallback) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // Written as a negated test so that a NaN length takes the fallback too, as a zero one does.
  if (!(length > 0)) return fallback;
  return Vector(v.x / length, v.y / length, v.z / length, 0);
}

Vector Cross(const Vector& a, const Vector& b) {
  return Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0);
}

const CFreeSpaceMap* Map() { return gObjectManager ? gObjectManager->FreeSpaceMap : nullptr; }

// 30 units below the mount when nothing is hit; a hit right at the mount counts a tenth.
Vector GroundBelow(const Vector& mount, const CBaseObject* attacker) {
  float fraction = 1;
  if (const CFreeSpaceMap* map = Map()) {
    const Vector below(mount.x, mount.y - CEvilOneAttackElement::kGroundReach, mount.z, 1);
    Vector plane(0, 0, 0, 0);
    float t = 1;
    const int code = map->IntersectLine(mount, below, &t, &plane,
                                        Precise() ? kPreciseGroundFlags : kGroundFlags, nullptr,
                                        nullptr, attacker, nullptr);
    // A mount at height 100 with a hit at t = 0.4 gives a ground height of 88, and no hit gives
    // 70. A hit at the mount gives 97, which leaves the arc some length and so a direction for
    // SetEndpoints.
    if (code != CI_NONE) fraction = t < 1e-6f ? 0.1f : t;
  }
  return Vector(mount.x, mount.y - fraction * CEvilOneAttackElement::kGroundReach, mount.z, 1);
}

void Int255(const Vector& c, int out[3]) {
  // The conversion truncates, so 0.3 becomes 76, and values above 1 are not held to 255.
  out[0] = int(c.x * 255);
  out[1] = int(c.y * 255);
  out[2] = int(c.z * 255);
}

}  // namespace

float CEvilOneAttackElement::FadeIn(float t) { return t < kFadeInTime ? t * kFadeInScale : 1.0f; }

// Hands 60 apart and a mesh 40 wide give a stretch of 1.5.
float CEvilOneAttackElement::Stretch(float distance, float extent) {
  return extent > 0 ? distance / extent : 1.0f;
}

float CEvilOneAttackElement::FlightScale(float sinceRelease, float scaleAtRelease) {
  if (sinceRelease >= 0.5f) return kFullScale;
  // Runs in a straight line to kFullScale over half a second: from a held scale of 1.5 it is 2.25
  // after 0.25 s. A held scale above 3 shrinks to it.
  return scaleAtRelease + sinceRelease * 2 * (kFullScale - scaleAtRelease);
}

// Init and UpdateState ask this before they cast the source with static_cast, so the test has to
// stay ahead of those casts.
bool CEvilOneAttackElement::SourceIsCharacter() const {
  CBaseObject* source = ownerEffect ? ownerEffect->GetSource() : nullptr;
  return source && (source->kind & OBJ_CHARACTER) && dynamic_cast<CBaseCharacterObject*>(source);
}

void CEvilOneAttackElement::Init(CCombatEffect* effect, const char* parameters,
                                 CEffectCarrier* carrierElement) {
  const std::string text(parameters ? parameters : "");
  CMeshElement::Init(effect, text.c_str(), carrierElement);
  ownDrawMatrix = 1;
  ownerEffect = effect;
  // For any other source the arcs and lights stay null. UpdateState makes the same test and
  // returns, and Remove skips null pointers.
  if (!SourceIsCharacter()) return;
  auto* attacker = static_cast<CBaseCharacterObject*>(effect->GetSource());
  endTime = CGameTime(int64_t(kEndless * CGlobalTimer::GetFrequency()));

  Vector arcColor(0.3f, 0.3f, 0.7f, 1.0f), bananaLightColor(0.3f, 0.3f, 1, 1);
  arcLightColor = Vector(0, 0, 1, 1);
  streakColor = Vector(0.5f, 0.5f, 1, 1);
  streakLife = 0.2f;
  std::snprintf(streakTexture, sizeof(streakTexture), "%s", "sword_line.tga");
  float blsfall = 30, blefall = 31, elsfall = 59, elefall = 60, points = 5, size = 1,
        amplitude = 2, update = 0.07f, drawLights = 0, colorRandomizer = 0.2f;
  arcLightRandomizer = 0.1f;
  ghostLife = 1.0f;
  ghostColor = Vector(1, 1, 1, 0.5f);
  ghostMoveSpeed = 5.0f;

  // The text is read a second time here: CMeshElement::Init has already gone through it for the
  // mesh's own keywords.
  CEffectParameterText reader(text);
  while (reader.Next()) {
    if (ParseBaseParameter(reader)) continue;
    if (ParseEffectColor(reader, "elecColor", arcColor, true, false) ||
        ParseEffectColor(reader, "bananLightColor", bananaLightColor, true, false) ||
        ParseEffectColor(reader, "elecLightColor", arcLightColor, true, false) ||
        ParseEffectColor(reader, "smugaColor", streakColor, true, false) ||
        ParseEffectFloat4(reader, "ghostcolor", ghostColor.x, ghostColor.y, ghostColor.z,
                          ghostColor.w) ||
        ParseEffectFloat(reader, "blsfall", blsfall) || ParseEffectFloat(reader, "blefall", blefall) ||
        ParseEffectFloat(reader, "elsfall", elsfall) || ParseEffectFloat(reader, "elefall", elefall) ||
        ParseEffectFloat(reader, "drawLights", drawLights) ||
        ParseEffectFloat(reader, "amplitude", amplitude) ||
        ParseEffectFloat(reader, "update", update) || ParseEffectFloat(reader, "points", points) ||
        ParseEffectFloat(reader, "size", size) ||
        ParseEffectFloat(reader, "elrand", arcLightRandomizer) ||
        ParseEffectFloat(reader, "electColorRandomizer", colorRandomizer) ||
        ParseEffectFloat(reader, "smugaLife", streakLife) ||
        ParseEffectFloat(reader, "ghostlife", ghostLife) ||
        ParseEffectFloat(reader, "ghostmovespeed", ghostMoveSpeed) ||
        ParseEffectString(reader, "smugaTex", streakTexture, sizeof(streakTexture)) ||
        ParseEffectString(reader, "ghostmesh", ghostMesh, sizeof(ghostMesh)))
      continue;
    ParseEffectString(reader, "bananSound", soundFile, sizeof(soundFile));
  }

  leftHand = MountPosition(attacker, kLeftHand);
  rightHand = MountPosition(attacker, kRightHand);
  const Vector fx[2] = {MountPosition(attacker, kFxMount1), MountPosition(attacker, kFxMount2)};
  const double start = Seconds(startTime);
  // The same limits as in the arc's own Init. They are needed again because the count is written
  // straight into the arc's field, and Regenerate writes one slot beyond it.
  const int pointCount = points >= float(CElectricityElement::kMaxPointCount)
                             ? CElectricityElement::kMaxPointCount
                         : points >= 2 ? int(points)
                                       : 2;
  auto makeArc = [&](const Vector& at, float defaultAmplitude) {
    auto* arc = new CElectricityElement;
    // The timing goes first because the arc's Init derives drawingEnd and its redraw clock from
    // it. The null text leaves the arc its defaults, which the loops below overwrite as needed.
    arc->SetTiming(phase, start, kEndless);
    arc->Init(effect, nullptr, at, Vector(0, 0, 90, 1), defaultAmplitude, carrierElement);
    return arc;
  };
  for (int i = 0; i < 2; ++i) {
    CElectricityElement* arc = makeArc(fx[i], 3.0f);
    groundPoints[i] = GroundBelow(fx[i], attacker);
    // The arc starts at the ground, so it grows upwards and its tapered tip is at the bottom.
    // Regenerate has to follow the settings, since Init already made points from the defaults.
    arc->SetEndpoints(groundPoints[i], fx[i]);
    arc->pointCount = pointCount;
    arc->size = size;
    arc->amplitude = amplitude;
    arc->updateInterval = update;
    arc->color = arcColor;
    arc->colorRandomizer = colorRandomizer;
    arc->grow = arc->taper = 1;
    arc->Regenerate();
    arcs[i] = arc;
  }
  for (int i = 0; i < 2; ++i) {
    CElectricityElement* arc = makeArc(fx[i], 1.0f);
    arc->SetEndpoints(fx[i], i == 0 ? leftHand : rightHand);
    // 0.3 s is the time the ground arcs take to grow, so this pair appears once they have reached
    // the mounts. The colour, size, amplitude and other arc keywords are not applied to it.
    arc->startDelay = 0.3f;
    arc->grow = 1;
    arc->taper = 0;
    arc->Regenerate();
    arcs[2 + i] = arc;
  }

  char lightText[256];
  int c[3];
  // The light is set up through parameter text, so its colour is passed as whole numbers on a
  // scale of 255.
  Int255(bananaLightColor, c);
  std::snprintf(lightText, sizeof(lightText), " sfall = %f efall = %f color = %d %d %d draw = %f",
                double(blsfall), double(blefall), c[0], c[1], c[2], double(drawLights));
  bananaLight = new CLightElement;
  bananaLight->SetTiming(phase, start, kEndless);
  bananaLight->Init(effect, lightText, carrierElement);
  Int255(arcLightColor, c);
  std::snprintf(lightText, sizeof(lightText),
                " sfall = %f efall = %f color = %d %d %d useboff = 20.0  draw = %f", double(elsfall),
                double(elefall), c[0], c[1], c[2], double(drawLights));
  arcLight = new CLightElement;
  arcLight->SetTiming(phase, start, kEndless);
  arcLight->Init(effect, lightText, carrierElement);

  released = releaseHandled = 0;
  sound = nullptr;
  streak = nullptr;
  bananaPosition = leftHand;
  CBoundingBox box;
  GetWorldBounds(box);
}

void CEvilOneAttackElement::OnElementRemoved(const CEffectElement* element) {
  // The pointers are compared, not followed. A pointer to a removed element left here would be
  // used by the next UpdateState or by Remove.
  for (CElectricityElement*& arc : arcs)
    if (arc == element) arc = nullptr;
  if (bananaLight == element) bananaLight = nullptr;
  if (arcLight == element) arcLight = nullptr;
  if (streak == element) streak = nullptr;
  if (sound == element) sound = nullptr;
}

void CEvilOneAttackElement::UpdateState(CCombatEffect* effect, const CGameTime& now) {
  CEffectElement::UpdateState(effect, now);
  if (!SourceIsCharacter() || state != STATE_RUNNING) return;
  auto* attacker = static_cast<CBaseCharacterObject*>(ownerEffect->GetSource());
  const double nowSeconds = Seconds(now);
  const float t = float(now.TimeDifference(startTime));

  // 1. Fading in, with a flicker.
  float alpha = FadeIn(t) + (1 - 2 * float(RandomNext(RANDOM_VISUAL)) / 32767.0f) * 0.2f;
  colour[0] = colour[1] = colour[2] = 1;
  colour[3] = std::max(alpha, 0.0f);

  // 2. The hands.
  leftHand = MountPosition(attacker, kLeftHand);
  rightHand = MountPosition(attacker, kRightHand);
  // After the release these values stay frozen, so the mesh keeps the direction it had between the
  // hands whatever the character does next.
  if (phaseState == 1) {
    bananaPosition = leftHand;
    handVector = rightHand - leftHand;
    handVector.w = 0;
    handDistance = std::sqrt(handVector.dot3(handVector));
  }

  // 3. The stretch and the banana's frame.
  CBoundingBox bounds;
  if (CMeshModel* model = Model()) model->GetBoundingBox(bounds);
  // Without a model the extent is 0, and Stretch then returns 1 instead of dividing by it.
  const float extent = Model() ? bounds.max.x - bounds.min.x : 0.0f;
  float stretch = Stretch(handDistance, extent);
  const Vector h = Unit(handVector, Vector(1, 0, 0, 0));
  const Vector up(0, 1, 0, 0);
  // The double cross product is the part of up at right angles to h. Hands along +x give y = (0,
  // 1, 0) and z = (0, 0, -1). With the hands one above the other it vanishes and the x axis steps
  // in.
  const Vector y = Unit(Cross(Cross(h, up), h), Vector(1, 0, 0, 0));
  const Vector z = Unit(Cross(y, h), Vector(1, 0, 0, 0));
  sideAxis = z;

  // 4. The flight.
  const Vector previous = bananaPosition;
  if (phaseState == 2) {
    stretch = FlightScale(float(nowSeconds) - releaseTime, releaseScale);
    float speed = 0;
    // The speed belongs to the projectile carrier; with any other carrier, or none, the banana
    // stays where it is.
    if (auto* projectile = dynamic_cast<CProjectileElement*>(carrier)) speed = projectile->speed;
    bananaPosition = bananaPosition + flightDirection * (frameTime * speed);
    bananaPosition.w = 1;
  }

  // 5. The banana's matrix: jitter and shift while held, the stretch, the frame, the position.
  Matrix frame(h.x, h.y, h.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0, bananaPosition.x,
               bananaPosition.y, bananaPosition.z, 1);
  Matrix local(stretch, 0, 0, 0, 0, stretch, 0, 0, 0, 0, stretch, 0, 0, 0, 0, 1);
  if (phaseState == 1) {
    float jitter[3];
    for (float& j : jitter) j = 1 + (2 - 2 * float(RandomNext(RANDOM_VISUAL)) / 32767.0f) * 0.1f;
    // The shift of half the extent is scaled by the stretch as well. With an extent of 40 and
    // hands 60 apart it becomes 30, so a mesh centred on its origin sits midway between the hands.
    // The jitter scales each axis by 1 to 1.2.
    const Matrix shaken(jitter[0], 0, 0, 0, 0, jitter[1], 0, 0, 0, 0, jitter[2], 0,
                        extent * 0.5f, 0, 0, 1);
    local = local * shaken;
  }
  drawMatrix = frame * local;

  // 6. The arc light flickers.
  if (arcLight) {
    const float v = 1 - 2 * float(RandomNext(RANDOM_VISUAL)) / 32767.0f;
    const float k = arcLightRandomizer;
    float c[4] = {arcLightColor.x * 255, arcLightColor.y * 255, arcLightColor.z * 255,
                  arcLightColor.w * 255};
    // Brightening adds to each colour channel, so pure blue gains some white: with v = 0.5 and a
    // randomizer of 0.1, red goes from 0 to 12.75. Dimming scales by 0.95 for v = -0.5 and keeps
    // the hue.
    if (v > 0) {
      for (int i = 0; i < 3; ++i) c[i] += 255 * v * k;
      c[3] += v * k;
    } else {
      for (float& component : c) component *= 1 + v * k;
    }
    for (int i = 0; i < 3; ++i) c[i] = std::min(c[i], 255.0f);
    for (float& component : c) component /= 256.0f;
    arcLight->light.SetColor(c);
  }

  // 7. The release: the arcs shrink away and the arc light dies.
  const bool throwing = released && !releaseHandled;
  if (throwing) {
    // The ground arcs are eaten first, in 0.2 s, and the hand arcs start as they finish, so all
    // are gone after 0.4 s. The elements themselves remain, drawing nothing.
    for (int i = 0; i < kArcs; ++i)
      if (arcs[i]) arcs[i]->drawingEnd = nowSeconds + (i < 2 ? 0.0 : kArcShrink);
    if (arcLight) {
      arcLight->fade = 1;
      arcLight->fadeColor = Vector(0, 0, 0, 1);
      arcLight->fadeStart = now;
      arcLight->fadeEnd = now + EffectTicks(kArcShrink);
      arcLight->StopAt(arcLight->fadeEnd);
      // Forgotten at once, so that the flicker in step 6 no longer touches the light while it
      // fades and Remove does not change its stop time.
      arcLight = nullptr;
    }
  }

  // 8. The arcs follow the mounts.
  const Vector fx1 = MountPosition(attacker, kFxMount1), fx2 = MountPosition(attacker, kFxMount2);
  // The ground ends stay where Init found them; just the mount and hand ends move with the
  // character.
  if (arcs[0]) arcs[0]->SetEndpoints(groundPoints[0], fx1);
  if (arcs[1]) arcs[1]->SetEndpoints(groundPoints[1], fx2);
  if (arcs[2]) arcs[2]->SetEndpoints(fx1, leftHand);
  if (arcs[3]) arcs[3]->SetEndpoints(fx2, rightHand);

  // 9. The carrier follows the banana.
  if (carrier) {
    // Done before the throw, so the streak and sound made there get a carrier that is already at
    // the banana.
    carrier->Position = CVector3(bananaPosition.x, bananaPosition.y, bananaPosition.z);
    carrier->matrix = frame;
    if (auto* projectile = dynamic_cast<CProjectileElement*>(carrier))
      projectile->surfaceData = Vector(z.x, z.y, z.z, 0);
  }

  // 10. The throw.
  if (throwing) {
    // ReleaseAt may set released again, but this flag lets the throw happen once.
    releaseHandled = 1;
    if (phaseState == 1) {
      phaseState = 2;
      // The flight starts from the present stretch, so the size does not jump at the release.
      releaseScale = stretch;
      releaseTime = float(nowSeconds);
      flightStart = bananaPosition;
      const CVector3& target = ownerEffect->TargetPoint;
      // Aimed once: the flight is straight and does not follow a target that moves later. A target
      // at the banana's own position gives a zero direction and no movement.
      flightDirection = Unit(Vector(target.x - bananaPosition.x, target.y - bananaPosition.y,
                                    target.z - bananaPosition.z, 0),
                             Vector(0, 0, 0, 0));
      Throw(now);
    }
  }

  // 11. The flight's streak and impact.
  if (phaseState == 2) {
    if (streak && Model()) {
      const Vector a = drawMatrix * Vector(bounds.min.x, 0, 0, 1);
      const Vector b = drawMatrix * Vector(bounds.max.x, 0, 0, 1);
      streak->SetManualPoints(a, b);
    }
    const CFreeSpaceMap* map = Map();
    // The frame of the throw ends here, since the banana has not moved yet; the first line test
    // comes with the next movement.
    if (!map || (previous.x == bananaPosition.x && previous.y == bananaPosition.y &&
                 previous.z == bananaPosition.z))
      return;
    float fraction = 1;
    Vector plane(0, 0, 0, 0);
    // Testing the whole path of this frame, not just its end, catches things the banana would
    // otherwise pass through in one step.
    const int code = map->IntersectLine(previous, bananaPosition, &fraction, &plane,
                                        Precise() ? kPreciseFlightFlags : kFlightFlags, nullptr,
                                        nullptr, attacker, nullptr);
    if (code == CI_NONE) return;
    StopAt(now);
    if (bananaLight) {
      bananaLight->StopAt(now);
      bananaLight = nullptr;
    }
    // The flight ends at any hit, but the attack is resolved only under this trigger. A struck
    // character is passed on only when the hit code says it was one.
    if (ownerEffect->DetonationTrigger == kResolvingTrigger) {
      CConsole::print("banan applydamage\n");
      CBaseCharacterObject* hit = code == CI_CHARACTER ? map->GetIntersectingCharacter() : nullptr;
      const CVector3 point = carrier ? carrier->Position
                                     : CVector3(bananaPosition.x, bananaPosition.y, bananaPosition.z);
      ResolveAttack(*ownerEffect, true, point, hit);
    }
  }
}

void CEvilOneAttackElement::Throw(const CGameTime& now) {
  const double start = Seconds(now);
  int c[3];
  Int255(streakColor, c);
  // The extra 128 characters leave room for the numbers and keywords around a texture name of full
  // length.
  char text[CEffectParameterText::kTokenSize + 128];
  std::snprintf(text, sizeof(text), " color = %d %d %d life = %f tex \"%s\" inftime = 1", c[0],
                c[1], c[2], double(streakLife), streakTexture);
  streak = new CSwordLineElement;
  streak->SetTiming(phase, start, kEndless);
  streak->Init(ownerEffect, text, carrier);
  streak->ignorePhaseEnd = 1;
  // Needs the drawMatrix of this frame. Both ends start at one point, and step 11 of the same
  // update spreads them to the mesh's ends if there is a model.
  const Vector a = drawMatrix * Vector(0, 0, 0, 1);
  streak->SetManualPoints(a, a);
  if (soundFile[0]) {
    // The sound kind reads its file from "wave".
    std::snprintf(text, sizeof(text), " wave \"%s\"", soundFile);
    sound = new CSoundElement;
    sound->SetTiming(phase, start, kEndless);
    sound->Init(ownerEffect, text, ownerEffect->GetSource(), carrier, CSoundElement::kMaterialBody);
  }
}

void CEvilOneAttackElement::Remove(CCombatEffect* effect) {
  // Done before the base removal. The helpers belong to the effect, so they are given an end time
  // here and not deleted.
  for (CElectricityElement*& arc : arcs)
    if (arc) arc->StopAt(endTime);
  if (bananaLight) bananaLight->StopAt(endTime);
  if (arcLight) arcLight->StopAt(endTime);
  if (streak) streak->StopAt(endTime);
  CMeshElement::Remove(effect);
}

void CEvilOneAttackElement::Precache(const char* parameters) {
  char streakName[CEffectParameterText::kTokenSize] = "sword_line.tga";
  CEffectParameterText text(parameters ? parameters : "");
  while (text.Next()) {
    if (ParseEffectString(text, "smugaTex", streakName, sizeof(streakName))) continue;
    char name[CEffectParameterText::kTokenSize] = {};
    if (text.Is("name") || text.Is("ghostmesh")) {
      if (!text.ReadQuoted(name, sizeof(name)) || !gTemplateManager) continue;
      const int index = gTemplateManager->FindTemplateByFileName(name);
      // A missing template is reported and the reading goes on, so one bad name does not keep the
      // rest from being precached.
      if (index < 0 || !gTemplateManager->GetTemplate(index))
        CConsole::print(2, "Effect contains reference to nonexistent template \"%s\"\n", name);
      continue;
    }
    if (ParseEffectString(text, "bananSound", name, sizeof(name)) && name[0]) {
      const char* folder = gMainFeel ? gMainFeel->GetSoundsDirectory() : "";
      const std::string path = std::string(folder) + "\\" + name;
      DistReportAddFile(path.c_str());
    }
  }
  KeepEffectTexture(streakName, kEffectTextureCategory);
  // The arcs are made with a null parameter text and so use the electricity kind's default
  // texture; this name has to match it.
  KeepEffectTexture("prad333.tga", kEffectTextureCategory);
}
