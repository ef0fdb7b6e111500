/*
 * Creates a temporary character beside the effect's source and removes it when the element ends.
 * Init only queues the creation, with the element's handle in the request; PlaceCreated runs
 * later, finds the element by that handle and puts the character on a free spot near the source.
 * UpdateState then starts the appearing effect once, and at the end starts the death effect and
 * queues the deletion. The handle table links the two halves, so an element may vanish while its
 * request is still waiting.
 */
#include "effects/PhantomCharacterElement.h"

#include <cmath>
#include <unordered_map>

#include "characters/BaseCharacterObject.h"
#include "core/Console.h"
#include "effects/EffectKindTexture.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/EffectHooks.h"
#include "world/manager/EffectParameters.h"
#include "world/manager/ObjectManager.h"
#include "world/templates/BaseTemplate.h"
#include "world/templates/TemplateManager.h"

namespace {

constexpr double kEndlessSeconds = 2147483648.0;

// The live elements by handle; handles are never reused, so a stale one finds nothing.
std::unordered_map<uint32_t, CPhantomCharacterElement*>& Handles() {
  // A local static is built on first use, so the table is ready whatever the order of static
  // initialisation.
  static std::unordered_map<uint32_t, CPhantomCharacterElement*> handles;
  return handles;
}
uint32_t gNextHandle = 0;

void StartNamedEffect(CBaseObject* object, const char* name) {
  if (object && gEffectHooks.StartSpecialEffect)
    gEffectHooks.StartSpecialEffect(object, name, kEndlessSeconds, 0, nullptr);
}

CVector3 Row(const Matrix& m, int i) {
  // Scaled to unit length, so a scaled source does not stretch the offsets. A zero row is returned
  // as it is, to avoid dividing by zero.
  CVector3 r(m[i].x, m[i].y, m[i].z);
  const float length = r.length();
  return length > 0 ? r * (1.0f / length) : r;
}

}  // namespace

// Offsets along the source's x, y and z axes, tried in this order, so the earlier entries are
// preferred. The y value is 0 throughout: candidates start at the source's height along its own
// axes.
const float CPhantomCharacterElement::kOffsetTable[kOffsets][3] = {
    {0, 0, 20},   {-20, 0, 20},  {20, 0, 20},  {-40, 0, 20},  {40, 0, 20},  {0, 0, -20},
    {-20, 0, -20}, {20, 0, -20}, {-40, 0, -20}, {40, 0, -20}, {0, 0, 40},   {-20, 0, 40},
    {20, 0, 40},  {-40, 0, 40},  {40, 0, 40},  {0, 0, -40},   {-20, 0, -40}, {20, 0, -40},
    {-40, 0, -40}, {40, 0, -40}, {-20, 0, 0},  {20, 0, 0},    {-40, 0, 0},  {40, 0, 0}};

CPhantomCharacterElement::CPhantomCharacterElement() {
  handle = ++gNextHandle;
  // After the counter wraps round, 0 is skipped, so no element is given the handle 0.
  if (handle == 0) handle = ++gNextHandle;
  Handles()[handle] = this;
}

// From here on FromHandle finds nothing, and PlaceCreated deletes a character that arrives late.
CPhantomCharacterElement::~CPhantomCharacterElement() { Handles().erase(handle); }

CPhantomCharacterElement* CPhantomCharacterElement::FromHandle(uint32_t h) {
  auto found = Handles().find(h);
  return found == Handles().end() ? nullptr : found->second;
}

void CPhantomCharacterElement::Init(CCombatEffect* effect, const char* parameters,
                                    CEffectCarrier* carrierElement) {
  Attach(effect, carrierElement);
  phantom.Clear();
  placed = 0;
  char templateName[CEffectParameterText::kTokenSize] = {};
  // Starts from the span already set; without a "life" parameter endTime is left untouched.
  float life = EffectSeconds(endTime, startTime);
  bool lifeGiven = false;
  CEffectParameterText text(parameters ? parameters : "");
  while (text.Next()) {
    if (ParseEffectString(text, "name", templateName, sizeof(templateName))) continue;
    if (ParseEffectFloat(text, "life", life)) lifeGiven = true;
  }
  // A negative, infinite or NaN life becomes 0, so the element ends at its start time.
  if (lifeGiven) endTime = startTime + EffectTicks(std::isfinite(life) && life > 0 ? life : 0);
  if (!templateName[0] || !gTemplateManager || !gObjectManager) return;
  const int slot = gTemplateManager->FindTemplateByFileName(templateName);
  CBaseTemplate* t = slot >= 0 ? gTemplateManager->GetTemplate(slot) : nullptr;
  if (!t || !(t->GetFlags() & OBJ_CHARACTER)) {
    CConsole::print(2, "phantom-character: \"%s\" is no character template", templateName);
    return;
  }
  request.Reset();
  // A number travels with the request instead of a pointer, because the element may be destroyed
  // before the object is made.
  request.PutUInt(handle);
  gObjectManager->QueueCreateObject(t, &PlaceCreated, &request);
}

void CPhantomCharacterElement::PlaceCreated(CBaseObject* created, sThreadMessage& block) {
  CPhantomCharacterElement* element = FromHandle(block.GetUInt());
  if (!element) {
    // Nothing else would ever end a phantom whose element is gone.
    if (created && gObjectManager) gObjectManager->QueueDeleteObject(created);
    return;
  }
  element->phantom.Set(created);
  element->Place(dynamic_cast<CBaseCharacterObject*>(created));
  // Tells UpdateState to start the appearing effect. It is set after Place, so the effect starts
  // with the character already in position.
  element->placed = 1;
}

void CPhantomCharacterElement::Place(CBaseCharacterObject* c) {
  auto* source = dynamic_cast<CBaseCharacterObject*>(owner ? owner->GetSource() : nullptr);
  if (!c || !source) return;
  // The character faces as the source does before any spot is tried.
  c->SetRotation(source->GetRotation());
  const Vector p = source->GetPosition();
  const Matrix& frame = source->locationMatrix;
  const CVector3 x = Row(frame, 0), y = Row(frame, 1), z = Row(frame, 2);
  for (int k = 1; k <= kRings; ++k) {
    for (const float* o : kOffsetTable) {
      // Each ring multiplies the whole table: on ring 2 the offset (-20, 0, 20) becomes (-40, 0,
      // 40). Near spots are tried before far ones.
      const CVector3 d = (x * o[0] + y * o[1] + z * o[2]) * float(k);
      const Vector candidate(p.x + d.x, p.y + d.y, p.z + d.z, 1);
      c->SetPosition(candidate);
      // The height is read back after SetStartingTile, so a spot that leaves the character too far
      // above or below the candidate is passed over. If none fits, the character stays at the last
      // one tried.
      if (c->SetStartingTile() &&
          std::fabs(candidate.y - c->GetPosition().y) < kHeightTolerance)
        return;
    }
  }
}

void CPhantomCharacterElement::UpdateState(CCombatEffect* effect, const CGameTime& now) {
  auto* character = dynamic_cast<CBaseCharacterObject*>(phantom.Get());
  // Done before the base update, so that the shortened end is in place when the state is worked
  // out.
  if (character && character->Dead) endTime = startTime;
  CEffectElement::UpdateState(effect, now);
  if (state == STATE_RUNNING && placed) {
    StartNamedEffect(phantom.Get(), "Appear");
    // Cleared so that the appearing effect starts once, not on each update.
    placed = 0;
  }
  if (state == STATE_FINISHED) {
    if (CBaseObject* gone = phantom.Get()) {
      StartNamedEffect(gone, "Death");
      // Deferred: the effects walk that updates this element must not lose objects under it.
      if (gObjectManager) gObjectManager->QueueDeleteObject(gone);
    }
    // With the reference empty, later updates in the finished state do not start the death effect
    // or queue the deletion again.
    phantom.Clear();
  }
}

void CPhantomCharacterElement::OnObjectRemoved(const CBaseObject* object) {
  // An object deleted by other code is forgotten here, so the element does not act on it again.
  if (phantom.Is(object)) phantom.Clear();
}

void CPhantomCharacterElement::OnObjectReplaced(CBaseObject* old, CBaseObject* replacement) {
  // The phantom is followed to its replacement, so that this new object is the one removed at the
  // end.
  if (phantom.Is(old)) phantom.Set(replacement);
}
