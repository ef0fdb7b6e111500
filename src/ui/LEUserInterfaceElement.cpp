/*
 * Keeps the tree of user interface elements, passes script events through it and draws it. Render
 * goes down the tree with an origin and a clip rectangle: DrawOwn sets up viewport and projection
 * around Draw, then the children are rendered. An event can run script that deletes the element,
 * so a method that needs its members afterwards takes GetLifeStamp first and asks IsAlive before
 * going on. Parents, foster children and colour sources are linked by plain pointers, and the
 * destructor clears those that others hold to the element.
 */
#include "ui/LEUserInterfaceElement.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/Console.h"
#include "core/GlobalTimer.h"
#include "render/GLProjection.h"
#include "render/RenderState.h"
#include "render/RenderStatistics.h"
#include "ui/ElementList.h"
#include "ui/LEUserInterfaceScreen.h"

namespace {

// A time source before the application has handed its clocks down.
const CGameTime kNoTime;

uint8_t Flag(bool on) { return on ? 1 : 0; }

}  // namespace

CLEUserInterfaceElement::CLEUserInterfaceElement() { SetTag("CLEUserInterfaceElement"); }

CLEUserInterfaceElement::CLEUserInterfaceElement(float x, float y, float width, float height)
    : Position(x, y), Size(width, height) {
  SetTag("CLEUserInterfaceElement");
}

// Unlinks the element before its memory goes: colour readers and foster children first, then its
// own sources, its parent and screen, and the children last. Screen must still be set when
// DetachFromList runs, since that is the way to the screen's element list.
CLEUserInterfaceElement::~CLEUserInterfaceElement() {
  RemoveAllUIActions();
  for (int i = 0; i < Observers.count; ++i) {
    CLEUserInterfaceElement* observer = Observers.data[i];
    for (int slot = 0; slot < kSourceSlots; ++slot) {
      if (observer->Sources[slot] != this) continue;
      observer->Sources[slot] = nullptr;
      // The kind is reset along with the pointer. ApplySources stops at the first slot of kind
      // none, so this slot and those after it no longer change the observer's colour.
      observer->SourceKinds[slot] = UI_DATA_NONE;
    }
  }
  Observers.Clear();
  for (int i = 0; i < Fostered.count; ++i) Fostered.data[i]->Parent = nullptr;
  Fostered.Clear();
  for (int slot = 0; slot < kSourceSlots; ++slot) LeaveSource(slot);
  DetachFromList();
  if (Screen) Screen->ForgetElement(this);
  // Children are let go before their scripts are asked to delete them: one the script keeps is
  // an orphan, never a child of freed memory.
  while (Children.count > 0) {
    CLEUserInterfaceElement* child = Children.data[0];
    RemoveChild(child);
    child->CallScriptDelete();
  }
  Children.Clear();
}

// ---------------------------------------------------------------------------------------------
// The tree

// The parent pointer alone: a parent that does not list the element as a child keeps it among its
// foster children, so that its death clears the pointer instead of leaving it dangling.
void CLEUserInterfaceElement::SetParent(CLEUserInterfaceElement* parent) {
  if (parent && IsInSubtree(parent)) {
    CConsole::print(1, "SetParent: an element cannot become a child of itself or of its "
                       "descendants");
    return;
  }
  // The old pointer is the way to the old foster list, so the element leaves that list before
  // Parent changes.
  if (Parent) RemoveFromList(Parent->Fostered, this);
  Parent = parent;
  // A parent that already lists the element needs no foster entry. LinkChild counts on this and
  // inserts into Children before it calls SetParent.
  if (parent && IndexInList(parent->Children, this) < 0)
    InsertInList(parent->Fostered, this, parent->Fostered.count);
}

// Hands the screen down through the children, null included, so a removed branch lets go of its
// screen together with its descendants.
void CLEUserInterfaceElement::SetScreen(CLEUserInterfaceScreen* screen) {
  if (Screen) Screen->ForgetElement(this);
  Screen = screen;
  for (int i = 0; i < Children.count; ++i) Children.data[i]->SetScreen(screen);
}

CLEUserInterfaceScreen* CLEUserInterfaceElement::GetScreen() const { return Screen; }

CLEUserInterfaceElement* CLEUserInterfaceElement::GetParent() const { return Parent; }

// A parent set by SetParent alone does not hold the element: the screen's list may.
void CLEUserInterfaceElement::DetachFromList() {
  if (Parent) {
    RemoveFromList(Parent->Children, this);
    RemoveFromList(Parent->Fostered, this);
    Parent = nullptr;
  }
  if (Screen) RemoveFromList(Screen->Elements, this);
}

// Climbs from the given element through Parent, so the cost is the depth and not the size of the
// subtree. The element itself counts as inside; null does not.
bool CLEUserInterfaceElement::IsInSubtree(const CLEUserInterfaceElement* element) const {
  for (const CLEUserInterfaceElement* e = element; e; e = e->Parent) {
    if (e == this) return true;
  }
  return false;
}

// A cycle would loop the global position, hit tests and drawing forever.
bool CLEUserInterfaceElement::AcceptsChild(const CLEUserInterfaceElement* child,
                                           const char* operation) const {
  // Asks whether climbing from this element meets the child, which would make the child an
  // ancestor or this very element. If A holds B, then B.AddChild(A) climbs from B to A and is
  // refused.
  if (!child->IsInSubtree(this)) return true;
  CConsole::print(1, "%s: an element cannot become a child of itself or of its descendants",
                  operation);
  return false;
}

// The index counts places after the child has left its old list. With children A, B, C,
// InsertChild(A, 3) leaves B and C, clamps 3 to 2 and puts A last.
void CLEUserInterfaceElement::LinkChild(CLEUserInterfaceElement* child, int index) {
  child->DetachFromList();
  // Leaving this same list shortens it.
  InsertInList(Children, child, std::min(index, Children.count));
  child->SetParent(this);
  child->SetScreen(Screen);
  // Overwrites the pause setting of the child's whole subtree with this element's, so a different
  // setting has to be made after the child is added.
  child->PauseAware(PauseAwareFlag != 0, true);
}

void CLEUserInterfaceElement::AddChild(CLEUserInterfaceElement* child) {
  if (!child || !AcceptsChild(child, "AddChild")) return;
  // LinkChild clamps INT_MAX to the number of children, which appends.
  LinkChild(child, INT_MAX);
}

void CLEUserInterfaceElement::InsertChild(CLEUserInterfaceElement* child, int index) {
  if (!child || !AcceptsChild(child, "InsertChild")) return;
  if (index < 0 || index > Children.count) {
    CConsole::print(1, "InsertChild: index %d outside 0 to %d", index, Children.count);
    return;
  }
  LinkChild(child, index);
}

// Releases the child without deleting it. The test is on the Parent pointer, so a foster child can
// be let go here as well.
void CLEUserInterfaceElement::RemoveChild(CLEUserInterfaceElement* child) {
  if (!child || child->Parent != this) return;
  child->SetParent(nullptr);
  child->SetScreen(nullptr);
  RemoveFromList(Children, child);
}

int CLEUserInterfaceElement::GetElementCount() const { return Children.count; }

CLEUserInterfaceElement* CLEUserInterfaceElement::GetElementByIndex(int index) const {
  return index >= 0 && index < Children.count ? Children.data[index] : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Plain properties

void CLEUserInterfaceElement::Show() {
  // No change means no event. The event comes before the flag is written, so a handler still finds
  // the element hidden.
  if (Visible) return;
  const uint64_t stamp = GetLifeStamp();
  RaiseEvent("OnBeforeShow");
  if (IsAlive(this, stamp)) Visible = 1;
}

void CLEUserInterfaceElement::Hide() {
  if (!Visible) return;
  const uint64_t stamp = GetLifeStamp();
  RaiseEvent("OnBeforeHide");
  if (IsAlive(this, stamp)) Visible = 0;
}

bool CLEUserInterfaceElement::IsVisible() const { return Visible != 0; }
CVector2 CLEUserInterfaceElement::GetPosition() const { return Position; }
void CLEUserInterfaceElement::SetPosition(float x, float y) { Position.Set(x, y); }
void CLEUserInterfaceElement::SetPositionV(const CVector2& position) { Position = position; }
// The centre is the point of the rectangle that lies on Position. With a centre of (32, 32), a 64
// by 64 quad spans -32 to 32 around Position and turns about it.
void CLEUserInterfaceElement::SetCenter(float x, float y) { Center.Set(x, y); }
void CLEUserInterfaceElement::SetCenterV(const CVector2& center) { Center = center; }

void CLEUserInterfaceElement::SetSize(float width, float height) {
  // Rounds down, for negative values too: 10.9 becomes 10 and -0.5 becomes -1. The constructor
  // stores its sizes unrounded.
  Size.Set(std::floor(width), std::floor(height));
}

void CLEUserInterfaceElement::SetSizeV(const CVector2& size) { SetSize(size.x, size.y); }
void CLEUserInterfaceElement::SetRotation(float degrees) { RotationDegrees = degrees; }
float CLEUserInterfaceElement::Rotation() const { return RotationDegrees; }
float CLEUserInterfaceElement::SizeX() const { return Size.x; }
float CLEUserInterfaceElement::SizeY() const { return Size.y; }

void CLEUserInterfaceElement::SetColor(float r, float g, float b, float a) {
  Color[0] = r;
  Color[1] = g;
  Color[2] = b;
  Color[3] = a;
}

void CLEUserInterfaceElement::SetColorV(const Vector& color) {
  SetColor(color.x, color.y, color.z, color.w);
}

Vector CLEUserInterfaceElement::GetColor() const {
  return Vector(Color[0], Color[1], Color[2], Color[3]);
}

void CLEUserInterfaceElement::SetTransparent(bool on) { Transparent = Flag(on); }
bool CLEUserInterfaceElement::IsTransparent() const { return Transparent != 0; }
void CLEUserInterfaceElement::SetFocusable(bool on) { Focusable = Flag(on); }
bool CLEUserInterfaceElement::IsFocusable() const { return Focusable != 0; }
void CLEUserInterfaceElement::SetBlendMode(int mode) { Blend = mode; }
int CLEUserInterfaceElement::BlendMode() const { return Blend; }
void CLEUserInterfaceElement::ClipChildren(bool on) { ClipChildrenFlag = Flag(on); }

// Sums positions up the Parent chain; Center and rotation play no part. An element at (5, 5) in a
// parent at (100, 50) gives (105, 55).
CVector2 CLEUserInterfaceElement::GetGlobalPosition() const {
  CVector2 global = Position;
  for (const CLEUserInterfaceElement* e = Parent; e; e = e->Parent) {
    global.x += e->Position.x;
    global.y += e->Position.y;
  }
  return global;
}

// Takes the point in the parent's space, the one Position is given in, and counts the edges as
// inside. Children are asked after this element's own rectangle has matched, so the part of a
// child that sticks out of it cannot be hit.
CLEUserInterfaceElement* CLEUserInterfaceElement::HitTest(const CVector2& point, bool any) {
  if (!Visible) return nullptr;
  const float left = Position.x - Center.x;
  const float top = Position.y - Center.y;
  if (point.x < left || point.y < top || point.x > left + Size.x || point.y > top + Size.y) {
    return nullptr;
  }
  const CVector2 local(point.x - Position.x, point.y - Position.y);
  // Runs from the last child to the first, so the one listed later wins where two overlap.
  for (int i = Children.count - 1; i >= 0; --i) {
    if (CLEUserInterfaceElement* hit = Children.data[i]->HitTest(local, any)) return hit;
  }
  // Null from an element that takes no focus lets the caller go on to the siblings listed before
  // it.
  return any || Focusable ? this : nullptr;
}

CLEUserInterfaceElement* CLEUserInterfaceElement::GetWindowUnderCursor(bool any) {
  // The cursor position is kept relative to Position, while HitTest wants the parent's space, so
  // Position is added back.
  return HitTest(CVector2(relativeCursorPosition.x + Position.x,
                          relativeCursorPosition.y + Position.y),
                 any);
}

void CLEUserInterfaceElement::PauseAware(bool on, bool propagate) {
  PauseAwareFlag = Flag(on);
  if (!propagate) return;
  for (int i = 0; i < Children.count; ++i) Children.data[i]->PauseAware(on, true);
}

void CLEUserInterfaceElement::CallScript(const char* name, bool propagate) {
  const uint64_t stamp = GetLifeStamp();
  RaiseEvent(name);
  if (!propagate || !IsAlive(this, stamp)) return;
  VisitListed(this, Children, [name](CLEUserInterfaceElement* e) { e->CallScript(name, true); });
}

// Returns a reference, so the fallback for a clock not yet set has to outlive the call. The flag
// is read at each call, so a change of PauseAware switches clocks at once.
const CGameTime& CLEUserInterfaceElement::GetTimeSource() const {
  const sUIHostHooks& host = CLEUserInterfaceScreen::Host;
  const CGameTime* source = PauseAwareFlag ? host.GameTime : host.UniversalTime;
  return source ? *source : kNoTime;
}

// ---------------------------------------------------------------------------------------------
// Events

void CLEUserInterfaceElement::OnGetFocus() {
  // Written before the event, so no member is touched after a handler that may delete the element.
  Hovered = 1;
  RaiseEvent("OnGetFocus");
}

void CLEUserInterfaceElement::OnLooseFocus() {
  Hovered = 0;
  RaiseEvent("OnLooseFocus");
}

// Raises the event here and then hands it to the parent through next, with the point moved into
// the parent's space. A point of (5, 5) in an element at (10, 20) arrives as (15, 25).
void CLEUserInterfaceElement::Bubble(const char* event, const CVector2& point,
                                     void (CLEUserInterfaceElement::*next)(const CVector2&)) {
  relativeCursorPosition = point;
  // Cleared first, so an answer left by an earlier event cannot stop this one. A handler sets it
  // through ReturnBool, and true keeps the event from the parent.
  Answer = 0;
  const uint64_t stamp = GetLifeStamp();
  RaiseEvent(event);
  // A handler that deleted this element ends the bubbling: its parent is no longer known.
  if (!IsAlive(this, stamp) || Answer || !Parent) return;
  (Parent->*next)(CVector2(point.x + Position.x, point.y + Position.y));
}

void CLEUserInterfaceElement::OnLClick(const CVector2& point) {
  Bubble("OnLClick", point, &CLEUserInterfaceElement::OnLClick);
}

void CLEUserInterfaceElement::OnLDblClick(const CVector2& point) {
  Bubble("OnLDblClick", point, &CLEUserInterfaceElement::OnLDblClick);
}

void CLEUserInterfaceElement::OnRClick(const CVector2& point) {
  Bubble("OnRClick", point, &CLEUserInterfaceElement::OnRClick);
}

void CLEUserInterfaceElement::OnBeginDrag() { RaiseEvent("OnBeginDrag"); }

void CLEUserInterfaceElement::OnEndDrag(CLEUserInterfaceElement* target) {
  RaiseEventElement("OnEndDrag", target);
}

void CLEUserInterfaceElement::OnScreenResolutionChanged() {
  const uint64_t stamp = GetLifeStamp();
  RaiseEvent("OnScreenResolutionChanged");
  if (!IsAlive(this, stamp)) return;
  VisitListed(this, Children, [](CLEUserInterfaceElement* e) { e->OnScreenResolutionChanged(); });
}

void CLEUserInterfaceElement::OnObjectDeleted(CBaseObject* object) {
  const uint64_t stamp = GetLifeStamp();
  RaiseEventObject("OnObjectDeleted", object);
  if (!IsAlive(this, stamp)) return;
  VisitListed(this, Children, [object](CLEUserInterfaceElement* e) { e->OnObjectDeleted(object); });
}

void CLEUserInterfaceElement::EnableRenderCallbacks(bool before, bool after) {
  BeforeRenderEvent = Flag(before);
  AfterRenderEvent = Flag(after);
}

void CLEUserInterfaceElement::ReturnBool(bool answer) { Answer = Flag(answer); }

// ---------------------------------------------------------------------------------------------
// Colour sources

void CLEUserInterfaceElement::LeaveSource(int slot) {
  CLEUserInterfaceElement* source = Sources[slot];
  if (!source) return;
  Sources[slot] = nullptr;
  for (int other = 0; other < kSourceSlots; ++other) {
    if (Sources[other] == source) return;  // still read through another slot
  }
  RemoveFromList(source->Observers, this);
}

void CLEUserInterfaceElement::SetDataSource(CLEUserInterfaceElement* source, int kind, int slot) {
  if (slot < 0 || slot >= kSourceSlots) return;
  // The same source with another kind changes the kind alone and leaves the observer list as it
  // is.
  if (source != Sources[slot]) {
    LeaveSource(slot);
    if (source && IndexInList(source->Observers, this) < 0) {
      InsertInList(source->Observers, this, source->Observers.count);
    }
    Sources[slot] = source;
  }
  SourceKinds[slot] = source ? kind : UI_DATA_NONE;
}

// Changes Color in place, slot after slot, and fills saved so that DrawOwn can put the old colour
// back. Copying alpha 0.5 through slot 0 and multiplying by 0.8 through slot 1 draws at 0.4. The
// first slot of kind none ends the walk, so slots have to be filled from 0 upwards.
void CLEUserInterfaceElement::ApplySources(float* saved) {
  for (int i = 0; i < 4; ++i) saved[i] = Color[i];
  for (int slot = 0; slot < kSourceSlots && SourceKinds[slot] != UI_DATA_NONE; ++slot) {
    const CLEUserInterfaceElement* source = Sources[slot];
    if (!source) break;
    switch (SourceKinds[slot]) {
      case UI_DATA_COPY_COLOR:
        for (int i = 0; i < 4; ++i) Color[i] = source->Color[i];
        break;
      case UI_DATA_COPY_ALPHA:
        Color[3] = source->Color[3];
        break;
      case UI_DATA_MULTIPLY_COLOR:
        for (int i = 0; i < 4; ++i) Color[i] *= source->Color[i];
        break;
      case UI_DATA_MULTIPLY_ALPHA:
        Color[3] *= source->Color[3];
        break;
      default:
        break;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Drawing

void CLEUserInterfaceElement::Render(float originX, float originY, float clipLeft, float clipTop,
                                     float clipRight, float clipBottom) {
  const uint64_t stamp = GetLifeStamp();
  // Comes before the visibility test, so the actions of a hidden element keep running.
  ProcessUIActions();
  if (!IsAlive(this, stamp) || !Visible) return;
  const CVector2 pivot(originX + Position.x, originY + Position.y);
  // Under one unit of clip in either direction ends the pass for the children too, and the stored
  // clip and position keep their earlier values.
  if (clipRight - clipLeft < 1 || clipBottom - clipTop < 1) return;
  const float clip[4] = {clipLeft, clipTop, clipRight, clipBottom};
  float childClip[4] = {clipLeft, clipTop, clipRight, clipBottom};
  // Narrows the children's clip to its overlap with this element: a clip of 0 to 100 with the
  // pivot at 80 and a width of 50 gives 80 to 100. Without overlap the right edge falls below the
  // left, and the test above turns the child away.
  if (ClipChildrenFlag) {
    childClip[0] = std::max(clipLeft, pivot.x);
    childClip[1] = std::max(clipTop, pivot.y);
    childClip[2] = std::min(clipRight, pivot.x + Size.x);
    childClip[3] = std::min(clipBottom, pivot.y + Size.y);
  }
  // Stored before OnBeforeRender, so a handler that calls RenderFreeChild gets this pass's values.
  // The pivot is already fixed, so a move made in that handler shows in the next pass.
  for (int i = 0; i < 4; ++i) LastClip[i] = childClip[i];
  LastGlobalPosition = pivot;
  if (BeforeRenderEvent) {
    RaiseEvent("OnBeforeRender");
    if (!IsAlive(this, stamp)) return;
  }
  // Skips the element's own drawing but not its children. Blend mode 4 looks at alpha alone; in
  // mode 2 a colour of (0, 0, 0, 1) also counts as invisible.
  const bool invisible = Transparent || (Blend == 4 && Color[3] <= 0) ||
                         (Blend == 2 && (Color[3] <= 0 || (Color[0] <= 0 && Color[1] <= 0 &&
                                                           Color[2] <= 0)));
  if (!invisible) DrawOwn(pivot, clip);
  const bool alive = VisitListed(this, Children, [&](CLEUserInterfaceElement* e) {
    e->Render(pivot.x, pivot.y, childClip[0], childClip[1], childClip[2], childClip[3]);
  });
  if (alive && AfterRenderEvent) RaiseEvent("OnAfterRender");
}

void CLEUserInterfaceElement::DrawOwn(const CVector2& pivot, const float* clip) {
  int width = 0;
  int height = 0;
  CLEUserInterfaceScreen::GetClientSize(&width, &height);
  // Returns before a viewport is pushed, so there is nothing to restore.
  if (width <= 0 || height <= 0) return;
  const float sx = float(width) / CLEUserInterfaceScreen::kWidth;
  const float sy = float(height) / CLEUserInterfaceScreen::kHeight;
  // The clip in window pixels, grown outwards to whole pixels.
  const int left = int(std::floor(clip[0] * sx));
  const int top = int(std::floor(clip[1] * sy));
  const int clipWidth = int(std::ceil((clip[2] - clip[0]) * sx));
  const int clipHeight = int(std::ceil((clip[3] - clip[1]) * sy));
  int saved[4] = {0, 0, 0, 0};

  if (View3D) {
    if (Screen) Screen->Enter3DMode();
    const int x = int(pivot.x * sx);
    // OpenGL counts viewport rows from the bottom. In a window 600 high with sy 1, a pivot at 50
    // and a height of 200 give 350.
    const int y = int(float(height) - (Size.y + pivot.y) * sy);
    GLPushViewport(saved, x, y, int(Size.x * sx), int(Size.y * sy));
  } else {
    GLPushViewport(saved, left, height - (top + clipHeight), clipWidth, clipHeight);
    CVector2 origin = pivot;
    if (PixelSpace) {
      // Here one unit is one window pixel, and the origin is rounded to the nearest whole one:
      // 10.4 with sx 1.5 is 15.6 and becomes 16.
      GLSetOrtho2D(float(left), float(top), float(left + clipWidth), float(top + clipHeight));
      origin.Set(std::floor(pivot.x * sx + 0.5f), std::floor(pivot.y * sy + 0.5f));
    } else {
      // The projection starts from the rounded pixel edge, not from the clip, so that a unit keeps
      // its size of sx by sy pixels. With sx 1.5 and a clip from 10.5, left is 15 and l is 10.
      const float l = float(left) / sx;
      const float t = float(top) / sy;
      GLSetOrtho2D(l, t, l + float(clipWidth) / sx, t + float(clipHeight) / sy);
    }
    GLTranslate(origin.x, origin.y, 0);
    if (RotationDegrees != 0) GLRotateXYZ(0, 0, RotationDegrees);
  }

  float savedColor[4];
  const bool sourced = SourceKinds[0] != UI_DATA_NONE;
  if (sourced) ApplySources(savedColor);
  if (Depth != 0) {
    // OpenGL writes no depth while the test is off, so it is turned on with a function that lets
    // each fragment pass.
    GLDepthTest(true);
    GLDepthFunc(GL_ALWAYS);
  }
  const uint64_t stamp = GetLifeStamp();
  Draw();
  // A kind's Draw runs no script; the check keeps a future one from restoring into freed memory.
  if (!IsAlive(this, stamp)) {
    GLPopViewport(saved);
    return;
  }
  if (Depth != 0) {
    GLDepthTest(false);
    GLDepthFunc(GL_LEQUAL);
  }
  if (sourced) {
    // Sourced colours must not outlast the draw: multiplying 0.5 by 0.5 would start from 0.25 in
    // the next pass, and observers of this element would read the changed colour.
    for (int i = 0; i < 4; ++i) Color[i] = savedColor[i];
  }
  GLPopViewport(saved);
  if (View3D && Screen) Screen->Exit3DMode();
}

void CLEUserInterfaceElement::Draw() {
  gRenderStatistics.AddTriangles(2);
  GLSetBlendMode(Blend);
  // Cuts off the fraction, so 0.5 becomes 127. Components have to lie within 0 to 1, because a
  // float too large for a byte has no defined conversion.
  const auto byte = [](float value) { return uint8_t(value * 255.0f); };
  const uint8_t r = byte(Color[0]);
  const uint8_t g = byte(Color[1]);
  const uint8_t b = byte(Color[2]);
  const uint8_t a = byte(Color[3]);
  const float x0 = -Center.x;
  const float y0 = -Center.y;
  const float x1 = Size.x - Center.x;
  const float y1 = Size.y - Center.y;
  sColorVertex quad[4];
  quad[0].Set(x0, y0, Depth, r, g, b, a);
  quad[1].Set(x1, y0, Depth, r, g, b, a);
  quad[2].Set(x1, y1, Depth, r, g, b, a);
  quad[3].Set(x0, y1, Depth, r, g, b, a);
  GLDrawVertexArray(GL_QUADS, 4, quad, 1);
  GLSetBlendMode(0);
}

// Draws an element as if it were a child here, at the place and clip stored by the last Render
// that reached its drawing stage. This element therefore has to be rendered first.
void CLEUserInterfaceElement::RenderFreeChild(CLEUserInterfaceElement* element) {
  if (!element) return;
  element->Render(LastGlobalPosition.x, LastGlobalPosition.y, LastClip[0], LastClip[1],
                  LastClip[2], LastClip[3]);
}
