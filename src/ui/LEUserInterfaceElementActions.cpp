// The element's list of UI actions, doubly linked through the actions themselves.
#include "ui/LEUIAction.h"
#include "ui/LEUserInterfaceElement.h"

void CLEUserInterfaceElement::AddUIAction(CLEUIAction* action) {
  if (!action) return;
  action->SetParent(this);
  if (action->Listed) return;  // already the last word on its place in this list
  action->Previous = LastAction;
  action->Next = nullptr;
  if (LastAction) {
    LastAction->Next = action;
  } else {
    FirstAction = action;
  }
  LastAction = action;
  action->Listed = 1;
}

void CLEUserInterfaceElement::RemoveUIAction(CLEUIAction* action) {
  if (!action || !action->Listed || action->Parent != this) return;
  if (action->Previous) {
    action->Previous->Next = action->Next;
  } else {
    FirstAction = action->Next;
  }
  if (action->Next) {
    action->Next->Previous = action->Previous;
  } else {
    LastAction = action->Previous;
  }
  action->Previous = nullptr;
  action->Next = nullptr;
  action->Listed = 0;
}

void CLEUserInterfaceElement::RemoveAllUIActions() {
  // Each is unlinked before its script runs, so a handler sees a consistent list.
  while (CLEUIAction* action = FirstAction) {
    RemoveUIAction(action);
    action->Parent = nullptr;
    action->CallScriptDelete();
  }
}

bool CLEUserInterfaceElement::IsUIActionActive() const { return FirstAction != nullptr; }

void CLEUserInterfaceElement::ProcessUIActions() {
  const uint64_t stamp = GetLifeStamp();
  const uint32_t pass = ++ActionPass;
  CLEUIAction* action = FirstAction;
  while (action) {
    CLEUIAction* next = action->Next;
    const uint64_t nextStamp = next ? next->GetLifeStamp() : 0;
    const uint64_t actionStamp = action->GetLifeStamp();
    // The element, the action and the next one are alive here; they stay so while no element
    // goes, and the registry is asked only once one has gone.
    const uint64_t departures = CLuaElement::Departures();
    const auto stays = [departures](const CLuaElement* element, uint64_t elementStamp) {
      return CLuaElement::Departures() == departures || CLuaElement::IsAlive(element, elementStamp);
    };
    // Whether the element and the action are still there and the action still in this list.
    const auto holds = [&] {
      return stays(this, stamp) && stays(action, actionStamp) && action->Listed &&
             action->Parent == this;
    };
    if (!action->Running) action->Start();
    if (!stays(this, stamp)) return;
    if (holds()) {
      const bool finished = action->Update();
      if (!stays(this, stamp)) return;
      if (holds()) {
        if (finished) {
          RemoveUIAction(action);
          if (action->repeat) {
            AddUIAction(action);
            // Restarted at once when reached again; one that finishes again within the same
            // pass (a zero duration) would loop here forever, so it waits for the next pass.
            if (action->FinishedPass == pass) return;
            action->FinishedPass = pass;
          } else {
            action->Parent = nullptr;
            action->CallScriptDelete();
            if (!stays(this, stamp)) return;
          }
        } else if (action->Blocking) {
          return;
        }
      }
    }
    // A handler that deleted the next action or took it out of this list leaves the rest for the
    // next pass: where the list goes on is no longer known.
    if (!next || !stays(next, nextStamp) || !next->Listed || next->Parent != this) return;
    action = next;
  }
}
