// A user-interface screen: one whole interface (a menu, the HUD, an inventory page) as an
// ordered list of top-level elements, a cursor of its own in the virtual 1024 x 768 space, a
// view on the key state, and the script events scripts drive it through. Screens and elements
// are script objects: the screen keeps pointers only and gives elements up through their script
// "delete". Main thread only.
#pragma once

#include <cstdint>

#include "core/Dynarray.h"
#include "platform/Platform.h"
#include "script/LuaElement.h"
#include "world/math/MathTypes.h"

class CBaseObject;
class CGameTime;
class CLEUserInterfaceElement;
class CLEUserInterfaceScreen;
class CLEUserInterfaceText;

// What the screens need of the application above them, set by the application as it starts.
// Unset entries read as no window (size 0, no cursor moves), no keys and no clocks.
struct sUIHostHooks {
  // The key state: whether the key is down now and (wasUp) whether it was up the frame before;
  // whether it has been seen up since the last reset; and that reset.
  bool (*GetKey)(int key, bool* wasUp) = nullptr;
  bool (*WasKeySeenReleased)(int key) = nullptr;
  void (*ResetKeyboard)() = nullptr;
  // The window the cursor moves in and the size of its client area in pixels.
  HWND (*GetWindow)() = nullptr;
  void (*GetClientSize)(int* width, int* height) = nullptr;
  // A screen is being destroyed: the application forgets it as its current screen.
  void (*ScreenDestroyed)(CLEUserInterfaceScreen* screen) = nullptr;
  // The frame's game time (stops in pause) and universal time, kept by the frame step.
  const CGameTime* GameTime = nullptr;
  const CGameTime* UniversalTime = nullptr;
};

// A point in screen pixels.
struct sUIPixelPoint {
  int x = 0;
  int y = 0;
};

class CLEUserInterfaceScreen : public CLuaElement {
 public:
  static constexpr float kWidth = 1024.0f;
  static constexpr float kHeight = 768.0f;
  static constexpr int kCursorSlots = 8;

  CLEUserInterfaceScreen();
  ~CLEUserInterfaceScreen() override;
  CLEUserInterfaceScreen(const CLEUserInterfaceScreen&) = delete;
  CLEUserInterfaceScreen& operator=(const CLEUserInterfaceScreen&) = delete;

  // The element list. An element sits in one list at most: adding detaches it first.
  virtual void Add(CLEUserInterfaceElement* element);
  virtual void Insert(CLEUserInterfaceElement* element, int index);
  virtual void Remove(CLEUserInterfaceElement* element);
  virtual void DeleteContent();
  // An element leaves the screen: it is no longer pressed or hovered.
  virtual void ForgetElement(CLEUserInterfaceElement* element);
  virtual int GetElementCount() const;
  virtual CLEUserInterfaceElement* GetElementByIndex(int index) const;

  // The UI mouse and its cursors.
  virtual void EnableMouse(bool on);
  virtual void SetCurrentCursor(int index);
  virtual void LoadMouseCursor(int index, const char* textureName);
  virtual void RemoveMouseCursor(int index);
  virtual CVector2 GetCursorPosition() const;
  virtual void SetCursorPosition(float x, float y);
  virtual void SetCursorPositionV(const CVector2& position);
  virtual Vector GetMouseLimit() const;
  virtual void SetMouseLimit(float minX, float minY, float maxX, float maxY);
  virtual void SetMouseLimitV(const Vector& limit);
  virtual void ClampCursor();

  // Window input in client pixels; true when the screen took it (the UI mouse is on).
  virtual bool OnMouseMove(int flags, int x, int y);
  virtual bool OnLButtonDown(int flags, int x, int y);
  virtual bool OnLButtonUp(int flags, int x, int y);
  virtual bool OnLButtonDblClk(int flags, int x, int y);
  virtual bool OnRButtonDown(int flags, int x, int y);
  virtual bool OnRButtonUp(int flags, int x, int y);
  virtual void EndDrag();
  virtual void UpdateHover();

  // Whether the screen takes the frame's input itself (the player controls then stop).
  virtual bool ProcessInput();
  virtual bool KeyPressed(int key);
  virtual bool KeyPressedForTheFirstTime(int key);
  virtual bool KeyReleasedForTheFirstTime(int key);
  // Whether the standard keys and the mouse look are switched off.
  virtual bool IsStandardInputDisabled();
  // Every key then reads up in play until it has been seen released.
  virtual void ResetKeyboard();
  virtual void BroadcastResolutionChanged();
  // The screen switch: the screen shown is told of the one left, and that one of the one shown.
  virtual void OnBecomeActive(CLEUserInterfaceScreen* previous);
  virtual void OnBecomeInactive(CLEUserInterfaceScreen* next);
  // While set the frame does not draw the world: the screen covers the view.
  virtual void SetFullScreen(bool on);
  virtual bool IsFullScreen() const;
  virtual void OnDeleteObject(CBaseObject* object);
  // Around 3D content inside the UI pass: out of the overlay mode and back.
  virtual void Enter3DMode();
  virtual void Exit3DMode();
  virtual void SuspendVertexArrays();
  virtual void PauseAware(bool on, bool propagate);
  // The script method of that name; the method is looked up by name, never built into code.
  virtual void CallScript(const char* name, bool propagate);
  // The screen's pass over the frame, after the world.
  virtual void Render();
  virtual void PureRender();
  virtual void DrawCursor();
  virtual void RenderFreeElement(CLEUserInterfaceElement* element);
  virtual void OnRefresh();
  virtual void OnCutsceneBegin();
  virtual void OnCutsceneEnd();
  // The strings are copied for the event's handler and gone after it.
  virtual void OnSetDialogText(CBaseObject* object, const char16_t* speaker, const char16_t* text,
                               int flag);
  virtual void AppendSpeakerName(CLEUserInterfaceText* element);
  virtual void AppendDialogText(CLEUserInterfaceText* element);
  virtual void OnFade(const Vector& color, float time);
  virtual bool IsFadingComplete();
  virtual void ReturnBool(bool answer);

  // Between virtual units and the window's client pixels, in place.
  static void UIToScreen(CVector2& point);
  static void ScreenToUI(CVector2& point);
  // The client area's size; 0 by 0 without a window.
  static void GetClientSize(int* width, int* height);

  static sUIHostHooks Host;

  Dynarray<CLEUserInterfaceElement*> Elements;
  uint8_t FullScreen = 0;
  uint8_t MouseEnabled = 0;
  int32_t CurrentCursor = 0;
  int32_t CursorSlots[kCursorSlots];
  CVector2 Cursor{kWidth / 2, kHeight / 2};
  sUIPixelPoint SavedCursor;
  float MouseLimit[4] = {0, 0, kWidth, kHeight};
  uint8_t LeftDown = 0;
  uint8_t RightDown = 0;
  int32_t DragMode = 0;  // 0 none, 1 left button, 3 right button
  uint8_t PauseAwareFlag = 1;
  CLEUserInterfaceElement* PressedElement = nullptr;
  CLEUserInterfaceElement* HoveredElement = nullptr;
  char16_t* SpeakerName = nullptr;  // owned, only while "OnSetDialogText" runs
  char16_t* DialogText = nullptr;
  uint8_t Answer = 0;
  Vector FadeColor{0, 0, 0, 0};
  float FadeTime = 0;
  uint8_t ArraysSuspended = 0;
  // Drawn alone into a fresh frame while a load holds up the frame step: the loading screen.
  bool supportsProgress = false;

 private:
  // Raises a query event and reads the script's answer.
  bool Ask(const char* event);
  // Remembers where the OS cursor is and moves it onto the UI cursor.
  void TakeOverCursor();
  void GiveBackCursor();
  void MoveSystemCursor();
  // The cursor from a client pixel point; false when the client area has no size.
  bool CursorFromClient(int x, int y);
  bool PressButton(uint8_t& down, void (CLEUserInterfaceElement::*click)(const CVector2&));
  bool ReleaseButton(uint8_t& down);
  // The hovered element's local point of the cursor.
  CVector2 LocalCursor(const CLEUserInterfaceElement* element) const;
  void TakeElement(CLEUserInterfaceElement* element);
};
