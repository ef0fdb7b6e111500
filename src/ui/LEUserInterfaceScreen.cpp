/*
 * Runs one interface screen: it keeps the element list, turns window input into hover, click and
 * drag calls on elements, raises script events and draws the elements with the cursor on top.
 * Mouse input ends in UpdateHover, which picks the element that clicks and drags then work with.
 * The cursor is held in virtual units and converted through the client size the host hooks report.
 * Handlers may delete elements or the screen itself, so code that goes on after a handler first
 * compares a life stamp taken before it. Texture references and the dialog strings are given back
 * by the screen.
 */
#include "ui/LEUserInterfaceScreen.h"

#include <algorithm>
#include <cstring>

#include "core/Console.h"
#include "core/GlobalTimer.h"
#include "render/RenderState.h"
#include "render/TextureManager.h"
#include "render/TextureUpload.h"
#include "render/VertexMemory.h"
#include "ui/ElementList.h"
#include "ui/LEUserInterfaceElement.h"
#include "ui/LEUserInterfaceText.h"

// One table serves all screens, which lets the static coordinate conversions work without a screen
// at hand.
sUIHostHooks CLEUserInterfaceScreen::Host;

namespace {

// Null stays null, while an empty text gives an array holding just the terminator. The caller owns
// the result and frees it with delete[].
char16_t* CopyWide(const char16_t* text) {
  if (!text) return nullptr;
  size_t length = 0;
  while (text[length]) ++length;
  char16_t* copy = new char16_t[length + 1];
  std::memcpy(copy, text, (length + 1) * sizeof(char16_t));
  return copy;
}

bool IsCursorSlot(int index) { return index >= 0 && index < CLEUserInterfaceScreen::kCursorSlots; }

}  // namespace

CLEUserInterfaceScreen::CLEUserInterfaceScreen() {
  SetTag("CLEUserInterfaceScreen");
  // The header gives this array no initial values. Empty is -1 because 0 is a valid texture slot
  // number.
  for (int32_t& slot : CursorSlots) slot = -1;
  int width = 0;
  int height = 0;
  GetClientSize(&width, &height);
  // The centre of the client area, turned into screen pixels below, is where GiveBackCursor puts
  // the OS cursor if its real position could never be read.
  SavedCursor.x = width / 2;
  SavedCursor.y = height / 2;
  if (Host.GetWindow) Sys_ClientToScreen(Host.GetWindow(), &SavedCursor.x, &SavedCursor.y);
}

CLEUserInterfaceScreen::~CLEUserInterfaceScreen() {
  // The host is told first, while the content and the cursors still exist.
  if (Host.ScreenDestroyed) Host.ScreenDestroyed(this);
  CLEUserInterfaceScreen::DeleteContent();
  for (int i = 0; i < kCursorSlots; ++i) RemoveMouseCursor(i);
  delete[] SpeakerName;
  delete[] DialogText;
}

// ---------------------------------------------------------------------------------------------
// The element list

void CLEUserInterfaceScreen::Add(CLEUserInterfaceElement* element) {
  if (!element) return;
  // Detaching comes before Elements.count is read, so adding an element already in this list moves
  // it to the end.
  element->DetachFromList();
  InsertInList(Elements, element, Elements.count);
  TakeElement(element);
}

void CLEUserInterfaceScreen::Insert(CLEUserInterfaceElement* element, int index) {
  if (!element) return;
  if (index < 0 || index > Elements.count) {
    CConsole::print(1, "CLEUserInterfaceScreen::Insert: index %d outside 0 to %d", index,
                    Elements.count);
    return;
  }
  // With A, B and C listed, Insert(A, 3) passes the check above. Detaching A leaves a count of 2,
  // and the minimum turns 3 into 2, so A ends up last.
  element->DetachFromList();
  // Leaving this same list shortens it.
  InsertInList(Elements, element, std::min(index, Elements.count));
  TakeElement(element);
}

void CLEUserInterfaceScreen::TakeElement(CLEUserInterfaceElement* element) {
  element->SetScreen(this);
  // The new element takes over the screen's current pause setting, whatever it had before.
  element->PauseAware(PauseAwareFlag != 0, true);
}

void CLEUserInterfaceScreen::Remove(CLEUserInterfaceElement* element) {
  if (!element) return;
  // An element that was not in this list keeps its screen pointer, which may name another screen.
  if (!RemoveFromList(Elements, element)) return;
  element->SetScreen(nullptr);
}

void CLEUserInterfaceScreen::DeleteContent() {
  PressedElement = nullptr;
  HoveredElement = nullptr;
  // The stamp is a local copy, so it can still be compared after the screen's own memory is gone.
  const uint64_t stamp = GetLifeStamp();
  // The count and the first entry are read afresh on each turn, because a script's delete may
  // change the list.
  while (Elements.count > 0) {
    CLEUserInterfaceElement* element = Elements.data[0];
    // Taking the element out before its delete runs makes the list shorter on each turn, whatever
    // the script does.
    Remove(element);
    element->CallScriptDelete();
    if (!IsAlive(this, stamp)) return;
  }
}

// Forgetting the pressed element also cancels the drag, so EndDrag returns at its first test and
// no OnEndDrag reaches an element that has left.
void CLEUserInterfaceScreen::ForgetElement(CLEUserInterfaceElement* element) {
  if (element == PressedElement) {
    DragMode = 0;
    PressedElement = nullptr;
  }
  if (element == HoveredElement) HoveredElement = nullptr;
}

int CLEUserInterfaceScreen::GetElementCount() const { return Elements.count; }

CLEUserInterfaceElement* CLEUserInterfaceScreen::GetElementByIndex(int index) const {
  return index >= 0 && index < Elements.count ? Elements.data[index] : nullptr;
}

// ---------------------------------------------------------------------------------------------
// The UI mouse and the OS cursor

void CLEUserInterfaceScreen::GetClientSize(int* width, int* height) {
  *width = 0;
  *height = 0;
  // Without the hook the zeros stay, and callers read them as having no window.
  if (Host.GetClientSize) Host.GetClientSize(width, height);
}

// In a client area of 1280 by 960 the virtual point (512, 384) becomes pixel (640, 480). A size of
// 0 by 0 turns every finite point into (0, 0).
void CLEUserInterfaceScreen::UIToScreen(CVector2& point) {
  int width = 0;
  int height = 0;
  GetClientSize(&width, &height);
  point.x = point.x / kWidth * float(width);
  point.y = float(height) / kHeight * point.y;
}

void CLEUserInterfaceScreen::ScreenToUI(CVector2& point) {
  int width = 0;
  int height = 0;
  GetClientSize(&width, &height);
  // Without a size there is nothing to divide by, and the point stays as it was.
  if (width <= 0 || height <= 0) return;
  point.x = kWidth * point.x / float(width);
  point.y = kHeight * point.y / float(height);
}

void CLEUserInterfaceScreen::MoveSystemCursor() {
  if (!Host.GetWindow) return;
  // UIToScreen converts in place, so it gets a copy and Cursor stays in virtual units.
  CVector2 pixels = Cursor;
  UIToScreen(pixels);
  Sys_SetCursorClientPos(Host.GetWindow(), int(pixels.x), int(pixels.y));
}

void CLEUserInterfaceScreen::TakeOverCursor() {
  int x = 0;
  int y = 0;
  // The position must be saved before the move below, or the UI cursor's own place would be
  // remembered. If the read fails, the older saved position stays.
  if (Sys_GetCursorPos(&x, &y)) {
    SavedCursor.x = x;
    SavedCursor.y = y;
  }
  MoveSystemCursor();
}

void CLEUserInterfaceScreen::GiveBackCursor() { Sys_SetCursorPos(SavedCursor.x, SavedCursor.y); }

// In a client area of 800 by 600 the pixel (400, 150) gives the cursor (512, 192). On failure the
// cursor keeps its last position.
bool CLEUserInterfaceScreen::CursorFromClient(int x, int y) {
  int width = 0;
  int height = 0;
  GetClientSize(&width, &height);
  if (width <= 0 || height <= 0) return false;
  Cursor.x = float(x) * kWidth / float(width);
  Cursor.y = float(y) * kHeight / float(height);
  return true;
}

CVector2 CLEUserInterfaceScreen::LocalCursor(const CLEUserInterfaceElement* element) const {
  const CVector2 global = element->GetGlobalPosition();
  return CVector2(Cursor.x - global.x, Cursor.y - global.y);
}

void CLEUserInterfaceScreen::EnableMouse(bool on) {
  // Enabling twice must not reach TakeOverCursor again, which would overwrite the saved OS
  // position with that of the UI cursor.
  if ((MouseEnabled != 0) == on) return;
  MouseEnabled = on ? 1 : 0;
  // A button held across the switch counts as up, so it cannot start a drag later.
  LeftDown = 0;
  RightDown = 0;
  DragMode = 0;
  if (on) {
    TakeOverCursor();
    UpdateHover();
    return;
  }
  CLEUserInterfaceElement* hovered = HoveredElement;
  // The field is cleared before the handler runs, so an UpdateHover from inside it does not send
  // the same element a second OnLooseFocus.
  HoveredElement = nullptr;
  const uint64_t stamp = GetLifeStamp();
  if (hovered) hovered->OnLooseFocus();
  if (IsAlive(this, stamp)) GiveBackCursor();
}

void CLEUserInterfaceScreen::SetCurrentCursor(int index) {
  // Any number outside the slots selects none: a negative one would index before them.
  CurrentCursor = IsCursorSlot(index) ? index : -1;
}

void CLEUserInterfaceScreen::LoadMouseCursor(int index, const char* textureName) {
  if (!IsCursorSlot(index)) {
    CConsole::print(1, "LoadMouseCursor: cursor slot %d outside 0 to 7", index);
    return;
  }
  // The old texture goes first, so a null name simply empties the slot.
  RemoveMouseCursor(index);
  if (!gTextureManager || !textureName) return;
  const int slot = gTextureManager->Register(textureName, 8);
  // The slot number Load returns is the one stored and bound, and a negative one leaves the cursor
  // slot empty.
  const int loaded = gTextureManager->Load(slot, 0);
  if (loaded < 0) return;
  CursorSlots[index] = loaded;
  gTextureManager->Slots[size_t(loaded)].Bind();
}

void CLEUserInterfaceScreen::RemoveMouseCursor(int index) {
  if (!IsCursorSlot(index)) {
    CConsole::print(1, "RemoveMouseCursor: cursor slot %d outside 0 to 7", index);
    return;
  }
  const int slot = CursorSlots[index];
  if (slot < 0) return;
  // Marking the slot empty first makes a second removal return at the test above, so the
  // references are given back once.
  CursorSlots[index] = -1;
  // If the texture manager is gone or has fewer slots, there is nothing to give back.
  if (!gTextureManager || slot >= int(gTextureManager->Slots.size())) return;
  CTextureSlot& texture = gTextureManager->Slots[size_t(slot)];
  // These two calls undo the Load and the Bind made in LoadMouseCursor.
  texture.Release();
  texture.FreeImage();
}

CVector2 CLEUserInterfaceScreen::GetCursorPosition() const { return Cursor; }

void CLEUserInterfaceScreen::SetCursorPosition(float x, float y) {
  Cursor.Set(x, y);
  // The OS cursor has to follow, or the next mouse message would bring the old position back. The
  // hover update can run handlers, so the screen may be gone when this returns.
  MoveSystemCursor();
  UpdateHover();
}

void CLEUserInterfaceScreen::SetCursorPositionV(const CVector2& position) {
  SetCursorPosition(position.x, position.y);
}

Vector CLEUserInterfaceScreen::GetMouseLimit() const {
  return Vector(MouseLimit[0], MouseLimit[1], MouseLimit[2], MouseLimit[3]);
}

void CLEUserInterfaceScreen::SetMouseLimit(float minX, float minY, float maxX, float maxY) {
  MouseLimit[0] = minX;
  MouseLimit[1] = minY;
  MouseLimit[2] = maxX;
  MouseLimit[3] = maxY;
  // The new limits apply at once, without waiting for the mouse to move.
  ClampCursor();
}

void CLEUserInterfaceScreen::SetMouseLimitV(const Vector& limit) {
  SetMouseLimit(limit.x, limit.y, limit.z, limit.w);
}

// The cursor goes two units inside the edge it crossed, so it never rests on the limit itself.
void CLEUserInterfaceScreen::ClampCursor() {
  // With the default limits an x of 1030 becomes 1022 and a y of -5 becomes 2.
  CVector2 clamped = Cursor;
  if (clamped.x < MouseLimit[0]) clamped.x = MouseLimit[0] + 2;
  if (clamped.y < MouseLimit[1]) clamped.y = MouseLimit[1] + 2;
  if (clamped.x > MouseLimit[2]) clamped.x = MouseLimit[2] - 2;
  if (clamped.y > MouseLimit[3]) clamped.y = MouseLimit[3] - 2;
  // Calling SetCursorPosition only on a change avoids moving the OS cursor and updating the hover
  // for every movement inside the limits.
  if (clamped.x != Cursor.x || clamped.y != Cursor.y) SetCursorPosition(clamped.x, clamped.y);
}

// ---------------------------------------------------------------------------------------------
// Window input

bool CLEUserInterfaceScreen::OnMouseMove(int flags, int x, int y) {
  if (!MouseEnabled) return false;
  const uint64_t stamp = GetLifeStamp();
  if (CursorFromClient(x, y)) {
    ClampCursor();
    // The screen was deleted by a handler, but it had taken the message, so the answer is still
    // true.
    if (!IsAlive(this, stamp)) return true;
  }
  // A drag begins with the first movement after a press, not with the press itself. If both
  // buttons are down, the left one decides the mode.
  if (DragMode == 0 && PressedElement) {
    DragMode = LeftDown ? 1 : RightDown ? 3 : 0;
    if (DragMode != 0) {
      PressedElement->OnBeginDrag();
      if (!IsAlive(this, stamp)) return true;
    }
  }
  UpdateHover();
  return true;
}

// Clicks are raised as the button goes down, where the last movement left the cursor.
bool CLEUserInterfaceScreen::PressButton(uint8_t& down,
                                         void (CLEUserInterfaceElement::*click)(const CVector2&)) {
  if (!MouseEnabled) return false;
  down = 1;
  const uint64_t stamp = GetLifeStamp();
  // Elements may have moved or changed since the last mouse movement, so the hover is refreshed
  // before the click is delivered.
  UpdateHover();
  if (!IsAlive(this, stamp)) return true;
  if (CLEUserInterfaceElement* hovered = HoveredElement) {
    (hovered->*click)(LocalCursor(hovered));
    if (!IsAlive(this, stamp)) return true;
  }
  // A handler that deleted the hovered element left the field null.
  PressedElement = HoveredElement;
  return true;
}

bool CLEUserInterfaceScreen::OnLButtonDown(int flags, int x, int y) {
  return PressButton(LeftDown, &CLEUserInterfaceElement::OnLClick);
}

bool CLEUserInterfaceScreen::OnRButtonDown(int flags, int x, int y) {
  return PressButton(RightDown, &CLEUserInterfaceElement::OnRClick);
}

bool CLEUserInterfaceScreen::OnLButtonDblClk(int flags, int x, int y) {
  if (!MouseEnabled) return false;
  // This uses the hover as last updated. The handler is the final step and no member is read after
  // it, so no life check is needed.
  if (CLEUserInterfaceElement* hovered = HoveredElement) hovered->OnLDblClick(LocalCursor(hovered));
  return true;
}

bool CLEUserInterfaceScreen::ReleaseButton(uint8_t& down) {
  if (!MouseEnabled) return false;
  const uint64_t stamp = GetLifeStamp();
  EndDrag();
  // The reference points at a field of this screen, so it may be written only if the OnEndDrag
  // handler left the screen alive.
  if (IsAlive(this, stamp)) down = 0;
  return true;
}

bool CLEUserInterfaceScreen::OnLButtonUp(int flags, int x, int y) {
  return ReleaseButton(LeftDown);
}

bool CLEUserInterfaceScreen::OnRButtonUp(int flags, int x, int y) {
  return ReleaseButton(RightDown);
}

void CLEUserInterfaceScreen::EndDrag() {
  // A press and release without movement never set DragMode, so no OnEndDrag follows it.
  if (DragMode == 0) return;
  CLEUserInterfaceElement* pressed = PressedElement;
  // Both fields are reset before the handler runs, so a nested EndDrag returns at once. The
  // handler gets the element under the cursor, or null if there is none.
  PressedElement = nullptr;
  DragMode = 0;
  if (pressed) pressed->OnEndDrag(HoveredElement);
}

void CLEUserInterfaceScreen::UpdateHover() {
  CLEUserInterfaceElement* found = nullptr;
  // The search runs from the end of the list, so where elements overlap the one listed last wins.
  for (int i = Elements.count - 1; i >= 0 && !found; --i) {
    found = Elements.data[i]->HitTest(Cursor, false);
  }
  if (found == HoveredElement) return;
  CLEUserInterfaceElement* old = HoveredElement;
  HoveredElement = nullptr;
  const uint64_t stamp = GetLifeStamp();
  // This stamp is taken before the old element's handler runs, because that handler may delete the
  // element found.
  const uint64_t foundStamp = found ? found->GetLifeStamp() : 0;
  if (old) {
    old->OnLooseFocus();
    if (!IsAlive(this, stamp)) return;
    // The handler may have deleted the element found or taken it off this screen.
    if (found && (!IsAlive(found, foundStamp) || found->GetScreen() != this)) return;
  }
  // The field is set before OnGetFocus, so the handler already sees the new hover. Callers must
  // check that the screen still lives.
  HoveredElement = found;
  if (found) found->OnGetFocus();
}

// ---------------------------------------------------------------------------------------------
// Keys and queries

bool CLEUserInterfaceScreen::Ask(const char* event) {
  // Clearing the answer makes an event without a handler, or one whose handler never calls
  // ReturnBool, read as false.
  Answer = 0;
  const uint64_t stamp = GetLifeStamp();
  RaiseEvent(event);
  // A deleted screen answers false, and the order of the test keeps Answer from being read after
  // that.
  return IsAlive(this, stamp) && Answer != 0;
}

bool CLEUserInterfaceScreen::ProcessInput() { return Ask("OnProcessInput"); }

bool CLEUserInterfaceScreen::IsStandardInputDisabled() { return Ask("IsStandardInputDisabled"); }

bool CLEUserInterfaceScreen::IsFadingComplete() { return Ask("IsFadingComplete"); }

bool CLEUserInterfaceScreen::KeyPressed(int key) {
  if (key == 0 || !Host.GetKey) return false;
  bool wasUp = false;
  return Host.GetKey(key, &wasUp);
}

bool CLEUserInterfaceScreen::KeyPressedForTheFirstTime(int key) {
  if (key == 0 || !Host.GetKey) return false;
  bool wasUp = false;
  // For a key that is up, down and down over three frames, this is true in the second frame alone.
  return Host.GetKey(key, &wasUp) && wasUp;
}

bool CLEUserInterfaceScreen::KeyReleasedForTheFirstTime(int key) {
  if (key == 0 || !Host.GetKey || !Host.WasKeySeenReleased) return false;
  // After a reset a held key reads as up, which would look like a release. The key must first have
  // been seen up for real.
  if (!Host.WasKeySeenReleased(key)) return false;
  bool wasUp = false;
  // The key is up now and was not up the frame before.
  return !Host.GetKey(key, &wasUp) && !wasUp;
}

void CLEUserInterfaceScreen::ResetKeyboard() {
  if (Host.ResetKeyboard) Host.ResetKeyboard();
}

// Meant to be called by a script while Ask raises its event; the last call before the event ends
// decides.
void CLEUserInterfaceScreen::ReturnBool(bool answer) { Answer = answer ? 1 : 0; }

// ---------------------------------------------------------------------------------------------
// Events

// Elements may be deleted by a handler: the walk goes on from the next live one still listed.
void CLEUserInterfaceScreen::BroadcastResolutionChanged() {
  VisitListed(this, Elements, [](CLEUserInterfaceElement* e) { e->OnScreenResolutionChanged(); });
}

void CLEUserInterfaceScreen::OnBecomeActive(CLEUserInterfaceScreen* previous) {
  if (MouseEnabled) {
    const uint64_t stamp = GetLifeStamp();
    TakeOverCursor();
    UpdateHover();
    // The hover handlers may have deleted the screen, and then the event must not be raised.
    if (!IsAlive(this, stamp)) return;
  }
  RaiseEventElement("OnBecomeActive", previous);
}

void CLEUserInterfaceScreen::OnBecomeInactive(CLEUserInterfaceScreen* next) {
  // MouseEnabled stays set, so OnBecomeActive takes the cursor over again when the screen returns.
  if (MouseEnabled) GiveBackCursor();
  RaiseEventElement("OnBecomeInactive", next);
}

void CLEUserInterfaceScreen::SetFullScreen(bool on) { FullScreen = on ? 1 : 0; }

bool CLEUserInterfaceScreen::IsFullScreen() const { return FullScreen != 0; }

void CLEUserInterfaceScreen::OnDeleteObject(CBaseObject* object) {
  const uint64_t stamp = GetLifeStamp();
  // The screen's own handler hears of the deletion before the elements do.
  RaiseEventObject("OnObjectDeleted", object);
  if (!IsAlive(this, stamp)) return;
  VisitListed(this, Elements, [object](CLEUserInterfaceElement* e) { e->OnObjectDeleted(object); });
}

void CLEUserInterfaceScreen::PauseAware(bool on, bool propagate) {
  // The flag is stored even without propagation, and TakeElement hands it to elements added later.
  PauseAwareFlag = on ? 1 : 0;
  if (!propagate) return;
  for (int i = 0; i < Elements.count; ++i) Elements.data[i]->PauseAware(on, true);
}

void CLEUserInterfaceScreen::CallScript(const char* name, bool propagate) {
  const uint64_t stamp = GetLifeStamp();
  RaiseEvent(name);
  if (!propagate || !IsAlive(this, stamp)) return;
  VisitListed(this, Elements, [name](CLEUserInterfaceElement* e) { e->CallScript(name, true); });
}

void CLEUserInterfaceScreen::OnRefresh() { RaiseEvent("OnRefresh"); }

void CLEUserInterfaceScreen::OnCutsceneBegin() { RaiseEvent("OnCutsceneBegin"); }

void CLEUserInterfaceScreen::OnCutsceneEnd() { RaiseEvent("OnCutsceneEnd"); }

void CLEUserInterfaceScreen::OnSetDialogText(CBaseObject* object, const char16_t* speaker,
                                             const char16_t* text, int flag) {
  // A handler may cause another dialog text while one is being shown, so strings still held are
  // freed first.
  delete[] SpeakerName;
  delete[] DialogText;
  SpeakerName = CopyWide(speaker);
  DialogText = CopyWide(text);
  const uint64_t stamp = GetLifeStamp();
  RaiseEventObject("OnSetDialogText", object);
  // If the screen was deleted, its destructor has already freed both strings.
  if (!IsAlive(this, stamp)) return;
  // A nested call may have freed and cleared the strings already; delete[] on null does nothing.
  delete[] SpeakerName;
  delete[] DialogText;
  SpeakerName = nullptr;
  DialogText = nullptr;
}

void CLEUserInterfaceScreen::AppendSpeakerName(CLEUserInterfaceText* element) {
  // Outside the OnSetDialogText event the string is null and nothing is appended.
  if (element && SpeakerName) element->AppendWideText(SpeakerName);
}

void CLEUserInterfaceScreen::AppendDialogText(CLEUserInterfaceText* element) {
  if (element && DialogText) element->AppendWideText(DialogText);
}

void CLEUserInterfaceScreen::OnFade(const Vector& color, float time) {
  // Both values are stored before the event, so its handler can read them from the screen.
  FadeColor = color;
  FadeTime = time;
  RaiseEvent("OnFade");
}

// ---------------------------------------------------------------------------------------------
// Drawing

void CLEUserInterfaceScreen::Enter3DMode() {
  // Clearing the flag here keeps Render from resuming the arrays a second time at its end.
  // Exit3DMode does not suspend them again; that takes a call to SuspendVertexArrays.
  if (ArraysSuspended) {
    VarResume();
    ArraysSuspended = 0;
  }
  GLSet2DMode(false, 0, 0);
}

void CLEUserInterfaceScreen::Exit3DMode() { GLSet2DMode(true, int(kWidth), int(kHeight)); }

void CLEUserInterfaceScreen::SuspendVertexArrays() {
  // The flag keeps repeated calls from suspending more than once before the next resume.
  if (ArraysSuspended) return;
  ArraysSuspended = 1;
  VarSuspend();
}

void CLEUserInterfaceScreen::Render() {
  // The flag starts at 0, or SuspendVertexArrays would return without suspending anything.
  ArraysSuspended = 0;
  SuspendVertexArrays();
  GLSet2DMode(true, int(kWidth), int(kHeight));
  const uint64_t stamp = GetLifeStamp();
  PureRender();
  // Leaving the 2D mode touches no member, so it is done even if the screen was deleted while
  // drawing.
  GLSet2DMode(false, 0, 0);
  if (!IsAlive(this, stamp)) return;  // a handler deleted the screen
  // Enter3DMode may have resumed the arrays already during the pass.
  if (ArraysSuspended) {
    VarResume();
    ArraysSuspended = 0;
  }
}

void CLEUserInterfaceScreen::PureRender() {
  const uint64_t stamp = GetLifeStamp();
  RaiseEvent("OnBeforeRender");
  if (!IsAlive(this, stamp)) return;
  const bool alive = VisitListed(this, Elements, [](CLEUserInterfaceElement* e) {
    e->Render(0, 0, 0, 0, kWidth, kHeight);
  });
  // VisitListed reports whether the screen outlived the elements' handlers.
  if (!alive) return;
  // Drawn after the elements, the cursor lies over them; whatever OnAfterRender draws comes later
  // still.
  DrawCursor();
  RaiseEvent("OnAfterRender");
}

// Uses the same arguments as PureRender does for listed elements, but the element need not be in
// the list.
void CLEUserInterfaceScreen::RenderFreeElement(CLEUserInterfaceElement* element) {
  if (element) element->Render(0, 0, 0, 0, kWidth, kHeight);
}

// The image's own size in virtual units with the hot spot at its top-left corner.
void CLEUserInterfaceScreen::DrawCursor() {
  if (!MouseEnabled || !IsCursorSlot(CurrentCursor) || !gTextureManager) return;
  const int slot = CursorSlots[CurrentCursor];
  // An empty cursor slot, or a number past the manager's slots, draws nothing.
  if (slot < 0 || slot >= int(gTextureManager->Slots.size())) return;
  CTextureSlot& texture = gTextureManager->Slots[size_t(slot)];
  // The slot was bound once when loaded; each frame only selects its texture.
  const unsigned name = texture.GetGLName();
  const float left = Cursor.x;
  const float top = Cursor.y;
  const float right = left + float(texture.Width);
  const float bottom = top + float(texture.Height);
  sTexturedColorVertex quad[4];
  // Screen y grows downwards while the texture's v is 1 at the top edge and 0 at the bottom. With
  // the cursor at (100, 50), a 32 by 32 image reaches to (132, 82).
  quad[0].Set(left, top, 0, 255, 255, 255, 255, 0, 1);
  quad[1].Set(right, top, 0, 255, 255, 255, 255, 1, 1);
  quad[2].Set(right, bottom, 0, 255, 255, 255, 255, 1, 0);
  quad[3].Set(left, bottom, 0, 255, 255, 255, 255, 0, 0);
  GLSetBlendMode(4);
  GLEnable(GL_TEXTURE_2D);
  GLBindTexture(name);
  GLDrawVertexArray(GL_QUADS, 4, quad, 3);
  GLDisable(GL_TEXTURE_2D);
}
