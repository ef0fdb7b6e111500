/*
 * Runs the elements of one combat effect. An update steps every element on a shifted clock,
 * carries out a pending destruction of the source, then removes the finished elements; drawing
 * reaches only running elements inside the view. Rules of the attack itself are called through
 * gEffectHooks, each hook tested for null first. An element's Remove may shrink the list by more
 * than one, so loops that can trigger it read the list afresh.
 */
#include "world/manager/CombatEffect.h"

#include "core/Console.h"
#include "properties/GameDebugFeel.h"
#include "render/NRAEffects.h"
#include "render/RenderShader.h"
#include "script/LuaSystem.h"
#include "world/manager/EffectElement.h"
#include "world/manager/EffectHooks.h"
#include "world/manager/ObjectManager.h"
#include "world/objects/BaseObject.h"
#include "world/objects/ItemObject.h"

namespace {

// Indexed by the result value, so the order must follow the result codes: 6 reads "HIT!".
const char* const kResultNames[] = {"None",     "Out of Range",     "Invalid Angle", "No Target",
                                    "Roll Missed", "No Line Of Sight", "HIT!"};

CGameTime Now() { return CGameTime(CBaseObject::GetGameTicks()); }

const float kWhite[4] = {1, 1, 1, 1};

}  // namespace

template <class Visit>
void CCombatEffect::ForEachVisibleElement(int flag, Visit visit) {
  // Any nonzero flag visits nothing, so DrawElements draws for flag 0 alone.
  if (flag || (gRenderDrawFilter & DRAW_FILTER_EFFECTS)) return;
  const bool boxes = gGameDebugFeel && gGameDebugFeel->Display_sfx_bounding_boxes;
  const bool report = gGameDebugFeel && gGameDebugFeel->Report_efx3d_rendering;
  for (size_t i = 0; i < Elements.size(); ++i) {
    CEffectElement* element = Elements[i];
    if (element->state != CEffectElement::STATE_RUNNING || !element->IsDrawnByEffect()) continue;
    CBoundingBox box;
    element->GetWorldBounds(box);
    // The debug box shows every element the effect draws, culled or not.
    if (boxes) gNRAEffects.DrawWireBox(box, kWhite);
    const bool inView = box.IsInFrustum();
    if (report) {
      const CBaseObject* source = GetSource();
      CConsole::print("%f: vis %s.%s.%d = %d", double(Now().Value) / CGlobalTimer::GetFrequency(),
                      source ? source->Name : "", Name, int(i), inView ? 1 : 0);
    }
    if (inView) visit(element);
  }
}

CCombatEffect::CCombatEffect() = default;

CCombatEffect::~CCombatEffect() {
  if (CBaseObject* source = GetSource())
    if (gEffectHooks.ForgetAttack) gEffectHooks.ForgetAttack(source, this);
  // Re-read every time: an element may take others (what it carries) along.
  while (!Elements.empty()) Elements.front()->Remove(this);
  // The manager must let go of the effect before its memory does, or a later walk over the effects
  // would step onto it.
  CObjectManager* manager = gObjectManager;
  if (manager) {
    manager->ForgetEffect(this);
    manager->RemoveObjectFromAttacksList(this);
    manager->RemoveObjectFromEffectsList(this);
  }
  if (gGameDebugFeel && gGameDebugFeel->Report_attack_results)
    if (CBaseObject* source = GetSource())
      CConsole::print("%f: %s result = %s", double(Now().Value) / CGlobalTimer::GetFrequency(),
                      source->Name, GetResultName(Result));
  // -1 means no reference is held; any other is given back so that Lua can collect what it pinned.
  if (DamageScriptRef != -1) gLua.Unref(DamageScriptRef);
}

const char* CCombatEffect::GetResultName(int result) {
  // Both ends are checked: -1 or 7 yields the RESULT_NONE name instead of a read outside the
  // table.
  return result >= 0 && result < int(sizeof(kResultNames) / sizeof(kResultNames[0]))
             ? kResultNames[result]
             : kResultNames[RESULT_NONE];
}

CItemObject* CCombatEffect::GetWeapon() const {
  // The cast is unchecked and relies on Weapon holding an item object, as SetWeapon's parameter
  // demands.
  return static_cast<CItemObject*>(Weapon.Get());
}

void CCombatEffect::SetWeapon(CItemObject* weapon) { Weapon.Set(weapon); }

void CCombatEffect::OnObjectRemoved(const CBaseObject* object) {
  if (!object || !(IsSource(object) || IsTarget(object))) return;
  // The elements hear of it while Source and Target still name the object; both are cleared
  // afterwards.
  for (size_t i = 0; i < Elements.size(); ++i) Elements[i]->OnObjectRemoved(object);
  if (IsSource(object)) Source.Clear();
  if (IsTarget(object)) Target.Clear();
  if (PreciseHit.object.Is(object)) PreciseHit.object.Clear();
}

void CCombatEffect::DrawElements(int flag) {
  ForEachVisibleElement(flag, [](CEffectElement* element) { element->Draw(); });
}

void CCombatEffect::DrawElementPasses() {
  // The kinds with their own GL calls draw after the pools have been flushed, pass by pass.
  std::vector<CEffectElement*> visible;
  // Visibility is settled once, so all three passes cover the same elements and the debug boxes
  // and report lines come out once, not per pass.
  ForEachVisibleElement(0, [&visible](CEffectElement* element) { visible.push_back(element); });
  // Every element finishes a pass before the next begins: A and B draw as A0 B0 A1 B1 A2 B2.
  for (int pass = 0; pass < 3; ++pass)
    for (CEffectElement* element : visible) element->DrawPass(pass);
}

void CCombatEffect::OnObjectReplaced(CBaseObject* old, CBaseObject* replacement) {
  if (!old) return;
  // Unlike on removal, the handles change first, so the elements already find the replacement
  // through them.
  if (IsSource(old)) Source.Set(replacement);
  if (IsTarget(old)) Target.Set(replacement);
  if (PreciseHit.object.Is(old)) PreciseHit.object.Set(replacement);
  for (size_t i = 0; i < Elements.size(); ++i) Elements[i]->OnObjectReplaced(old, replacement);
}

int CCombatEffect::SendEvent(int32_t code) {
  const CGameTime now = Now();
  // An element may remove itself: the next one then moves into its place and still hears it.
  for (size_t i = 0; i < Elements.size();) {
    CEffectElement* element = Elements[i];
    element->OnEvent(now, code);
    // The size is tested first: when the last element has removed itself, nothing is left at i to
    // compare.
    if (i < Elements.size() && Elements[i] == element) ++i;
  }
  // The elements left after the event, not how many heard it.
  return int(Elements.size());
}

void CCombatEffect::Update(const CGameTime& now) {
  if (gEffectHooks.UpdateAttack) gEffectHooks.UpdateAttack(this, now);
}

// Only marks elements finished; the next UpdateElements removes them. Those without
// abortWithAttack run on after the attack has ended.
void CCombatEffect::StopElements() {
  for (CEffectElement* element : Elements)
    if (element->abortWithAttack) element->state = CEffectElement::STATE_FINISHED;
  AttackState = ATTACK_ENDED;
}

// Spares no element and calls StopAt before marking each finished, but leaves AttackState alone.
void CCombatEffect::StopAllElements() {
  const CGameTime now = Now();
  for (CEffectElement* element : Elements) {
    element->StopAt(now);
    element->state = CEffectElement::STATE_FINISHED;
  }
}

void CCombatEffect::StartPhase(int n) {
  if (gEffectHooks.StartPhase) gEffectHooks.StartPhase(this, n);
}

void CCombatEffect::UpdateElements(const CGameTime& now) {
  ClockSeconds = float(double(now.Value) / CGlobalTimer::GetFrequency());
  // TimeShift is in seconds and becomes ticks here: 0.5 puts the elements' clock half a second
  // ahead, while ClockSeconds stays unshifted.
  const CGameTime clock =
      now + CGameTime(int64_t(double(TimeShift) * CGlobalTimer::GetFrequency()));
  for (size_t i = 0; i < Elements.size(); ++i) Elements[i]->UpdateState(this, clock);
  DestroyPendingSource();
  // The count is read again after every removal: a projectile takes what it carries along.
  for (size_t i = 0; i < Elements.size();) {
    CEffectElement* element = Elements[i];
    // The index stays put after a removal because the next element moves into this place; Remove
    // must therefore take the element off the list, or the loop would not end.
    if (element->state == CEffectElement::STATE_FINISHED)
      element->Remove(this);
    else
      ++i;
  }
}

void CCombatEffect::DestroyPendingSource() {
  // The flag is a standing request. Without a hook it is dropped, so later updates do not retry;
  // with one, clearing it is left to the hook.
  if (!DestroySource) return;
  if (gEffectHooks.DestroySource)
    gEffectHooks.DestroySource(this);
  else
    DestroySource = false;
}

void SendEventToObjectEffects(const CBaseObject* object, int32_t code) {
  CObjectManager* manager = gObjectManager;
  if (!manager || !object) return;
  for (CCombatEffect* effect = manager->Effects.first; effect;) {
    // Read before the event goes out, since the event may end this effect and its node with it.
    CCombatEffect* next = effect->EffectsNode.next;
    if (effect->IsSource(object)) effect->SendEvent(code);
    effect = next;
  }
}
