// A timed change of one element property, run by the element it is added to every time that
// element is rendered: started on the element's clock, eased over its duration, applied, then
// finished. Kinds change one property each; the base alone is a timer whose script events
// "OnStart", "OnExecute" and "OnFinish" drive script code. Actions are script objects: the
// element keeps links only and gives a finished or removed action up through its script
// "delete". Main thread only.
#pragma once

#include <cstdint>

#include "core/GlobalTimer.h"
#include "script/LuaElement.h"

class CLEUserInterfaceElement;

// Easings of the progress.
enum : int {
  UI_ACTION_LINEAR = 0,
  UI_ACTION_HALF_SINE = 1,      // fast start, gentle end
  UI_ACTION_INV_HALF_SINE = 2,  // gentle start, fast end
  UI_ACTION_SINE = 3,           // gentle at both ends
};

class CLEUIAction : public CLuaElement {
 public:
  explicit CLEUIAction(float duration, bool blocking = true, int easing = UI_ACTION_LINEAR,
                       bool repeat = false, float linearBlend = 0);
  // Leaves its element's list.
  ~CLEUIAction() override;
  CLEUIAction(const CLEUIAction&) = delete;
  CLEUIAction& operator=(const CLEUIAction&) = delete;

  // Raises "OnExecute", then applies the value of the factor to the parent.
  virtual void Execute();
  virtual void Finish();
  // Takes the time of the parent's clock, raises "OnStart", then reads the start value.
  virtual void Start();
  // Advances the factor and executes; true once finished (or when not running).
  virtual bool Update();

  // The element whose clock times the action. One in another element's list leaves it first.
  void SetParent(CLEUserInterfaceElement* element);
  // Null once the parent has been deleted.
  CLEUserInterfaceElement* GetParent() const;
  float GetFactor() const { return Factor; }
  void EnableHandlers(bool start, bool execute, bool finish);

  // The value a factor f of the way from one value to another.
  static float Lerp(float from, float to, float f) { return from * (1 - f) + to * f; }
  // The eased factor of a progress p (0 to 1).
  static float Ease(int easing, float linearBlend, float p);

  CLEUserInterfaceElement* Parent = nullptr;
  uint64_t ParentStamp = 0;
  uint8_t Blocking = 1;
  uint8_t Running = 0;
  float Duration = 0;
  CGameTime StartTime;
  float Factor = 0;
  int32_t Easing = UI_ACTION_LINEAR;
  float LinearBlend = 0;
  uint8_t repeat = 0;
  uint8_t StartEvent = 0;
  uint8_t ExecuteEvent = 0;
  uint8_t FinishEvent = 0;
  CLEUIAction* Previous = nullptr;
  CLEUIAction* Next = nullptr;
  // In the parent's list; kept apart from the links, which a single member leaves null.
  uint8_t Listed = 0;
  // The list pass in which the action last finished: one that finishes twice in a pass waits.
  uint32_t FinishedPass = 0;

 protected:
  // The kind's start value, read from the live parent after "OnStart".
  virtual void TakeStartValue(CLEUserInterfaceElement& /*element*/) {}
  // The kind's value at the factor, given to the live parent after "OnExecute".
  virtual void Apply(CLEUserInterfaceElement& /*element*/, float /*factor*/) {}

 private:
  // The parent's clock: game time when it is pause-aware, else universal time; the frame's game
  // time without a parent.
  const CGameTime& Clock() const;
};
