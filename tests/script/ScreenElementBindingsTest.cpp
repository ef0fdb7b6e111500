// The screen's and the element's script faces: the conversions in the caller's vector, the views
// into the objects and their end with them, the lists' bounds, the cursor, the answers to the
// engine, the action queue and the refused cycles.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>

#include "script/CloneRegistry.h"
#include "script/ScriptFixture.h"
#include "ui/LEUIAction.h"
#include "ui/LEUserInterfaceElement.h"
#include "ui/LEUserInterfaceScreen.h"
#include "ui/LEUserInterfaceText.h"

namespace {

// Each case builds screens and elements from script, fetches the C++ objects behind the script
// globals with ValueOf, and compares what the two sides see. The host hooks are static state
// shared by all screens, so SetUp swaps in its own with a fixed client size and TearDown puts the
// saved ones back. Some refusals surface as Lua errors and others only as logged lines, which
// ErrorLines counts while using them up. Cases therefore drain older lines with TakeLines before
// they count.
class ScreenElementBindingsTest : public test_support::ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // the code below would run on a half-built fixture.
    if (HasFatalFailure()) return;
    SavedHost = CLEUserInterfaceScreen::Host;
    // Starting from value-initialised hooks keeps earlier ones from leaking in; the client size is
    // the only hook the cases get.
    CLEUserInterfaceScreen::Host = sUIHostHooks();
    CLEUserInterfaceScreen::Host.GetClientSize = [](int* width, int* height) {
      *width = 800;
      *height = 600;
    };
    // The events the interface raises, answered by nothing unless a case says otherwise.
    ASSERT_EQ(Run("for _, e in ipairs({'OnBeforeShow', 'OnBeforeHide', 'OnGetFocus',"
                  "  'OnLooseFocus', 'OnLClick', 'OnLDblClick', 'OnRClick', 'OnObjectDeleted',"
                  "  'OnBeforeRender', 'OnAfterRender'}) do"
                  "  CLEUserInterfaceElement[e] = function() end"
                  " end"
                  " for _, e in ipairs({'IsFadingComplete', 'OnSetDialogText', 'OnObjectDeleted',"
                  "  'OnBeforeRender', 'OnAfterRender'}) do"
                  "  CLEUserInterfaceScreen[e] = function() end"
                  " end"),
              "");
  }
  void TearDown() override {
    // Each delete has its own pcall because a name may hold something that refuses deletion or is
    // already gone, and one failure must not stop the rest. The loop runs before the saved hooks
    // return, so the objects end under the hooks they were used with.
    Run("for _, name in ipairs({'s', 'e', 'p', 'c', 'g', 't'}) do"
        "  local v = _G[name]"
        "  if v then pcall(function() v:delete() end) end"
        " end");
    CLEUserInterfaceScreen::Host = SavedHost;
    ScriptFixture::TearDown();
  }

  // The kind-1 lines since the last call that hold the text.
  int ErrorLines(const char* text) {
    int n = 0;
    for (const auto& [kind, line] : TakeLines())
      n += kind == 1 && line.find(text) != std::string::npos;
    return n;
  }

  sUIHostHooks SavedHost;
};

TEST_F(ScreenElementBindingsTest, TheStaticConversionsChangeTheCallersVector) {
  // Interface space is 1024 by 768, so with an 800 by 600 client the factor is 1.28: 800 becomes
  // 1024 and 600 becomes 768. The way back divides, so 512 becomes 400 and 384 becomes 300.
  ASSERT_EQ(Run("v = CVector2:instance(800, 600)  CLEUserInterfaceScreen:ScreenToUI(v)"), "");
  EXPECT_EQ(Eval("v.x .. ' ' .. v.y"), "1024 768");
  ASSERT_EQ(Run("v = CVector2:instance(512, 384)"
                " r = CLEUserInterfaceScreen:UIToScreen(v)"),
            "");
  EXPECT_EQ(Eval("v.x .. ' ' .. v.y"), "400 300");
  // The result travels only through the argument; the call itself returns nothing.
  EXPECT_EQ(Global("r"), "nil");
  // The order of the entries matters: the ones that create s and e come before those that call
  // methods on them.
  for (const char* call : {"CLEUserInterfaceScreen:UIToScreen(nil)",
                           "CLEUserInterfaceScreen:ScreenToUI(nil)",
                           "s = CLEUserInterfaceScreen:new()  s:SetCursorPositionV(nil)",
                           "s:SetMouseLimitV(nil)",
                           "e = CLEUserInterfaceElement:new()  e:SetPositionV(nil)",
                           "e:SetCenterV(nil)", "e:SetSizeV(nil)", "e:SetColorV(nil)",
                           "e:GetGlobalPosition(nil)"})
    ExpectRaises(call, "(nil passed as reference)");
}

// A view reads and writes the object's own field and dies with it; the setter copies.
TEST_F(ScreenElementBindingsTest, ViewsFollowTheirObjectAndEndWithIt) {
  // The views are taken before the C++ side writes anything, so later reads can tell a live view
  // from a copy made here.
  ASSERT_EQ(Run("s = CLEUserInterfaceScreen:new()  e = CLEUserInterfaceElement:new(5, 6, 10, 10)"
                " fade = s.FadeColor  fade.y = 0.5"
                " pos = e:GetPosition()  colour = e:GetColor()  rel = e.relativeCursorPosition"
                " rel.x = 3"),
            "");
  EXPECT_EQ(Eval("s.FadeColor.y"), "0.5");
  auto* screen = ValueOf<CLEUserInterfaceScreen>("s");
  auto* element = ValueOf<CLEUserInterfaceElement>("e");
  ASSERT_TRUE(screen && element);
  EXPECT_EQ(element->relativeCursorPosition.x, 3.0f);
  // These writes bypass script entirely; the views taken earlier must still show 7, 8 and 0.25.
  element->SetPosition(7, 8);
  element->SetColor(0.25f, 0, 0, 1);
  EXPECT_EQ(Eval("pos.x .. ' ' .. pos.y .. ' ' .. colour.x"), "7 8 0.25");
  // A change through the views moves and tints the element; they pass as constant vectors.
  ASSERT_EQ(Run("pos.x = 40  colour.y = 0.75  e:SetPositionV(pos)  e:SetColorV(colour)"), "");
  EXPECT_EQ(element->Position.x, 40.0f);
  EXPECT_EQ(element->Color[1], 0.75f);
  // Each source vector is changed to 9 after the assignment. The fields keep 1, which shows that
  // the setter copied the values and kept no link to the script's vector.
  ASSERT_EQ(Run("v = Vector:instance(1, 2, 3, 4)  s.FadeColor = v  v.x = 9"
                " r = CVector2:instance(1, 2)  e.relativeCursorPosition = r  r.x = 9"),
            "");
  EXPECT_EQ(screen->FadeColor.x, 1.0f);
  EXPECT_EQ(element->relativeCursorPosition.x, 1.0f);
  ExpectRaises("s.FadeColor = 3", "invalid type in variable assignment.");
  // Here v is still the four-part Vector from above, which the two-part field does not accept.
  ExpectRaises("e.relativeCursorPosition = v", "invalid type in variable assignment.");
  ASSERT_EQ(Run("s.FadeTime = 1.5  s.supportsProgress = 1"), "");
  EXPECT_EQ(screen->FadeTime, 1.5f);
  EXPECT_TRUE(screen->supportsProgress);
  // In plain Lua 0 counts as true, but this flag takes numbers the C way, so 0 clears it.
  ASSERT_EQ(Run("s.supportsProgress = 0"), "");
  EXPECT_FALSE(screen->supportsProgress);
  // The memory belongs to the screen, so script may not free it through the view.
  ExpectRaises("fade:delete()", "cannot be deleted");

  // The globals s and e keep their userdata after the delete, so the table below can test the dead
  // owners as well as the four views into them.
  ASSERT_EQ(Run("s:delete()  e:delete()"), "");
  const struct {
    const char* code;
    const char* error;
  } dead[] = {
      {"return fade.y", "invalid 'self'"},
      {"return pos.x", "invalid 'self'"},
      {"return colour.x", "invalid 'self'"},
      {"return rel.x", "invalid 'self'"},
      {"return s.FadeColor", "invalid 'self' in accessing variable 'FadeColor'"},
      {"return s.FadeTime", "invalid 'self' in accessing variable 'FadeTime'"},
      {"return e.relativeCursorPosition",
       "invalid 'self' in accessing variable 'relativeCursorPosition'"},
      {"e:GetPosition()", "invalid 'self' in function 'GetPosition'"},
      {"s:Add(nil)", "invalid 'self' in function 'Add'"},
  };
  for (const auto& d : dead) ExpectRaises(d.code, d.error);
  // Clears the names of the deleted objects so that TearDown's loop passes over them.
  Run("s = nil  e = nil");
}

TEST_F(ScreenElementBindingsTest, ListsAnswerNilOutsideAndRefuseInsertionsOutside) {
  // Nil elements are accepted by all six calls and change nothing. The screen is left with one
  // element and p with none, which sets the ranges in the refusals below.
  ASSERT_EQ(Run("s = CLEUserInterfaceScreen:new()  p = CLEUserInterfaceElement:new()"
                " e = CLEUserInterfaceElement:new()  c = CLEUserInterfaceElement:new()"
                " s:Add(p)  s:Add(nil)  s:Insert(nil, 0)  s:Remove(nil)"
                " p:AddChild(nil)  p:InsertChild(nil, 0)  p:RemoveChild(nil)"),
            "");
  auto* screen = ValueOf<CLEUserInterfaceScreen>("s");
  auto* parent = ValueOf<CLEUserInterfaceElement>("p");
  ASSERT_TRUE(screen && parent);
  // Drops what the setup logged, so each refusal below can be counted as exactly one line.
  TakeLines();
  // Insertion accepts 0 up to and including the count, the upper end meaning append. With one
  // element on the screen 1 would be valid and 2 is not; with no children only 0 is valid.
  const struct {
    const char* code;
    const char* line;  // the refusal, or null for a call that takes the element
  } inserts[] = {
      {"s:Insert(e, 2)", "Insert: index 2 outside 0 to 1"},
      {"s:Insert(e, -1)", "Insert: index -1 outside 0 to 1"},
      {"s:Insert(e, 1e30)", "outside 0 to 1"},  // no undefined conversion on the way
      {"p:InsertChild(c, 1)", "InsertChild: index 1 outside 0 to 0"},
      {"p:InsertChild(c, -1)", "InsertChild: index -1 outside 0 to 0"},
  };
  for (const auto& i : inserts) {
    // A refused index is no script error: the call returns normally and the refusal shows only in
    // the log.
    ASSERT_EQ(Run(i.code), "") << i.code;
    EXPECT_EQ(ErrorLines(i.line), 1) << i.code;
  }
  EXPECT_EQ(screen->GetElementCount(), 1);
  EXPECT_EQ(parent->GetElementCount(), 0);
  // An index is truncated toward zero: 0.9 is the head.
  ASSERT_EQ(Run("s:Insert(e, 0.9)  p:InsertChild(c, 0)"), "");
  EXPECT_EQ(Eval("s:GetElementByIndex(0) == e"), "true");
  EXPECT_EQ(Eval("s:GetElementCount() .. ' ' .. p:GetElementCount()"), "2 1");
  // Reading stops one short of insertion: with two elements on the screen, index 2 answers nil
  // although it would be a valid place to insert.
  for (const char* outside : {"s:GetElementByIndex(-1)", "s:GetElementByIndex(2)",
                              "p:GetElementByIndex(-1)", "p:GetElementByIndex(1)"})
    EXPECT_EQ(Eval(outside), "nil") << outside;
  // The child was never added to the screen itself; it reaches s through its parent p, which was.
  EXPECT_EQ(Eval("p:GetElementByIndex(0) == c and c:GetParent() == p and c:GetScreen() == s"),
            "true");
  // An element handed back keeps its script class.
  ASSERT_EQ(Run("Plate = {}  function Plate:Kind() return 'plate' end"
                " gLua:RegisterClass('Plate', 'CLEUserInterfaceElement')  c:SetTag('Plate')"),
            "");
  EXPECT_EQ(Eval("p:GetElementByIndex(0):Kind()"), "plate");
  // Removal has to clear both links, the one to the parent and the one to the screen.
  ASSERT_EQ(Run("p:RemoveChild(c)"), "");
  EXPECT_EQ(Eval("tostring(c:GetParent()) .. ' ' .. tostring(c:GetScreen())"), "nil nil");
}

// SetParent sets the pointer only; a cycle through any of the three is refused, since the
// position walk, the hit test and drawing would follow it forever.
TEST_F(ScreenElementBindingsTest, TheTreeRefusesCycles) {
  // The chain is p, then c, then g. The element e only points at p and is not in its list, so p
  // still counts one child.
  ASSERT_EQ(Run("p = CLEUserInterfaceElement:new()  c = CLEUserInterfaceElement:new()"
                " g = CLEUserInterfaceElement:new()  e = CLEUserInterfaceElement:new()"
                " p:AddChild(c)  c:AddChild(g)  e:SetParent(p)"),
            "");
  EXPECT_EQ(Eval("p:GetElementCount() .. ' ' .. tostring(e:GetParent() == p)"), "1 true");
  TakeLines();
  // Besides the direct case of p under itself, the rows cover longer loops: g lies two levels
  // below p, so the check has to follow the whole chain of parents and not just the nearest one.
  const struct {
    const char* code;
    const char* line;
  } cycles[] = {
      {"p:SetParent(p)", "SetParent: an element cannot become a child of itself"},
      {"p:SetParent(g)", "SetParent: an element cannot become a child of itself"},
      {"g:AddChild(p)", "AddChild: an element cannot become a child of itself"},
      {"c:InsertChild(p, 0)", "InsertChild: an element cannot become a child of itself"},
      {"p:AddChild(p)", "AddChild: an element cannot become a child of itself"},
  };
  for (const auto& cycle : cycles) {
    ASSERT_EQ(Run(cycle.code), "") << cycle.code;
    EXPECT_EQ(ErrorLines(cycle.line), 1) << cycle.code;
  }
  // The refused SetParent calls left p a root, which the position sum below relies on.
  EXPECT_EQ(Eval("tostring(p:GetParent())"), "nil");
  // The global position adds up every level: 1 + 10 + 100 gives 111 and 2 + 20 + 200 gives 222.
  ASSERT_EQ(Run("out = CVector2:instance()  g:SetPosition(1, 2)  c:SetPosition(10, 20)"
                " p:SetPosition(100, 200)  g:GetGlobalPosition(out)"),
            "");
  EXPECT_EQ(Eval("out.x .. ' ' .. out.y"), "111 222");
  // A parent set by pointer alone that dies leaves no pointer behind.
  ASSERT_EQ(Run("p:delete()  p = nil  c = nil  g = nil"), "");
  EXPECT_EQ(Eval("tostring(e:GetParent())"), "nil");
}

TEST_F(ScreenElementBindingsTest, TheCursorTakesOnlyItsEightSlotsAndAnswersCopies) {
  ASSERT_EQ(Run("s = CLEUserInterfaceScreen:new()  p = s:GetCursorPosition()  p.x = 1"), "");
  auto* screen = ValueOf<CLEUserInterfaceScreen>("s");
  ASSERT_NE(screen, nullptr);
  // The cursor starts in the middle of the 1024 by 768 space, and the write to p.x above did not
  // reach it.
  EXPECT_EQ(Eval("s:GetCursorPosition().x .. ' ' .. s:GetCursorPosition().y"), "512 384");
  EXPECT_NE(FindClone(ValueOf<CVector2>("p")), 0) << "the collector's own copy";
  EXPECT_EQ(Eval("s:GetMouseLimit().z .. ' ' .. s:GetMouseLimit().w"), "1024 768");
  // The limit pulls the cursor two units inside the edges it crossed.
  ASSERT_EQ(Run("s:SetMouseLimit(600, 0, 1024, 300)"), "");
  // The cursor was at 512, 384. It lies left of 600, so x becomes 602, and below 300, so y becomes
  // 298.
  EXPECT_EQ(Eval("s:GetCursorPosition().x .. ' ' .. s:GetCursorPosition().y"), "602 298");
  // Slots run from 0 to 7. A number outside selects none, stored as -1, and a fraction is cut off,
  // so 2.9 selects 2.
  const struct {
    const char* code;
    int cursor;
  } slots[] = {{"s:SetCurrentCursor(7)", 7}, {"s:SetCurrentCursor(8)", -1},
               {"s:SetCurrentCursor(2.9)", 2}, {"s:SetCurrentCursor(-5)", -1}};
  for (const auto& slot : slots) {
    ASSERT_EQ(Run(slot.code), "");
    EXPECT_EQ(screen->CurrentCursor, slot.cursor) << slot.code;
  }
  TakeLines();
  ASSERT_EQ(Run("s:LoadMouseCursor(8, 'cursor.tga')  s:RemoveMouseCursor(-1)"), "");
  // One line comes from the load into slot 8 and one from the removal of slot -1. They are counted
  // in a single call because counting uses the lines up.
  EXPECT_EQ(ErrorLines("outside 0 to 7"), 2);
  for (int slot : screen->CursorSlots) EXPECT_EQ(slot, -1);
}

// The engine's questions read false unless the handler answers; a click passes to the parent
// unless its handler answers true.
TEST_F(ScreenElementBindingsTest, UnansweredQuestionsReadFalseAndClicksPassOn) {
  ASSERT_EQ(Run("s = CLEUserInterfaceScreen:new()"), "");
  auto* screen = ValueOf<CLEUserInterfaceScreen>("s");
  ASSERT_NE(screen, nullptr);
  // An answer given while no question is open must not be kept: the empty handler that runs next
  // would otherwise seem to have said true.
  screen->ReturnBool(true);
  EXPECT_FALSE(screen->IsFadingComplete());
  ASSERT_EQ(Run("function CLEUserInterfaceScreen:IsFadingComplete() self:ReturnBool(1) end"), "");
  EXPECT_TRUE(screen->IsFadingComplete());

  // The handler records who was called and answers only for c, and only once the global named
  // answer is set, so one handler serves both halves of the case.
  ASSERT_EQ(Run("p = CLEUserInterfaceElement:new(0, 0, 100, 100)"
                " c = CLEUserInterfaceElement:new(10, 10, 20, 20)  p:AddChild(c)"
                " clicks = ''"
                " function CLEUserInterfaceElement:OnLClick()"
                "  clicks = clicks .. (self == c and 'c' or 'p')"
                "  if answer and self == c then self:ReturnBool(1) end"
                " end"),
            "");
  auto* child = ValueOf<CLEUserInterfaceElement>("c");
  ASSERT_NE(child, nullptr);
  child->OnLClick(CVector2(5, 5));
  // The child is asked first and gives no answer, so the same click goes on to p.
  EXPECT_EQ(Global("clicks"), "cp");
  ASSERT_EQ(Run("clicks = ''  answer = 1"), "");
  child->OnLClick(CVector2(5, 5));
  EXPECT_EQ(Global("clicks"), "c");
  // The click also leaves its position in the element that received it.
  EXPECT_EQ(Eval("c.relativeCursorPosition.x"), "5");
}

TEST_F(ScreenElementBindingsTest, DialogTextAppendsOnlyDuringItsEvent) {
  // The first three calls come outside the event, when there is no line to append, so the text
  // must still read "old" afterwards.
  ASSERT_EQ(Run("s = CLEUserInterfaceScreen:new()  t = CLEUserInterfaceText:new('old')"
                " s:AppendDialogText(t)  s:AppendSpeakerName(t)  s:AppendDialogText(nil)"
                " function CLEUserInterfaceScreen:OnSetDialogText()"
                "  self:AppendSpeakerName(t)  self:AppendDialogText(t)"
                " end"),
            "");
  auto* screen = ValueOf<CLEUserInterfaceScreen>("s");
  auto* text = ValueOf<CLEUserInterfaceText>("t");
  ASSERT_TRUE(screen && text);
  EXPECT_EQ(text->Text, u"old");
  // The handler appends the speaker first and then the line, both after what the text already
  // holds.
  screen->OnSetDialogText(nullptr, u"Ferryman: ", u"Two coins.", 0);
  EXPECT_EQ(text->Text, u"oldFerryman: Two coins.");
  // The strings are available only while the event runs, so the same call afterwards adds nothing.
  ASSERT_EQ(Run("s:AppendDialogText(t)"), "");
  EXPECT_EQ(text->Text, u"oldFerryman: Two coins.");
}

TEST_F(ScreenElementBindingsTest, ElementPropertiesAndTheHitTest) {
  ASSERT_EQ(Run("e = CLEUserInterfaceElement:new()  e:SetSize(10.7, 20.2)"), "");
  // Sizes are read back as whole numbers with the fraction dropped: 10.7 gives 10 and 20.2 gives
  // 20. The 4 is the blend mode of a new element.
  EXPECT_EQ(Eval("e:SizeX() .. ' ' .. e:SizeY() .. ' ' .. e:BlendMode()"), "10 20 4");
  auto* e = ValueOf<CLEUserInterfaceElement>("e");
  ASSERT_NE(e, nullptr);
  // Flags read both 0 and nil as off, and the blend mode 1.7 is cut to 1. EnableRenderCallbacks
  // gets one argument here, so only the event before rendering is switched on.
  ASSERT_EQ(Run("e:SetDepth(0.5)  e:SetBlendMode(1.7)  e:SetTransparent(0)  e:SetFocusable(nil)"
                " e:EnableRenderCallbacks(1)"),
            "");
  EXPECT_EQ(e->Depth, 0.5f);
  EXPECT_EQ(e->Blend, 1);
  EXPECT_FALSE(e->IsTransparent());
  EXPECT_FALSE(e->IsFocusable());
  EXPECT_TRUE(e->BeforeRenderEvent && !e->AfterRenderEvent);

  // Data sources: slot 4 is no slot; nil empties a slot.
  ASSERT_EQ(Run("p = CLEUserInterfaceElement:new()  e:SetDataSource(p, UIDATA_COPYALPHA, 4)"), "");
  for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(e->Sources[slot], nullptr);
  ASSERT_EQ(Run("e:SetDataSource(p, UIDATA_COPYALPHA, 1)"), "");
  EXPECT_EQ(e->SourceKinds[1], 2);
  ASSERT_EQ(Run("e:SetDataSource(nil, UIDATA_COPYALPHA, 1)"), "");
  // Emptying a slot resets its kind to 0 even though the call still names a kind.
  EXPECT_EQ(e->SourceKinds[1], 0);

  // The deepest visible element under the cursor, the last child first.
  ASSERT_EQ(Run("p:SetSize(100, 100)  p:SetFocusable(0)"
                " a = CLEUserInterfaceElement:new(10, 10, 50, 50)"
                " b = CLEUserInterfaceElement:new(20, 20, 50, 50)"
                " deep = CLEUserInterfaceElement:new(5, 5, 10, 10)"
                " p:AddChild(a)  p:AddChild(b)  b:AddChild(deep)"
                " p.relativeCursorPosition = CVector2:instance(30, 30)"),
            "");
  EXPECT_EQ(Eval("p:GetWindowUnderCursor() == deep"), "true");
  ASSERT_EQ(Run("deep:Hide()"), "");
  EXPECT_EQ(Eval("p:GetWindowUnderCursor() == b"), "true");
  ASSERT_EQ(Run("b:Hide()"), "");
  EXPECT_EQ(Eval("p:GetWindowUnderCursor() == a"), "true");
  // The point 90, 90 lies inside p but beyond a, which ends at 60. Since p is not focusable it is
  // left out, unless the call passes 1 as below.
  ASSERT_EQ(Run("p.relativeCursorPosition = CVector2:instance(90, 90)"), "");
  EXPECT_EQ(Eval("p:GetWindowUnderCursor()"), "nil");
  EXPECT_EQ(Eval("p:GetWindowUnderCursor(1) == p"), "true");
  // TearDown's list of names does not include a and b, so the case deletes them itself.
  Run("a:delete() b:delete() a = nil b = nil deep = nil");
}

// A blocking head holds back every later action; a non-blocking one lets the next run with it.
TEST_F(ScreenElementBindingsTest, TheQueueRunsBlockingActionsOneAfterAnother) {
  // The second argument of the constructor decides whether the action blocks. The tail is the same
  // in both rows, so only the head can account for the difference.
  const struct {
    const char* head;
    const char* runningAfterOnePass;
  } cases[] = {{"CLEUIAction:new(10, 1)", "1 0"}, {"CLEUIAction:new(10, 0)", "1 1"}};
  for (const auto& c : cases) {
    ASSERT_EQ(Run(std::string("e = CLEUserInterfaceElement:new()  head = ") + c.head +
                  " tail = CLEUIAction:new(10, 1)  e:AddUIAction(head)  e:AddUIAction(tail)"
                  " e:ProcessUIActions()"),
              "");
    auto* head = ValueOf<CLEUIAction>("head");
    auto* tail = ValueOf<CLEUIAction>("tail");
    ASSERT_TRUE(head && tail);
    // The two flags are joined into one string, so a failure shows the state of head and tail
    // together.
    EXPECT_EQ(std::to_string(int(head->Running)) + " " + std::to_string(int(tail->Running)),
              c.runningAfterOnePass)
        << c.head;
    // The answer is 1 or nil and not a boolean, so script can test it directly.
    EXPECT_EQ(Eval("e:IsUIActionActive()"), "1");
    // The tail leaves the queue before it is deleted, so the queue never holds a pointer to a dead
    // action. The call after it clears out the head.
    ASSERT_EQ(Run("e:RemoveUIAction(tail)  tail:delete()  e:RemoveAllUIActions()"), "");
    EXPECT_EQ(Eval("e:IsUIActionActive()"), "nil");
    ASSERT_EQ(Run("e:delete()  e = nil"), "");
  }
}

// The screen's calls down its tree go to every element unless told not to; nil draws nothing.
TEST_F(ScreenElementBindingsTest, CallsDownTheTreeReachEveryElementUnlessToldNot) {
  // The tree is s, then p, then c. Each handler adds its own letter, so the string shows both who
  // was reached and in which order.
  ASSERT_EQ(Run("s = CLEUserInterfaceScreen:new()  p = CLEUserInterfaceElement:new()"
                " c = CLEUserInterfaceElement:new()  s:Add(p)  p:AddChild(c)"
                " pings = ''"
                " function CLEUserInterfaceScreen:Ping() pings = pings .. 's' end"
                " function CLEUserInterfaceElement:Ping()"
                "  pings = pings .. (self == c and 'c' or 'p')"
                " end"
                " s:RenderFreeElement(nil)  p:RenderFreeChild(nil)"),
            "");
  auto* p = ValueOf<CLEUserInterfaceElement>("p");
  auto* c = ValueOf<CLEUserInterfaceElement>("c");
  ASSERT_TRUE(p && c);
  // The rows share one tree, so flags carry over from row to row. Row two expects 0 and 0 because
  // the screen's call stops before its elements; row three sets only p, and row four reaches c
  // too. A second argument of 0 or nil stops the descent, while leaving it out lets the call go
  // down.
  const struct {
    const char* code;
    const char* pings;
    int parentAware, childAware;
  } cases[] = {
      {"s:CallScript('Ping')  s:PauseAware(0)", "spc", 0, 0},
      {"s:CallScript('Ping', 0)  s:PauseAware(1, 0)", "s", 0, 0},
      {"p:CallScript('Ping', nil)  p:PauseAware(1, 0)", "p", 1, 0},
      {"p:CallScript('Ping')  p:PauseAware(1)", "pc", 1, 1},
  };
  for (const auto& k : cases) {
    ASSERT_EQ(Run(std::string("pings = ''  ") + k.code), "") << k.code;
    EXPECT_EQ(Global("pings"), k.pings) << k.code;
    EXPECT_EQ(p->PauseAwareFlag, k.parentAware) << k.code;
    EXPECT_EQ(c->PauseAwareFlag, k.childAware) << k.code;
  }
}

}  // namespace
