/*
 * Turns an effect string into running elements and loads in advance what its kinds need.
 * StartEffects copies the text, CutItems splits it at "#", FindPieces splits each item and
 * Selected keeps those of the phase; FindKind then gives the kKinds entry that makes the element
 * and, once it is timed, starts it. StartEffectKind goes straight to that table for a single kind,
 * while PrecacheEffectString cuts the string the same way but ignores phases and uses its own
 * table. A static object puts these entry points into gEffectHooks at program start.
 */
#include "effects/EffectStrings.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include <strings.h>

#include "characters/BaseCharacterObject.h"
#include "characters/WeaponModuleTemplate.h"
#include "characters/WeaponTemplate.h"
#include "core/Console.h"
#include "effects/AstPradVisElement.h"
#include "effects/EffectKinds.h"
#include "effects/ElectricityElement.h"
#include "effects/InstalledKinds.h"
#include "effects/ProjectileElement.h"
#include "effects/SwordLineElement.h"
#include "properties/EnvironmentMaterialManager.h"
#include "properties/GameDebugFeel.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/EffectElement.h"
#include "world/manager/EffectHooks.h"
#include "world/objects/BaseObject.h"

namespace {

// Phase 3 has no constant here, and Selected answers false for it whatever the tag.
constexpr int kPhaseImpact = 0;
constexpr int kPhaseFire = 1;
constexpr int kPhaseHit = 2;
constexpr int kPhaseStart = 4;
constexpr int kPhaseP0 = 5;
constexpr int kPhaseP3 = 8;
constexpr int kPhaseNamedFirst = 9;
constexpr int kPhaseNamedLast = 10;
// 2^31 seconds, about 68 years: a finite number that stands for no end.
constexpr double kEndlessSeconds = 2147483648.0;
constexpr double kProjectileLife = 10.0;
constexpr int kHitBody = 1;
// Codes from here up name a material by its index: 2 is record 0 of the material manager, 5 is
// record 3.
constexpr int kHitSceneryFirst = 2;
// The template kind bits of weapons and weapon modules.
constexpr uint32_t kWeaponKind = 0x80000;
constexpr uint32_t kWeaponModuleKind = 0x400000;
// The sword line lives as long as the source's animation of this key under its weapon.
constexpr int kSwordLineAnimation = 75;
// A life that the source character's animation gives.
constexpr double kLifeOfSwordAnimation = -1.0;

// Null means the table is used; while set, StartEffects and StartEffectKind call it instead of an
// entry's make and start.
EffectKindMaker gKindMaker = nullptr;

// An item's pieces, each a span of the cut copy of the string (not terminated).
struct sSpan {
  // Null marks a piece the item lacks. The span owns nothing and must not outlive the buffer it
  // points into.
  const char* begin = nullptr;
  size_t length = 0;
  // Case is ignored, but the lengths must agree: strncasecmp alone would let the span "me" match
  // "mesh". A null span matches nothing.
  bool Is(const char* word) const {
    return begin && std::strlen(word) == length && strncasecmp(begin, word, length) == 0;
  }
};

// For "HT[body](light)abc" the pieces are HT, body, light and abc.
struct sItemPieces {
  sSpan tag;
  sSpan qualifier;
  sSpan kind;
  sSpan parameters;
  // Needed because the qualifier span is then shortened for printing and would otherwise be
  // compared as if it were whole.
  bool qualifierTooLong = false;
};

// Bounded by the length, because an item is not terminated and a plain string search would run on
// into the next one. Null when c does not occur.
const char* FindIn(const char* begin, size_t length, char c) {
  return static_cast<const char*>(std::memchr(begin, c, length));
}

// These characters are skipped before a tag and also end it.
bool IsTagCut(char c) { return c == ' ' || c == '\t' || c == '[' || c == '('; }

// False when the item has no "(" followed by a ")".
bool FindPieces(const char* item, size_t length, sItemPieces& out) {
  // Both searches begin at the item's start, so the first ")" has to follow the first "(":
  // "a)(mesh)" is rejected.
  const char* open = FindIn(item, length, '(');
  const char* close = FindIn(item, length, ')');
  if (!open || !close || close < open) return false;
  out = sItemPieces();
  // For "(mesh)" the length is 5 - 0 - 1 = 4. A kind of 1023 characters or more stays null; the
  // item still counts as found, but FindKind then matches nothing.
  if (size_t(close - open - 1) < kEffectNameLimit) out.kind = {open + 1, size_t(close - open - 1)};
  // Everything after the first ")" is parameters, further round brackets included.
  out.parameters = {close + 1, size_t(item + length - close - 1)};
  // The limit is measured on all the text before "(", qualifier and blanks included. Past it the
  // tag stays null and Selected treats the item as untagged.
  if (size_t(open - item) < kEffectNameLimit) {
    const char* p = item;
    while (p < open && IsTagCut(*p)) ++p;
    // In " HT [body](light)" p stops at H and end at the blank after T, which gives "HT". For
    // "(mesh)" the two stay equal and there is no tag.
    const char* end = p;
    while (end < open && !IsTagCut(*end)) ++end;
    if (end > p) out.tag = {p, size_t(end - p)};
  }
  const char* qOpen = FindIn(item, length, '[');
  const char* qClose = FindIn(item, length, ']');
  if (qOpen && qClose && qClose > qOpen) {
    const size_t qLength = size_t(qClose - qOpen - 1);
    out.qualifierTooLong = qLength > kEffectNameLimit;
    // A qualifier of exactly 1023 characters is kept whole; from 1024 on it is cut and the flag is
    // set.
    out.qualifier = {qOpen + 1, out.qualifierTooLong ? kEffectNameLimit : qLength};
  }
  return true;
}

// The index of the material in the environment's list; -1 when it holds none of that name.
int FindMaterial(const sSpan& name) {
  // QualifierAdmits adds the index found here to kHitSceneryFirst, so the order of the records
  // must be the one the hit codes were made with. Of two records with the same name the first
  // wins.
  const auto& records = gMaterialManager.Records;
  for (int i = 0; i < int(records.count); ++i)
    if (name.Is(records[i].Name)) return i;
  return -1;
}

bool QualifierAdmits(const sItemPieces& item, int hitCode) {
  if (item.qualifierTooLong) return false;
  const sSpan& q = item.qualifier;
  // No brackets and empty brackets both admit every hit.
  if (q.length == 0) return true;
  if (q.Is("body")) return hitCode == kHitBody;
  // Tested before the general "-" case, which would look "body" up among the materials.
  if (q.Is("-body")) return hitCode != kHitBody;
  const bool negated = q.begin[0] == '-';
  const int material = FindMaterial(negated ? sSpan{q.begin + 1, q.length - 1} : q);
  // An unknown material admits nothing, even when negated: "[-nosuch]" does not mean every hit.
  if (material < 0) return false;
  // With the material at index 3, hit code 5 makes the comparison true, so "[name]" admits it and
  // "[-name]" does not. A body hit, code 1, makes it false, so only "[-name]" admits it.
  return (hitCode == kHitSceneryFirst + material) != negated;
}

bool Selected(const sItemPieces& item, int phase, const sEffectSelector& selector) {
  // The start phase is for untagged items alone: no branch below covers phase 4, so a tagged item
  // is never started in it.
  if (!item.tag.begin) return phase == kPhaseStart;
  // Here the caller's name decides, not a fixed tag; a null name selects nothing.
  if (phase >= kPhaseNamedFirst && phase <= kPhaseNamedLast)
    return selector.name && item.tag.Is(selector.name);
  if (phase == kPhaseImpact) return item.tag.Is("BE");
  if (phase == kPhaseFire) return item.tag.Is("AT");
  if (phase == kPhaseHit) return item.tag.Is("HT") && QualifierAdmits(item, selector.hitCode);
  if (phase >= kPhaseP0 && phase <= kPhaseP3) {
    static const char* const kTags[] = {"P0", "P1", "P2", "P3"};
    // Phase 7 reads kTags[7 - 5], which is "P2". The array needs one tag for each phase from
    // kPhaseP0 to kPhaseP3.
    return item.tag.Is(kTags[phase - kPhaseP0]);
  }
  return false;
}

double NowSeconds() {
  // The ticks become a double before the division, so that fractions of a second survive.
  return double(CBaseObject::GetGameTicks()) / CGlobalTimer::GetFrequency();
}

// ---- the kind table ----

typedef void (*KindStarter)(CEffectElement* element, CCombatEffect* effect,
                            const char* parameters, CEffectCarrier* carrier,
                            const sEffectSelector& selector);

// The downcast holds only if MakeKind of the same T made the element; the table macros ensure this
// by naming one class for both.
template <class T>
void StartKind(CEffectElement* element, CCombatEffect* effect, const char* parameters,
               CEffectCarrier* carrier, const sEffectSelector&) {
  static_cast<T*>(element)->Init(effect, parameters, carrier);
}
// The smoke trail starts at the attacking character's weapon point (the factory gives this kind
// only a character source).
template <>
void StartKind<CRocketEngineSmokeElement>(CEffectElement* element, CCombatEffect* effect,
                                          const char* parameters, CEffectCarrier* carrier,
                                          const sEffectSelector&) {
  // The identity stays when the source is not a character. StartEffects refuses this kind in that
  // case, but StartEffectKind makes no such check, so the fallback counts.
  Matrix emitter{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  if (auto* character = dynamic_cast<CBaseCharacterObject*>(effect ? effect->GetSource() : nullptr))
    emitter = character->GetWeaponPointMatrix();
  static_cast<CRocketEngineSmokeElement*>(element)->Init(effect, parameters, emitter, carrier);
}
// The arc starts at the attacker's weapon point, along its own z axis, 3 units wide at most.
template <>
void StartKind<CElectricityElement>(CEffectElement* element, CCombatEffect* effect,
                                    const char* parameters, CEffectCarrier* carrier,
                                    const sEffectSelector&) {
  Vector from(0, 0, 0, 1);
  if (auto* character = dynamic_cast<CBaseCharacterObject*>(effect->GetSource())) {
    const Matrix point = character->GetWeaponPointMatrix();
    // The fourth row of the matrix holds the position. Without a character as source the arc
    // starts at the origin.
    from = Vector(point[3].x, point[3].y, point[3].z, 1);
  }
  static_cast<CElectricityElement*>(element)->Init(effect, parameters, from, Vector(0, 0, 0, 1),
                                                    3.0f, carrier);
}
// The sound follows the effect's source and picks its waves by the hit's material.
template <>
void StartKind<CSoundElement>(CEffectElement* element, CCombatEffect* effect,
                              const char* parameters, CEffectCarrier* carrier,
                              const sEffectSelector& selector) {
  static_cast<CSoundElement*>(element)->Init(effect, parameters, effect->GetSource(), carrier,
                                             selector.hitCode);
}
// The visualisations' kind is installed from the floor above and takes no hit selector.
void StartInstalledEfx3dVis(CEffectElement* element, CCombatEffect* effect, const char* parameters,
                            CEffectCarrier* carrier, const sEffectSelector&) {
  StartEfx3dVisElement(element, effect, parameters, carrier);
}
// The kinds a floor above installs (particles, billboards).
template <sInstalledKind* K>
CEffectElement* MakeInstalled() {
  // The pointer is read at each call, not when the table is built, so a kind installed later is
  // still found. Null tells the caller to skip the item.
  return K->Make ? K->Make() : nullptr;
}
template <sInstalledKind* K>
void StartInstalled(CEffectElement* element, CCombatEffect* effect, const char* parameters,
                    CEffectCarrier* carrier, const sEffectSelector&) {
  if (K->Init) K->Init(element, effect, parameters, carrier);
}
template <sInstalledKind* K>
void PrecacheInstalled(const char* parameters) {
  if (K->Precache) K->Precache(parameters);
}

// Takes no arguments, so that every class yields the same function type for the table; the
// parameters arrive later through start.
template <class T>
CEffectElement* MakeKind() {
  return new T;
}

// The last two are orders, not elements: they act on the effect or on the answer of StartEffects.
// Their entries have null make and start, so the flag must be tested before either is called.
enum eKindFlag { KIND_ELEMENT, KIND_DESTROY_ATTACKER, KIND_NO_COMMONS };

struct sEffectKind {
  const char* keyword;
  // In seconds, or kLifeOfSwordAnimation, which KindLife replaces by the length of the animation.
  double life;
  bool needsSourceCharacter;
  CEffectElement* (*make)();
  KindStarter start;
  eKindFlag flag;
};

// A kind with special start arguments needs its StartKind specialization declared above the table,
// since the table instantiates the template.
#define KIND(keyword, Class, life) {keyword, life, false, &MakeKind<Class>, &StartKind<Class>, KIND_ELEMENT}
// The installed kind is a template argument, so each gets plain functions of its own that fit the
// table's pointers.
#define INSTALLED_KIND(keyword, kind) \
  {keyword, kEndlessSeconds, false, &MakeInstalled<&kind>, &StartInstalled<&kind>, KIND_ELEMENT}
#define CHARACTER_KIND(keyword, Class, life) \
  {keyword, life, true, &MakeKind<Class>, &StartKind<Class>, KIND_ELEMENT}

// Compared in this order: the first keyword that matches makes the element.
const sEffectKind kKinds[] = {
    CHARACTER_KIND("sword-line", CSwordLineElement, kLifeOfSwordAnimation),
    CHARACTER_KIND("rocket-engine-smoke", CRocketEngineSmokeElement, kEndlessSeconds),
    CHARACTER_KIND("grenade-airwave", CGrenadeAirwaveElement, 0.2),
    KIND("mesh", CMeshElement, kEndlessSeconds),
    KIND("sound", CSoundElement, 0.05),
    CHARACTER_KIND("electricity", CElectricityElement, 0.05),
    {"destroy-attacker", 0, false, nullptr, nullptr, KIND_DESTROY_ATTACKER},
    {"no-commons", 0, false, nullptr, nullptr, KIND_NO_COMMONS},
    KIND("flat-torus", CFlatTorusElement, kEndlessSeconds),
    KIND("ghost-shadow", CGhostShadowElement, kEndlessSeconds),
    KIND("meat", CMeatElement, kEndlessSeconds),
    KIND("evil-one-attack-2-banan-w-rekach", CEvilOneAttackElement, kEndlessSeconds),
    KIND("transformation", CTransformationElement, kEndlessSeconds),
    KIND("flare", CFlareElement, kEndlessSeconds),
    KIND("object-whitness", CObjectWhitnessElement, kEndlessSeconds),
    KIND("quake", CQuakeElement, kEndlessSeconds),
    INSTALLED_KIND("particle", gParticleKind),
    KIND("light", CLightElement, kEndlessSeconds),
    KIND("vertex-flares", CVertexFlaresElement, kEndlessSeconds),
    KIND("fflines", CFFLinesElement, kEndlessSeconds),
    INSTALLED_KIND("billboard", gBillboardKind),
    INSTALLED_KIND("bullet-line", gBulletLineKind),
    KIND("flash-screen", CFlashScreenElement, kEndlessSeconds),
    KIND("smudge-mesh", CSmudgeMeshElement, kEndlessSeconds),
    KIND("appear-cylinder", CAppearCylinderElement, kEndlessSeconds),
    KIND("lens-flare", CLensFlareElement, kEndlessSeconds),
    KIND("phantom-character", CPhantomCharacterElement, kEndlessSeconds),
    KIND("ice-crystal", CIceCrystalElement, kEndlessSeconds),
    KIND("astaroths-blast", CAstarothsBlastElement, kEndlessSeconds),
    KIND("astaroths-ball", CAstarothsBallElement, kEndlessSeconds),
    KIND("knock-stars", CKnockStarsElement, kEndlessSeconds),
    KIND("light-sword-fire", CLightSwordFireElement, kEndlessSeconds),
    KIND("hypnosis-circles", CHypnosisCirclesElement, kEndlessSeconds),
    KIND("bloody-eagle-ball", CBloodyEagleBallElement, kEndlessSeconds),
    KIND("bloody-eagle-expl", CBloodyEagleExplElement, kEndlessSeconds),
    KIND("run-animation", CRunAnimationElement, kEndlessSeconds),
    KIND("paralyze", CParalyzeElement, kEndlessSeconds),
    {"efx3dvis", kEndlessSeconds, false, &MakeEfx3dVisElement, &StartInstalledEfx3dVis,
     KIND_ELEMENT},
    KIND("ast-prad-vis", CAstPradVisElement, kEndlessSeconds),
    KIND("set-shader", CSetShaderElement, kEndlessSeconds),
    KIND("line-of-sight", CLineOfSightElement, kEndlessSeconds),
    KIND("cosik", CCosikElement, kEndlessSeconds),
    KIND("shock-camera", CShockCameraElement, kEndlessSeconds),
};

#undef KIND
#undef INSTALLED_KIND
#undef CHARACTER_KIND

// The answer points into the static table and is not to be freed. Null for an unknown keyword and
// for an item whose kind was left empty.
const sEffectKind* FindKind(const sSpan& kind) {
  for (const sEffectKind& entry : kKinds)
    if (kind.Is(entry.keyword)) return &entry;
  return nullptr;
}

// The shot the items fly on: from the weapon point (or the source's position) towards the aimed
// point.
CProjectileElement* MakeProjectile(CCombatEffect* effect, int phase, double nowSeconds,
                                   int trajectory, float speed, float parameterA) {
  // Without a source the shot starts at the origin.
  CVector3 from(0, 0, 0);
  if (CBaseObject* source = effect->GetSource()) {
    if (auto* character = dynamic_cast<CBaseCharacterObject*>(source))
      from = CVector3(character->GetWeaponPointMatrix()[3]);
    else
      from = CVector3(source->locationMatrix[3]);
  }
  CVector3 direction = effect->TargetPoint - from;
  const float length = direction.length();
  // Scales to length 1: an offset of (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8). When the
  // aimed point is the start itself the direction stays zero, which avoids a division by zero.
  if (length > 0) direction = direction * (1.0f / length);
  auto* projectile = new CProjectileElement;
  projectile->SetTiming(phase, nowSeconds, kProjectileLife);
  projectile->Init(effect, trajectory, speed, parameterA, from, direction);
  return projectile;
}

// Cuts the copy at "#" into its non-empty items; answers how many, at most the limit.
int CutItems(const char* text, size_t length, sSpan* items, int limit) {
  int count = 0;
  bool warned = false;
  const char* const end = text + length;
  for (const char* p = text; p < end;) {
    const char* hash = FindIn(p, size_t(end - p), '#');
    const char* itemEnd = hash ? hash : end;
    // A leading "#" or two in a row give an empty piece, which is dropped: "#a##b" yields a and b.
    // Text before the first "#" is an item too.
    if (itemEnd > p) {
      // Past the limit nothing more is stored, so the array cannot overrun; the loop goes on, but
      // warns only once.
      if (count < limit) {
        items[count++] = {p, size_t(itemEnd - p)};
      } else if (!warned) {
        CConsole::print(2, "Effect string: items after the %dth are ignored", limit);
        warned = true;
      }
    }
    // After the last item this is end + 1, which ends the loop. The terminator that callers keep
    // behind the text leaves that pointer within the bounds of the buffer.
    p = itemEnd + 1;
  }
  return count;
}

// The text's length within the limit, with a warning when it is cut.
size_t LimitedLength(const char* text) {
  const size_t length = std::strlen(text);
  if (length <= kEffectTextLimit) return length;
  CConsole::print(2, "Effect string: text longer than %d characters is cut", int(kEffectTextLimit));
  // With its terminator a text of this length exactly fills the copy in StartEffects.
  return kEffectTextLimit;
}

// The item's parameters as the kinds read them: "\n" becomes a line feed and a blank.
void CopyParameters(const sSpan& parameters, char* out) {
  // The caller's buffer must hold the parameters, cut to kEffectParameterLimit, and one terminator
  // more.
  size_t length = parameters.length;
  if (length > kEffectParameterLimit) {
    CConsole::print(2, "Effect string: parameters longer than %d characters are cut",
                    int(kEffectParameterLimit));
    length = kEffectParameterLimit;
  }
  std::memcpy(out, parameters.begin, length);
  out[length] = '\0';
  // Written as i + 1 < length because length - 1 would wrap round to a huge number for empty
  // parameters.
  for (size_t i = 0; i + 1 < length; ++i)
    if (out[i] == '\\' && out[i + 1] == 'n') {
      // Two characters replace two, so the length and all later positions stay the same.
      out[i] = '\n';
      out[i + 1] = ' ';
    }
}

double KindLife(const sEffectKind& kind, CBaseCharacterObject* character) {
  // The exact comparison works because the marker is copied from the constant, never calculated.
  if (kind.life != kLifeOfSwordAnimation) return kind.life;
  return character ? double(character->GetAnimationTimeByUniid(kSwordLineAnimation)) : 0.0;
}

}  // namespace

// Null brings the kind table back.
void SetEffectKindMaker(EffectKindMaker maker) { gKindMaker = maker; }

bool StartEffects(CCombatEffect* effect, int phase, const char* text, int trajectory, float speed,
                  float parameterA, CEffectCarrier* carrier, const sEffectSelector& selector) {
  // Nothing to start also means no "no-commons", so the common string may still follow.
  if (!text || !effect) return true;
  // Read once, so that the projectile and all items of this call share one start time.
  const double nowSeconds = NowSeconds();
  // A carrier passed in takes precedence over the trajectory. The projectile is made once, before
  // the loop, so that all items fly on the same one.
  if (!carrier && trajectory != 0)
    carrier = MakeProjectile(effect, phase, nowSeconds, trajectory, speed, parameterA);

  // Every item is cut from a copy before any starts: a kind's start may change the text.
  char copy[kEffectTextLimit + 1];
  const size_t length = LimitedLength(text);
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  sSpan items[kEffectItemLimit];
  const int count = CutItems(copy, length, items, kEffectItemLimit);

  // Stays true until a selected "no-commons" clears it; nothing sets it back.
  bool common = true;
  // One buffer serves all items and the next one overwrites it, so a kind that needs the text
  // after its start must keep its own copy.
  char parameters[kEffectParameterLimit + 1];
  for (int i = 0; i < count; ++i) {
    sItemPieces item;
    // A malformed item is passed over without a message and the rest still start.
    if (!FindPieces(items[i].begin, items[i].length, item)) continue;
    // Comes before the selection, so the message appears whatever the phase.
    if (item.qualifierTooLong)
      CConsole::print(2, "Effect string: a qualifier of %d characters or more never matches",
                      int(kEffectNameLimit + 1));
    if (!Selected(item, phase, selector)) continue;
    if (gGameDebugFeel && gGameDebugFeel->Report_started_effects) {
      const CBaseObject* source = effect->GetSource();
      const CBaseObject* target = effect->GetTarget();
      // The spans are not terminated, so each is printed with its length; a null one has length 0
      // and prints as an empty string.
      CConsole::print("%.2f: Effect #%.*s[%.*s](%.*s) started [%s -- %s]", nowSeconds,
                      int(item.tag.length), item.tag.begin ? item.tag.begin : "",
                      int(item.qualifier.length), item.qualifier.begin ? item.qualifier.begin : "",
                      int(item.kind.length), item.kind.begin ? item.kind.begin : "",
                      source ? source->Name : "", target ? target->Name : "");
    }
    // A null kind is not dropped yet, because gKindMaker may know names that the table does not.
    const sEffectKind* kind = FindKind(item.kind);
    if (kind && kind->flag == KIND_DESTROY_ATTACKER) {
      // Only sets the mark on the effect; the items after it still start.
      effect->DestroySource = true;
      continue;
    }
    if (kind && kind->flag == KIND_NO_COMMONS) {
      // Holds back the common string, not this one: later items of this text start as usual.
      common = false;
      continue;
    }
    // Null both for no source and for a source that is not a character.
    auto* character = dynamic_cast<CBaseCharacterObject*>(effect->GetSource());
    if (kind && kind->needsSourceCharacter && !character) {
      CConsole::print(2, "Effect string: \"%s\" needs a character as the effect's source",
                      kind->keyword);
      continue;
    }
    CopyParameters(item.parameters, parameters);
    if (gKindMaker) {
      // A test's stand-ins take every kind; they attach as the kinds do.
      const std::string name(item.kind.begin ? item.kind.begin : "", item.kind.length);
      CEffectElement* element = gKindMaker(effect, name.c_str(), parameters);
      if (!element) continue;
      // A name outside the table has no life of its own and gets the endless one.
      element->SetTiming(phase, nowSeconds, kind ? KindLife(*kind, character) : kEndlessSeconds);
      element->Attach(effect, carrier);
      continue;
    }
    if (!kind) continue;
    CEffectElement* element = kind->make();
    if (!element) continue;  // a kind that a floor above has not installed
    // Set before start, so that the kind's Init can already find its phase, start and life.
    element->SetTiming(phase, nowSeconds, KindLife(*kind, character));
    // No Attach follows as in the gKindMaker branch: attaching is left to the kind's own Init,
    // which gets the carrier for it.
    kind->start(element, effect, parameters, carrier, selector);
  }
  return common;
}

CEffectElement* StartEffectKind(CCombatEffect* effect, const char* kindName, int phase,
                                double startSeconds, double lifeSeconds, const char* parameters) {
  // In this function null means that no element was made; callers have to expect it.
  if (!effect || !kindName) return nullptr;
  if (gKindMaker) {
    CEffectElement* element = gKindMaker(effect, kindName, parameters ? parameters : "");
    if (!element) return nullptr;
    element->SetTiming(phase, startSeconds, lifeSeconds);
    element->Attach(effect, nullptr);
    return element;
  }
  sSpan name;
  name.begin = kindName;
  name.length = std::strlen(kindName);
  const sEffectKind* kind = FindKind(name);
  // Flag entries have to stop here, since their make is null.
  if (!kind || kind->flag != KIND_ELEMENT) return nullptr;
  CEffectElement* element = kind->make();
  if (!element) return nullptr;  // a kind that a floor above has not installed
  // The caller's life replaces the table's, even for "sword-line", so KindLife is not asked.
  element->SetTiming(phase, startSeconds, lifeSeconds);
  // There is no carrier, and the default selector gives hit code 0, which is what a sound started
  // this way receives.
  kind->start(element, effect, parameters ? parameters : "", nullptr, sEffectSelector());
  return element;
}

// ---- precaching ----

namespace {

// The precache item limits: more items than a string starts, shorter kind names.
constexpr int kPrecacheItemLimit = 1024;
constexpr size_t kPrecacheKindLimit = 126;

// What a kind loads in advance from its parameter text; the kinds whose entry is empty load
// nothing yet. Compared in this order.
struct sKindPrecache {
  const char* keyword;
  void (*precache)(const char* parameters);
};
// A kind without a row here can still start, but nothing is loaded for it beforehand. A new kind
// with things to load therefore needs a row in both tables.
const sKindPrecache kPrecaches[] = {
    {"flat-torus", &CFlatTorusElement::Precache},
    {"ghost-shadow", &CMeshElement::Precache},
    {"meat", &CMeatElement::Precache},
    {"mesh", &CMeshElement::Precache},
    {"flare", &CFlareElement::Precache},
    {"particle", &PrecacheInstalled<&gParticleKind>},
    {"vertex-flares", &CVertexFlaresElement::Precache},
    {"billboard", &PrecacheInstalled<&gBillboardKind>},
    {"bullet-line", &PrecacheInstalled<&gBulletLineKind>},
    {"smudge-mesh", &CMeshElement::Precache},
    {"appear-cylinder", &CAppearCylinderElement::Precache},
    {"efx3dvis", &PrecacheEfx3dVisElement},
    {"fflines", &CFFLinesElement::Precache},
    {"sound", &CSoundElement::Precache},
    {"sword-line", &CSwordLineElement::Precache},
    {"rocket-engine-smoke", &CRocketEngineSmokeElement::Precache},
    {"electricity", &CElectricityElement::Precache},
    {"evil-one-attack-2-banan-w-rekach", &CEvilOneAttackElement::Precache},
    {"ice-crystal", &CIceCrystalElement::Precache},
    {"grenade-airwave", &CGrenadeAirwaveElement::Precache},
    {"ast-prad-vis", &CAstPradVisElement::Precache},
};

}  // namespace

void PrecacheEffectString(const char* text) {
  if (!text) return;
  std::string copy(text, LimitedLength(text));
  // The spans point into the string above, which must stay unchanged while they are in use.
  std::vector<sSpan> items(kPrecacheItemLimit);
  const int count = CutItems(copy.data(), copy.size(), items.data(), kPrecacheItemLimit);
  std::string parameters;
  for (int i = 0; i < count; ++i) {
    sItemPieces item;
    // Tag and qualifier are not looked at: the items of every phase are loaded, as it is not yet
    // known which will run.
    if (!FindPieces(items[i].begin, items[i].length, item)) continue;
    if (item.kind.length > kPrecacheKindLimit) continue;
    for (const sKindPrecache& entry : kPrecaches) {
      if (!item.kind.Is(entry.keyword)) continue;
      if (entry.precache) {
        // One more than the text for the terminator: 10 characters need 11 bytes, and the cut at
        // 31999 makes 32000 the most.
        parameters.resize(std::min(item.parameters.length, kEffectParameterLimit) + 1);
        CopyParameters(item.parameters, &parameters[0]);
        entry.precache(parameters.c_str());
      }
      // The first matching keyword ends the search, even when its entry loads nothing.
      break;
    }
  }
}

void PrecacheTemplateEffects(const CBaseTemplate* t) {
  if (!t) return;
  // The kind bits tell which class the template really is, and the downcasts below rely on them.
  const uint32_t kinds = t->GetFlags();
  if (kinds & kWeaponKind) PrecacheEffectString(static_cast<const CWeaponTemplate*>(t)->Effect_params.c_str());
  if (kinds & kWeaponModuleKind)
    PrecacheEffectString(static_cast<const CWeaponModuleTemplate*>(t)->Effect_params.c_str());
  // Runs for weapons and modules too, after their own string. An empty string has no items and
  // loads nothing.
  PrecacheEffectString(t->Special_effects.c_str());
}

namespace {

// The template manager precaches through the effect hooks.
struct sPrecacheHooks {
  // Runs while the program's static objects are built, so the hooks are filled without a call from
  // outside; gEffectHooks must not be reset afterwards.
  sPrecacheHooks() {
    gEffectHooks.PrecacheEffectString = &PrecacheEffectString;
    gEffectHooks.PrecacheTemplateEffects = &PrecacheTemplateEffects;
    // Captures nothing, so it converts to a plain function pointer. Trajectory 0 means no
    // projectile, and the name counts only in phases 9 and 10.
    gEffectHooks.StartNamedEffects = [](CCombatEffect* effect, int phase, const char* text,
                                        const char* name) {
      sEffectSelector selector;
      selector.name = name;
      return StartEffects(effect, phase, text, 0, 0, 0, nullptr, selector);
    };
    gEffectHooks.StartEffectKind = &StartEffectKind;
  }
} gPrecacheHooks;

}  // namespace
