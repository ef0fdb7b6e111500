// The world's simulation step and the firing of timed events.
//
// Scripts run inside the walks below and may delete any object, the one being updated and the
// next one included. Each walk holds its current and next object with their life stamps and asks
// the registry after the call before it follows a link.
#include <cstring>

#include "core/Console.h"
#include "navigation/FreeSpaceMap.h"
#include "properties/EngineFeel.h"
#include "properties/GameDebugFeel.h"
#include "properties/GlobalFeel.h"
#include "render/Camera.h"
#include "script/LuaSystem.h"
#include "world/objects/FlightController.h"
#include "world/manager/ObjectManager.h"
#include "world/manager/TimedEventManager.h"
#include "world/manager/WorldDialogs.h"

namespace {

// The walk's next member after a call on `current`: the member that follows it when it is still
// alive and on the list, else the one that followed it before the call when that one is; else
// the walk ends, since no link left can be trusted.
template <class T, sListNode<T> T::*Node>
T* NextAfterCall(const CObjectRegistry& registry, T* current, uint64_t currentStamp, T* next,
                 uint64_t nextStamp) {
  if (registry.IsAlive(current, currentStamp) && (current->*Node).member)
    return (current->*Node).next;
  if (next && registry.IsAlive(next, nextStamp) && (next->*Node).member) return next;
  return nullptr;
}

// Walks a list of objects, calling `step` on each; step answers nothing and may delete objects.
template <class T, sListNode<T> T::*Node, class Step>
void WalkObjects(const CObjectRegistry& registry, T* first, Step step) {
  for (T* current = first; current;) {
    const uint64_t stamp = registry.GetStamp(current);
    T* next = (current->*Node).next;
    const uint64_t nextStamp = next ? registry.GetStamp(next) : 0;
    step(current, stamp);
    current = NextAfterCall<T, Node>(registry, current, stamp, next, nextStamp);
  }
}

// Walks a list of effect records, reading the next link before the call: a record may delete
// itself. The next one is kept where the records' destructor finds it (ForgetEffect), since a
// step that deletes an object may delete the effects that object holds.
template <sListNode<CCombatEffect> CCombatEffect::*Node, class Step>
void WalkEffects(CCombatEffect* first, CCombatEffect*& next, Step step) {
  for (CCombatEffect* current = first; current; current = next) {
    next = (current->*Node).next;
    step(current);
  }
  next = nullptr;
}

bool IsScriptText(const std::string& script) {
  return script.find_first_of("(=") != std::string::npos;
}

}  // namespace

void CObjectManager::GameUpdate(float stepSeconds, const CGameTime& time) {
  // A script that pauses the game asks for an update from inside this one; the frame's own
  // update is still running, so the request has nothing to add.
  if (UpdateRunning) return;
  UpdateRunning = true;
  GameUpdateCount++;
  if (TimedEvents) TimedEvents->SetFrameTime(time);

  StartStatRow(STAT_ROW_TEST3);
  StartStatRow(STAT_ROW_TEST7);
  ProcessTimedEvents(time);
  StopStatRow(STAT_ROW_TEST7);
  StartStatRow(STAT_ROW_TEST8);
  ProcessRequests(time);
  StopStatRow(STAT_ROW_TEST8);
  StartStatRow(STAT_ROW_TEST9);
  if (PlayerCharacters.first) {
    const int control = gGlobalFeel ? gGlobalFeel->Control_system : 0;
    if (control == 2 || control == 4) UpdateHoverPick();
    if (control != 2) UpdateAutoSelection(time);
  }
  StopStatRow(STAT_ROW_TEST9);
  StopStatRow(STAT_ROW_TEST3);

  StartStatRow(STAT_ROW_ACTIVITIES);
  StartStatRow(STAT_ROW_TEST1);
  UpdateFliers(time);
  StopStatRow(STAT_ROW_TEST1);
  StartStatRow(STAT_ROW_CA_UPDATES);
  StartStatRow(STAT_ROW_LUA9);
  CollectScriptGarbage();
  StopStatRow(STAT_ROW_LUA9);
  UpdateCharacters(time);
  StopStatRow(STAT_ROW_CA_UPDATES);
  StartStatRow(STAT_ROW_CA_EFFECTS);
  UpdateAttacksAndEffects(time);
  StopStatRow(STAT_ROW_CA_EFFECTS);
  if (gWorldDialogs) gWorldDialogs->Update(time);
  StopStatRow(STAT_ROW_ACTIVITIES);
  // The path finder's thread reads characters and colliding meshes as the update left them.
  if (FreeSpaceMap) FreeSpaceMap->PublishSnapshot(*this);
  UpdateRunning = false;
}

void CObjectManager::ProcessTimedEvents(const CGameTime& time) {
  CTimedEventManager* events = TimedEvents;
  // Ticks in the due list mean a firing is under way further up the stack: this call would fire
  // them a second time.
  if (!events || events->Due.count != 0) return;
  events->TakeDueTicks(time);
  for (int i = 0; i < events->Due.count; ++i) {
    sTimedScriptEvent* tick = events->Due[i];
    // A tick whose object was deleted meanwhile was neutralised to "NONE" by the deletion.
    if (IsNoEvent(tick->event) || !tick->target) continue;
    if (!IsObjectPointerValid(tick->target)) {
      CConsole::print(1, "%f: Processing request. Invalid object pointer.",
                      time.TimeDifference(CGameTime::ZERO));
      continue;
    }
    CGameTime period;
    period.Set(double(tick->period));
    StartStatRow(STAT_ROW_LUA5);
    if (tick->event.code == gEventLuaCall && tick->event.word == 0) {
      if (tick->repeat == 1)
        events->AddDelayedCall(tick->target, tick->due + period, tick->script.c_str(), 1,
                               tick->period);
      if (ScriptHost && IsScriptText(tick->script)) {
        ScriptHost->DoStringWithSelf(tick->target, tick->script.c_str());
      } else if (ScriptHost) {
        ScriptHost->CallMethod(tick->target, tick->script.c_str());
      }
    } else {
      if (tick->repeat == 1)
        events->AddEvent(tick->target, tick->due + period, tick->event, tick->source,
                         tick->object, 1, tick->period);
      tick->target->OnNotify(tick->event, tick->source, tick->object);
    }
    StopStatRow(STAT_ROW_LUA5);
  }
  events->DeleteDueTicks();
}

void CObjectManager::UpdateFliers(const CGameTime& time) {
  WalkObjects<CBaseObject, &CBaseObject::FliersNode>(
      Registry, Fliers.first, [&time](CBaseObject* object, uint64_t) {
        if (object->flight) object->flight->Update(object, time);
      });
}

void CObjectManager::CollectScriptGarbage() {
  auto* camera = dynamic_cast<GameCamera*>(gMainCamera);
  const int interval = gEngineFeel ? gEngineFeel->LUA_gc_call_interval : 0;
  // A negative interval from a settings file switches the collection off like 0.
  if (interval > 0 && FrameCounter % uint32_t(interval) == 0) {
    if (camera && camera->HasMoved()) {
      CConsole::print(4, "Skipping GC call, because the camera has moved");
    } else if (ScriptHost) {
      const int freed = ScriptHost->CallGC();
      if (gGameDebugFeel && gGameDebugFeel->Report_LUA_gc_stats) {
        CConsole::print(4, "LUA GC: %d KB freed", freed);
        ScriptHost->ReportMemory();
      }
    }
  }
  if (camera) camera->SaveState();
}

void CObjectManager::UpdateCharacters(const CGameTime& time) {
  WalkObjects<CListedCharacter, &CListedCharacter::CharactersNode>(
      Registry, Characters.first, [this, &time](CListedCharacter* character, uint64_t stamp) {
        character->ResetFrameFlags();
        if (!Registry.IsAlive(character, stamp)) return;
        StartStatRow(STAT_ROW_LUA6);
        if (ScriptHost) ScriptHost->CallMethod(character, "GameUpdate");
        StopStatRow(STAT_ROW_LUA6);
        if (Registry.IsAlive(character, stamp)) character->UpdateFrame(time);
      });
}

void CObjectManager::ForgetEffect(const CCombatEffect* effect) {
  if (HoverHighlight == effect) HoverHighlight = nullptr;
  if (NextAttackInWalk == effect) NextAttackInWalk = effect->AttacksNode.next;
  if (NextEffectInWalk == effect) NextEffectInWalk = effect->EffectsNode.next;
}

void CObjectManager::UpdateAttacksAndEffects(const CGameTime& time) {
  using Walk = sListNode<CCombatEffect> CCombatEffect::*;
  constexpr Walk attacks = &CCombatEffect::AttacksNode;
  constexpr Walk effects = &CCombatEffect::EffectsNode;
  WalkEffects<attacks>(Attacks.first, NextAttackInWalk,
                       [&time](CCombatEffect* a) { a->Update(time); });
  WalkEffects<effects>(Effects.first, NextEffectInWalk,
                       [&time](CCombatEffect* e) { e->PerFrameHook(time); });
  WalkEffects<attacks>(Attacks.first, NextAttackInWalk,
                       [&time](CCombatEffect* a) { a->UpdateElements(time); });
  WalkEffects<effects>(Effects.first, NextEffectInWalk, [&time](CCombatEffect* e) {
    if (e->Running) e->Update(time);
    // Nobody else would delete an effect the list owns once it has ended or lost its object.
    if (e->OwnedByEffectsList && (!e->Running || !e->GetSource())) delete e;
  });
}
