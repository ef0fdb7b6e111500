// A node of the user-interface tree: a rectangle with a pivot, rotation, colour and blend mode,
// on one screen, with a parent and children, timed actions, colour sources, and the script
// events of show and hide, hover, clicks, drags and drawing. The plain element draws a filled
// rectangle of its colour; the other kinds replace Draw. Coordinates are virtual units of the
// 1024 x 768 space; the position is the pivot in the parent's frame, and the rectangle runs from
// position - centre to position - centre + size. Main thread only.
#pragma once

#include <cstdint>

#include "core/Dynarray.h"
#include "script/LuaElement.h"
#include "world/math/MathTypes.h"

class CBaseObject;
class CGameTime;
class CLEUIAction;
class CLEUserInterfaceScreen;

// Kinds of colour sources.
enum : int {
  UI_DATA_NONE = 0,
  UI_DATA_COPY_COLOR = 1,
  UI_DATA_COPY_ALPHA = 2,
  UI_DATA_MULTIPLY_COLOR = 3,
  UI_DATA_MULTIPLY_ALPHA = 4,
};

class CLEUserInterfaceElement : public CLuaElement {
 public:
  static constexpr int kSourceSlots = 4;

  CLEUserInterfaceElement();
  // Position and size as given, without the rounding of SetSize.
  CLEUserInterfaceElement(float x, float y, float width, float height);
  // Leaves every list it is in: its screen's or parent's, its sources' observers; asks scripts to
  // delete its actions and children.
  ~CLEUserInterfaceElement() override;
  CLEUserInterfaceElement(const CLEUserInterfaceElement&) = delete;
  CLEUserInterfaceElement& operator=(const CLEUserInterfaceElement&) = delete;

  // The parent pointer only; refused (logged) when the parent is this element or below it.
  virtual void SetParent(CLEUserInterfaceElement* parent);
  virtual void SetScreen(CLEUserInterfaceScreen* screen);
  virtual CLEUserInterfaceScreen* GetScreen() const;
  virtual CLEUserInterfaceElement* GetParent() const;
  // An element sits in one list at most: adding detaches it first; an element cannot become its
  // own descendant.
  virtual void AddChild(CLEUserInterfaceElement* child);
  virtual void InsertChild(CLEUserInterfaceElement* child, int index);
  virtual void RemoveChild(CLEUserInterfaceElement* child);
  virtual int GetElementCount() const;
  virtual CLEUserInterfaceElement* GetElementByIndex(int index) const;
  virtual void Show();
  virtual void Hide();
  virtual bool IsVisible() const;
  virtual CVector2 GetPosition() const;
  virtual void SetPosition(float x, float y);
  virtual void SetPositionV(const CVector2& position);
  virtual void SetCenter(float x, float y);
  virtual void SetCenterV(const CVector2& center);
  // Rounded down to whole units.
  virtual void SetSize(float width, float height);
  virtual void SetSizeV(const CVector2& size);
  virtual void SetRotation(float degrees);
  virtual float Rotation() const;
  virtual float SizeX() const;
  virtual float SizeY() const;
  virtual void SetColor(float r, float g, float b, float a);
  virtual void SetColorV(const Vector& color);
  virtual Vector GetColor() const;
  virtual void SetTransparent(bool on);
  virtual bool IsTransparent() const;
  virtual void SetFocusable(bool on);
  virtual bool IsFocusable() const;
  virtual void SetBlendMode(int mode);
  virtual int BlendMode() const;
  virtual void ClipChildren(bool on);
  // The pivot in the screen's frame (centres not included).
  virtual CVector2 GetGlobalPosition() const;
  // The element of this subtree under the point of the parent's frame: the topmost focusable one,
  // or any with `any`.
  virtual CLEUserInterfaceElement* HitTest(const CVector2& point, bool any);
  virtual CLEUserInterfaceElement* GetWindowUnderCursor(bool any);
  virtual void PauseAware(bool on, bool propagate);
  virtual void CallScript(const char* name, bool propagate);
  // Game time when pause-aware, else universal time.
  virtual const CGameTime& GetTimeSource() const;
  virtual void OnGetFocus();
  virtual void OnLooseFocus();
  // Clicks bubble to the parent, the point shifted into its frame, until a handler answers true.
  virtual void OnLClick(const CVector2& point);
  virtual void OnLDblClick(const CVector2& point);
  virtual void OnRClick(const CVector2& point);
  virtual void OnBeginDrag();
  virtual void OnEndDrag(CLEUserInterfaceElement* target);
  virtual void OnScreenResolutionChanged();
  virtual void OnObjectDeleted(CBaseObject* object);
  virtual void EnableRenderCallbacks(bool before, bool after);
  // Runs the actions, then draws the element and its children inside the clip rectangle (virtual
  // units: left, top, right, bottom), with the parent's pivot at the origin.
  virtual void Render(float originX, float originY, float clipLeft, float clipTop,
                      float clipRight, float clipBottom);
  // The element's own drawing in its local frame.
  virtual void Draw();
  // Draws an element that is not a child as if it were one.
  virtual void RenderFreeChild(CLEUserInterfaceElement* element);
  // The action list (LEUserInterfaceElementActions.cpp): appending makes the element the
  // action's parent; an action sits in one list at most.
  virtual void AddUIAction(CLEUIAction* action);
  virtual void RemoveUIAction(CLEUIAction* action);
  // Runs the list once: blocking actions hold back the ones after them, finished ones are given
  // up through their script "delete" or, repeating, go to the end to start again. Handlers may
  // delete any action or the element meanwhile.
  virtual void ProcessUIActions();
  // Unlinks every action and gives each up through its script "delete".
  virtual void RemoveAllUIActions();
  virtual bool IsUIActionActive() const;
  virtual void ReturnBool(bool answer);

  // The colour of the slot (0 to 3) follows the source by the kind; a null source empties it.
  void SetDataSource(CLEUserInterfaceElement* source, int kind, int slot = 0);
  void SetDepth(float depth) { Depth = depth; }
  // Whether the element is this one or lies below it.
  bool IsInSubtree(const CLEUserInterfaceElement* element) const;
  // Takes the element out of its screen's list or its parent's children, whichever holds it.
  void DetachFromList();

  CLEUserInterfaceScreen* Screen = nullptr;
  CLEUserInterfaceElement* Parent = nullptr;
  CVector2 Position{0, 0};
  CVector2 Center{0, 0};
  CVector2 Size{32, 32};
  float RotationDegrees = 0;
  float Color[4] = {1, 1, 1, 1};
  float TexRect[4] = {0, 0, 1, 1};
  uint8_t Visible = 1;
  uint8_t Hovered = 0;
  uint8_t Transparent = 0;
  uint8_t Focusable = 1;
  uint8_t PixelSpace = 0;
  uint8_t View3D = 0;
  int32_t Blend = 4;
  uint8_t ClipChildrenFlag = 1;
  uint8_t PauseAwareFlag = 1;
  uint8_t BeforeRenderEvent = 0;
  uint8_t AfterRenderEvent = 0;
  float Depth = 0;
  uint8_t Answer = 0;
  float LastClip[4] = {0, 0, 0, 0};
  CVector2 LastGlobalPosition{0, 0};
  CLEUIAction* FirstAction = nullptr;
  CLEUIAction* LastAction = nullptr;
  uint32_t ActionPass = 0;  // counts the list's passes
  Dynarray<CLEUserInterfaceElement*> Children;
  Dynarray<CLEUserInterfaceElement*> Observers;
  // Elements whose parent pointer (SetParent) names this one though they are not its children.
  Dynarray<CLEUserInterfaceElement*> Fostered;
  int32_t SourceKinds[kSourceSlots] = {0, 0, 0, 0};
  CLEUserInterfaceElement* Sources[kSourceSlots] = {nullptr, nullptr, nullptr, nullptr};
  CVector2 relativeCursorPosition{0, 0};

 protected:
  // Whether the element may go below this one; a refusal is logged.
  bool AcceptsChild(const CLEUserInterfaceElement* child, const char* operation) const;

 private:
  void LinkChild(CLEUserInterfaceElement* child, int index);
  // The click's event, then the parent's same operation unless answered or deleted meanwhile.
  void Bubble(const char* event, const CVector2& point,
              void (CLEUserInterfaceElement::*next)(const CVector2&));
  // The element's own drawing inside the clip, in steps 1 to 10 of its viewport and sources.
  void DrawOwn(const CVector2& pivot, const float* clip);
  void ApplySources(float* saved);
  void LeaveSource(int slot);
};
