#include "effects/EffectStrings.h"

#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "characters/BaseCharacterObject.h"
#include "core/Console.h"
#include "effects/ProjectileElement.h"
#include "properties/GameDebugFeel.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/EffectElement.h"
#include "world/objects/BaseObject.h"

namespace {

constexpr int kPhaseHit = 2;
constexpr int kPhaseStart = 4;
constexpr int kPhaseNamedFirst = 9;
constexpr double kEndlessSeconds = 2147483648.0;
constexpr double kProjectileLife = 10.0;
constexpr int kHitBody = 1;

EffectKindMaker gKindMaker = nullptr;

// The pieces of one item "tag[qualifier](kind)parameters".
struct sEffectItem {
  std::string tag;
  std::string qualifier;
  std::string kind;
  std::string parameters;
};

bool Equal(const std::string& a, const char* b) { return b && strcasecmp(a.c_str(), b) == 0; }

// False when the item has no "(" followed by a ")".
bool SplitItem(const std::string& item, sEffectItem& out) {
  const size_t open = item.find('(');
  const size_t close = item.find(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  out.kind = item.substr(open + 1, close - open - 1);
  out.parameters = item.substr(close + 1);
  // "\n" in the parameters becomes a line feed and a blank: the length stays the same.
  for (size_t i = 0; i + 1 < out.parameters.size(); ++i)
    if (out.parameters[i] == '\\' && out.parameters[i + 1] == 'n') {
      out.parameters[i] = '\n';
      out.parameters[i + 1] = ' ';
    }
  const std::string before = item.substr(0, open);
  const size_t tagStart = before.find_first_not_of(" \t[(");
  out.tag.clear();
  if (tagStart != std::string::npos) {
    const size_t tagEnd = before.find_first_of(" \t[(", tagStart);
    out.tag = before.substr(tagStart, tagEnd == std::string::npos ? std::string::npos
                                                                  : tagEnd - tagStart);
  }
  const size_t qOpen = item.find('[');
  const size_t qClose = item.find(']');
  out.qualifier = qOpen != std::string::npos && qClose != std::string::npos && qClose > qOpen
                      ? item.substr(qOpen + 1, qClose - qOpen - 1)
                      : std::string();
  return true;
}

// Whether the hit qualifier admits the hit code. Material names need the environment's material
// list, which the hit kinds bring: until then a material qualifier starts nothing.
bool QualifierAdmits(const std::string& qualifier, int hitCode) {
  if (qualifier.empty()) return true;
  if (Equal(qualifier, "body")) return hitCode == kHitBody;
  if (Equal(qualifier, "-body")) return hitCode != kHitBody;
  return false;
}

bool Selected(const sEffectItem& item, int phase, const sEffectSelector& selector) {
  if (item.tag.empty()) return phase == kPhaseStart;
  static const char* const kPhaseTags[] = {"BE", "AT", "HT", nullptr, nullptr,
                                           "P0", "P1", "P2", "P3"};
  if (phase >= kPhaseNamedFirst) return Equal(item.tag, selector.name);
  if (phase < 0 || phase >= int(sizeof(kPhaseTags) / sizeof(kPhaseTags[0])) ||
      !kPhaseTags[phase] || !Equal(item.tag, kPhaseTags[phase]))
    return false;
  return phase != kPhaseHit || QualifierAdmits(item.qualifier, selector.hitCode);
}

CGameTime Now() { return CGameTime(CBaseObject::GetGameTicks()); }

// The shot the items fly on: from the weapon point (or the source's position) towards the aimed
// point.
CProjectileElement* MakeProjectile(CCombatEffect* effect, int phase, int trajectory, float speed,
                               float parameterA) {
  CVector3 from(0, 0, 0);
  if (CBaseObject* source = effect->GetSource()) {
    if (auto* character = dynamic_cast<CBaseCharacterObject*>(source))
      from = CVector3(character->GetWeaponPointMatrix()[3]);
    else
      from = CVector3(source->locationMatrix[3]);
  }
  CVector3 direction = effect->TargetPoint - from;
  const float length = direction.length();
  if (length > 0) direction = direction * (1.0f / length);
  auto* projectile = new CProjectileElement;
  projectile->SetTiming(phase, double(Now().Value) / CGlobalTimer::GetFrequency(),
                        kProjectileLife);
  projectile->Init(effect, trajectory, speed, parameterA, from, direction);
  return projectile;
}

}  // namespace

void SetEffectKindMaker(EffectKindMaker maker) { gKindMaker = maker; }

bool StartEffects(CCombatEffect* effect, int phase, const char* text, int trajectory, float speed,
                  float parameterA, CEffectCarrier* carrier, const sEffectSelector& selector) {
  if (!text || !effect) return true;
  // Every item is cut before any starts: a kind's start may not change the text under the walk.
  std::vector<std::string> items;
  for (const char* p = text;;) {
    if (*p == '#') ++p;
    const char* end = std::strchr(p, '#');
    items.emplace_back(p, end ? size_t(end - p) : std::strlen(p));
    if (!end) break;
    p = end;
  }
  bool common = true;
  const double nowSeconds = double(Now().Value) / CGlobalTimer::GetFrequency();
  if (!carrier && trajectory != 0)
    carrier = MakeProjectile(effect, phase, trajectory, speed, parameterA);
  for (const std::string& piece : items) {
    sEffectItem item;
    if (!SplitItem(piece, item) || !Selected(item, phase, selector)) continue;
    if (gGameDebugFeel && gGameDebugFeel->Report_started_effects) {
      const CBaseObject* source = effect->GetSource();
      const CBaseObject* target = effect->GetTarget();
      CConsole::print("%.2f: Effect #%s[%s](%s) started [%s -- %s]", nowSeconds,
                      item.tag.c_str(), item.qualifier.c_str(), item.kind.c_str(),
                      source ? source->Name : "", target ? target->Name : "");
    }
    if (Equal(item.kind, "destroy-attacker")) {
      effect->DestroySource = true;
      continue;
    }
    if (Equal(item.kind, "no-commons")) {
      common = false;
      continue;
    }
    CEffectElement* element =
        gKindMaker ? gKindMaker(effect, item.kind.c_str(), item.parameters.c_str()) : nullptr;
    if (!element) continue;
    element->SetTiming(phase, nowSeconds, kEndlessSeconds);
    element->Attach(effect, carrier);
  }
  return common;
}
