// The user-interface package: its classes and constants, the Unicode helper as scripts use it,
// and the package's close.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <tolua++.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "script/CloneRegistry.h"
#include "script/ScriptFixture.h"
#include "script/packages/UserInterfaceBindings.h"
#include "ui/LEUIActionRotation.h"
#include "ui/LEUIUnicodeHelper.h"
#include "ui/LEUserInterfaceElement.h"
#include "ui/LEUserInterfaceScreen.h"
#include "ui/LEUserInterfaceText.h"
#include "ui/LEUserInterfaceTextWindow.h"
#include "ui/LEUserInterfaceTimer.h"
#include "ui/UIStringTable.h"

namespace {

// Gives each test a string table that the Unicode helper can read. The table is a global shared
// between tests, so TearDown empties it again and the next test meets just its own four entries.
class UserInterfacePackageTest : public test_support::ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    // Tabs and line breaks part the tokens, while spaces stay inside them: this text reads as
    // "Find", "the gate" and "before night". The doubled break in the middle must not yield an
    // empty token.
    gUIStringTable.Add("quest_intro", u"Find\tthe gate\r\n\r\nbefore night\n");
    gUIStringTable.Add("empty", u"");
    // An entry that exists but has no text, unlike 'missing', which no entry has. OpenGameString
    // has to answer nil for both.
    gUIStringTable.Add("nothing", nullptr);
    // In UTF-8 this comes to 3000 bytes, well past what one token may hold.
    gUIStringTable.Add("long", std::u16string(1500, u'\u00e9').c_str());  // two bytes each
  }
  void TearDown() override {
    gUIStringTable.Clear();
    ScriptFixture::TearDown();
  }
};

// Constants are read through the interpreter, so they compare as text. Scripts depend on the
// numbers themselves, which makes renumbering a change to the script interface.
TEST_F(UserInterfacePackageTest, KeyCodesAndClassBases) {
  EXPECT_EQ(Eval("STDKEY_JOYPAD_UP"), "137");
  EXPECT_EQ(Eval("STDKEY_MAX"), "144");
  EXPECT_EQ(Eval("STDKEY_A"), "1");
  EXPECT_EQ(Eval("STDKEY_NUMPAD_MULTIPLY"), "104");
  EXPECT_EQ(Eval("STDKEY_JOYPAD_0"), "105");
  EXPECT_EQ(Eval("MARK_UI .. ' ' .. TEXTURE_UI .. ' ' .. LIGHTMAP"), "6 8 13");
  EXPECT_EQ(Eval("UIACTION_SINE .. ' ' .. UITEXTALIGN_RIGHT .. ' ' .. R_ONE_SRC_ALPHA"), "3 2 9");
  EXPECT_EQ(Eval("MARK_NON_SCALABLE .. ' ' .. R_TEXENV_INV_MODULATE .. ' ' .. UIDATA_MULTIPLYALPHA"),
            "11 5 4");
  // 114 key names; none names a controller button past the first.
  ASSERT_EQ(Run("keys, between = 0, 0"
                " for name, value in pairs(_G) do"
                "  if string.sub(name, 1, 7) == 'STDKEY_' then"
                "   keys = keys + 1"
                "   if value >= 106 and value <= 136 then between = between + 1 end"
                "  end"
                " end"),
            "");
  // pairs visits a global once per name, so this counts names: two keys with one value would count
  // twice.
  EXPECT_EQ(Global("keys"), "114");
  // 106 to 136 is the gap between STDKEY_JOYPAD_0, which is 105, and STDKEY_JOYPAD_UP, which is
  // 137.
  EXPECT_EQ(Global("between"), "0");

  lua_State* L = gLua.State;
  // Each base must be accepted for the type beside it, which holds only if the package registered
  // the class with that ancestor.
  const struct {
    const char* type;
    const char* base;
  } bases[] = {
      {"CLEUIUnicodeHelper", "CLuaElement"},
      {"CLEUserInterfaceTextWindow", "CLEUserInterfaceText"},
      {"CLEUserInterfaceProgressBar", "CLEUserInterfacePicture"},
      {"CLEUIActionShowHide", "CLEUIAction"},
  };
  for (const auto& b : bases) {
    // A bare element is enough here: the check goes by the type name the value was pushed under,
    // and no method of that type is called on it.
    CLuaElement element;
    PushScriptObject(L, &element, b.type);
    tolua_Error err;
    EXPECT_TRUE(ScriptIsUserType(L, lua_gettop(L), b.base, 0, &err)) << b.type;
    lua_pop(L, 1);
    // The element dies at the end of this pass, and the next one may sit at the same address under
    // another type. The script side must therefore forget it first.
    ForgetScriptObject(L, &element);
  }
}

// Follows one helper through its states: no text, text opened, tokens read to the end, cleared,
// deleted. The calls share the global h, so their order matters.
TEST_F(UserInterfacePackageTest, TheHelperReadsAStringTokenByToken) {
  ASSERT_EQ(Run("h = CLEUIUnicodeHelper:new()"), "");
  EXPECT_EQ(Eval("h:NextToken()"), "nil");  // no text yet
  EXPECT_EQ(Eval("h:OpenGameString('missing')"), "nil");
  EXPECT_EQ(Eval("h:OpenGameString('empty')"), "nil");
  EXPECT_EQ(Eval("h:OpenGameString('nothing')"), "nil");
  EXPECT_EQ(Eval("h:OpenGameString(nil)"), "nil");
  EXPECT_EQ(Eval("h:OpenGameString('QUEST_INTRO')"), "1");  // any letter case
  EXPECT_EQ(Eval("h:NextToken()"), "Find");
  EXPECT_EQ(Eval("h:NextToken()"), "the gate");
  EXPECT_EQ(Eval("h:NextToken()"), "before night");
  EXPECT_EQ(Eval("h:NextToken()"), "nil");
  EXPECT_EQ(Eval("h:NextToken()"), "nil");  // the end cleared the helper

  // A token is cut to the buffer, never inside a character.
  ASSERT_EQ(Eval("h:OpenGameString('long')"), "1");
  // string.len counts bytes: 1022 is 511 whole characters of two bytes each. A cut at 1023 would
  // leave half of the next character at the end.
  EXPECT_EQ(Eval("string.len(h:NextToken())"), "1022");
  ASSERT_EQ(Run("h:Clear()"), "");
  EXPECT_EQ(Eval("h:NextToken()"), "nil");
  EXPECT_EQ(Run("h:delete()"), "");
  // The global h still holds its value after the delete. The call has to notice that the object is
  // gone and raise, not read freed memory.
  ExpectRaises("h:NextToken()", "invalid 'self' in function 'NextToken'");
  // Written with a dot, the class is passed by hand as the first argument, so the 1 is an argument
  // too many for a constructor that takes none.
  ExpectRaises("CLEUIUnicodeHelper.new(CLEUIUnicodeHelper, 1)", "error in function 'new'.");
  ExpectRaises("CLEUIUnicodeHelper.OpenGameString(1, 'x')",
               "error in function 'OpenGameString'.");
}

TEST_F(UserInterfacePackageTest, TokensGoIntoTextWindowsOnly) {
  // In C++ this is only the text class, but it is handed over under the window's type name, and
  // that name is what the argument check looks at.
  CLEUserInterfaceText window;
  // Starting with some text makes the emptying by the first push visible.
  window.SetText("old");
  CLuaElement picture;
  Hand("window", &window, "CLEUserInterfaceTextWindow");
  Hand("picture", &picture, "CLEUserInterfacePicture");
  // The string is opened but NextToken has not been called, so there is no current token when the
  // first push comes.
  ASSERT_EQ(Run("h = CLEUIUnicodeHelper()  h:OpenGameString('quest_intro')"), "");
  ASSERT_EQ(Run("h:PushCurrentTokenToUITextWindow(window)"), "");
  EXPECT_TRUE(window.Text.empty());  // emptied, no token yet
  // The first call steps to "Find" and the second to "the gate". The push uses the token read last
  // and leaves the reading position to NextToken.
  ASSERT_EQ(Run("h:NextToken()  h:NextToken()  h:PushCurrentTokenToUITextWindow(window)"), "");
  EXPECT_EQ(window.Text, u"the gate");
  // A nil window is accepted and does nothing, whereas an object of another class, such as the
  // picture below, raises an error.
  EXPECT_EQ(Run("h:PushCurrentTokenToUITextWindow(nil)"), "");
  EXPECT_EQ(window.Text, u"the gate");
  ExpectRaises("h:PushCurrentTokenToUITextWindow(picture)",
               "error in function 'PushCurrentTokenToUITextWindow'.");
  // Both objects live on this function's stack, so the scripts must let go of them before it
  // returns.
  ForgetScriptObject(gLua.State, &window);
  ForgetScriptObject(gLua.State, &picture);
}

TEST_F(UserInterfacePackageTest, ScriptsMakeAndSetTextElements) {
  ASSERT_EQ(Run("t = CLEUserInterfaceText:new('Hail')  t:SetAlignment(UITEXTALIGN_CENTER, 2)"
                "  t:AppendText(', traveller')"
                "  w = CLEUserInterfaceTextWindow:new()  w:SetLineSpacing(1.5)  w:SetYScalability(1)"
                "  c = CLEUserInterfaceTimer:new()  c:SetGameStartTime(2.5, 1)"),
            "");
  // ValueOf gives the C++ object behind a script global, so the effect of the script calls can be
  // checked on the fields directly.
  auto* text = ValueOf<CLEUserInterfaceText>("t");
  auto* window = ValueOf<CLEUserInterfaceTextWindow>("w");
  auto* timer = ValueOf<CLEUserInterfaceTimer>("c");
  ASSERT_NE(text, nullptr);
  ASSERT_NE(window, nullptr);
  ASSERT_NE(timer, nullptr);
  // The script passes byte strings, and the element keeps them as UTF-16. The appended part joins
  // the constructor's text instead of replacing it.
  EXPECT_EQ(text->Text, u"Hail, traveller");
  EXPECT_EQ(text->HorizontalAlignment, 1);
  EXPECT_EQ(text->VerticalAlignment, 2);
  EXPECT_STREQ(window->GetTag(), "CLEUserInterfaceTextWindow");
  EXPECT_EQ(window->LineSpacing, 1.5f);
  EXPECT_EQ(window->HeightFollowsText, 1);
  EXPECT_EQ(timer->Countdown, 1);
  // Measured against a default game time, the difference is the start value itself. 2.5 has an
  // exact binary form, so a plain equality check is enough.
  EXPECT_EQ(timer->StartTime.TimeDifference(CGameTime()), 2.5);
  // Objects made with "new" are not collected, so the test has to delete them itself.
  EXPECT_EQ(Run("t:delete()  w:delete()  c:delete()"), "");
}

// Contrasts the two ways to make an object: "new" leaves it to whoever deletes it, "instance"
// enters it in the clone registry and leaves it to the garbage collector.
TEST_F(UserInterfacePackageTest, NewLivesUntilDeleteAndInstanceUntilCollected) {
  lua_State* L = gLua.State;
  ASSERT_EQ(Run("kept = CLEUIUnicodeHelper:new()  copy = CLEUIUnicodeHelper:instance()"), "");
  auto* kept = ValueOf<CLEUIUnicodeHelper>("kept");
  auto* copy = ValueOf<CLEUIUnicodeHelper>("copy");
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(kept->GetTag(), "CLEUIUnicodeHelper");
  // Zero means the registry does not know the object, so the collector will not free it.
  EXPECT_EQ(FindClone(kept), 0);
  EXPECT_NE(FindClone(copy), 0);
  // result_value is cleared as well, because a reference left there would keep an object reachable
  // through the collection.
  ASSERT_EQ(Run("kept = nil  copy = nil  result_value = nil"), "");
  // Lua runs the finalizer of a userdata in one full cycle and releases its memory in a later one,
  // hence two collections.
  lua_gc(L, LUA_GCCOLLECT, 0);
  lua_gc(L, LUA_GCCOLLECT, 0);
  // The pointer serves only as a key for the lookup here. The object behind it is gone and must
  // not be read.
  EXPECT_EQ(FindClone(copy), 0);  // the collector freed it
  // Dropping the last script reference did not touch this object, so its old pointer can be handed
  // out again under a new name.
  Hand("again", kept, "CLEUIUnicodeHelper");
  EXPECT_EQ(Eval("again:NextToken()"), "nil");  // still alive
  EXPECT_EQ(Run("again:delete()"), "");
}

// The script type of a global: the name of its class among those the tests use, "plain" for a
// value of no class, "none" for any other value.
std::string TypeOf(lua_State* L, const char* global) {
  lua_getglobal(L, global);
  const sScriptValue* value = ToScriptValue(L, -1);
  // The pop takes away the stack's reference only. The global still holds the value, so it can be
  // examined below.
  lua_pop(L, 1);
  if (!value) return "none";
  if (value->Tag == 0) return "plain";
  // Tags are compared for equality, so a derived class is not reported as its base, and the order
  // of the names does not matter.
  for (const char* type : {"CLEUserInterfaceScreen", "CLEUserInterfaceElement",
                           "CLEUIActionRotation", "CLEUIAction", "TitleScreen"})
    if (FindScriptTag(L, type) == value->Tag) return type;
  // A value that has a class, but one outside the names above.
  return "?";
}

// The package's names in the order it registered them: the first four constant families, then
// each class with the other families between them.
TEST_F(UserInterfacePackageTest, TheRegistrationPlacesTheFamiliesBetweenTheClasses) {
  lua_State* L = gLua.State;
  std::vector<std::string> names;
  // The registry holds one list per package. Each entry of the "ui" list is itself a table with
  // the registered name as its first item.
  lua_getfield(L, LUA_REGISTRYINDEX, "dunvarrow_packages");
  lua_getfield(L, -1, "ui");
  ASSERT_TRUE(lua_istable(L, -1));
  // Lua lists count from 1. Each pass pushes the entry and its name, and pops both again so that
  // the list is back on top for the next.
  for (int i = 1; i <= static_cast<int>(lua_objlen(L, -1)); ++i) {
    lua_rawgeti(L, -1, i);
    lua_rawgeti(L, -1, 1);
    // The name is copied into a std::string before the pop gives up the reference to Lua's own.
    names.emplace_back(lua_tostring(L, -1));
    lua_pop(L, 2);
  }
  lua_pop(L, 2);
  // A name that is not in the list gets the list's size, a position after every real one.
  const auto at = [&](const char* name) {
    return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
  };
  const char* const classes[] = {
      "CLuaElement", "CLEUserInterfaceScreen", "CLEUserInterfaceElement",
      "CLEUserInterfacePicture", "CLEUserInterfaceProgressBar", "CLEUserInterfaceBioRadar",
      "CLEUserInterfaceDialogPlayer", "CLEUserInterfaceText", "CLEUserInterfaceTimer",
      "CLEUserInterfaceTextWindow", "CLEUserInterfaceCharacterWindow",
      "CLEUserInterfaceHWMapWindow", "CLEUIAction", "CLEUIActionColor", "CLEUIActionScale",
      "CLEUIActionRotation", "CLEUIActionPosition", "CLEUIActionSize", "CLEUIActionShowHide",
      "CLEUIActionProgress", "CLEUIUnicodeHelper"};
  // 158 constants, of which 114 are the key names, and the 21 classes above make 179 entries. A
  // name added to the package changes this sum.
  EXPECT_EQ(names.size(), 158u + 21u);
  // Comparing neighbours is enough: if each class comes after the one before it, the whole
  // sequence is in order.
  for (size_t i = 1; i < std::size(classes); ++i)
    EXPECT_LT(at(classes[i - 1]), at(classes[i])) << classes[i];
  for (const char* early : {"STDKEY_MAX", "R_ONE_SRC_ALPHA", "LIGHTMAP", "R_TEXENV_INV_MODULATE"})
    EXPECT_LT(at(early), at("CLuaElement")) << early;
  // MARK_UI stands in the middle of the TEXTURE names, not before or after them.
  EXPECT_LT(at("TEXTURE_LOCAL_FILE"), at("MARK_UI"));
  EXPECT_LT(at("MARK_UI"), at("TEXTURE_SYSTEM"));
  // A family's first name must follow the class in "after", and its last must precede the class in
  // "before". UITEXTALIGN_LEFT to UITEXTALIGN_RIGHT, for example, lie between the dialog player
  // and the text.
  const struct {
    const char* first;
    const char* last;
    const char* after;
    const char* before;
  } families[] = {
      {"UITEXCOORD_STANDARD", "UIDATA_MULTIPLYALPHA", "CLEUserInterfaceElement",
       "CLEUserInterfacePicture"},
      {"UITEXTALIGN_LEFT", "UITEXTALIGN_RIGHT", "CLEUserInterfaceDialogPlayer",
       "CLEUserInterfaceText"},
      {"UIACTION_LINEAR", "UIACTION_SINE", "CLEUserInterfaceHWMapWindow", "CLEUIAction"},
  };
  for (const auto& f : families) {
    EXPECT_LT(at(f.after), at(f.first)) << f.first;
    EXPECT_LT(at(f.last), at(f.before)) << f.last;
  }
  // The Unicode helper is an element: it takes a tag like any other.
  EXPECT_EQ(Run("u = CLEUIUnicodeHelper:new()  u:SetTag('Other')  u:delete()"), "");
}

TEST_F(UserInterfacePackageTest, TheCreationFamilyOfEachClass) {
  lua_State* L = gLua.State;
  // Every class but the timer deletes its own objects; the timer reaches the text's delete.
  ASSERT_EQ(Run("own = {} for _, c in ipairs({CLuaElement, CLEUserInterfaceScreen,"
                " CLEUserInterfaceElement, CLEUserInterfacePicture, CLEUserInterfaceProgressBar,"
                " CLEUserInterfaceBioRadar, CLEUserInterfaceDialogPlayer, CLEUserInterfaceText,"
                " CLEUserInterfaceTimer, CLEUserInterfaceTextWindow, CLEUserInterfaceCharacterWindow,"
                " CLEUserInterfaceHWMapWindow, CLEUIAction, CLEUIActionColor, CLEUIActionScale,"
                " CLEUIActionRotation, CLEUIActionPosition, CLEUIActionSize, CLEUIActionShowHide,"
                " CLEUIActionProgress, CLEUIUnicodeHelper}) do"
                "  own[#own + 1] = (rawget(c, 'delete') and 'd' or '-') .."
                "   (rawget(c, 'new') and 'n' or '-') .. (rawget(c, 'instance') and 'i' or '-')"
                " end  own = table.concat(own, ' ')"),
            "");
  // rawget looks in the class table alone, so inherited functions do not count. The letters stand
  // for delete, new and instance: "d--" is CLuaElement, the ninth group "-ni" is the timer, and
  // the four "dn-" are the bio radar, the dialog player, the character window and the map window.
  EXPECT_EQ(Global("own"), "d-- dni dni dni dni dn- dn- dni -ni dni dn- dn- dni dni dni dni dni dni "
                           "dni dni dni");

  // "new" hands the object out under its tag; a timer dies by the text's delete.
  ASSERT_EQ(Run("s = CLEUserInterfaceScreen:new()  t = CLEUserInterfaceTimer:new()"), "");
  EXPECT_EQ(TypeOf(L, "s"), "CLEUserInterfaceScreen");
  auto* timer = ValueOf<CLuaElement>("t");
  ASSERT_NE(timer, nullptr);
  // The stamp has to be read while the timer is alive. An address may be reused by a later object,
  // so IsAlive is asked with both.
  const uint64_t timerStamp = timer->GetLifeStamp();
  EXPECT_EQ(Run("t:delete()"), "");
  EXPECT_FALSE(CLuaElement::IsAlive(timer, timerStamp));
  ExpectRaises("t:delete()", "invalid 'self' in function 'delete'");

  // The overloads: the four numbers reach the second constructor, none the first, three neither.
  ASSERT_EQ(Run("a = CLEUserInterfaceElement:new(10, 20, 30, 40)  b = CLEUserInterfaceElement:new()"),
            "");
  auto* a = ValueOf<CLEUserInterfaceElement>("a");
  auto* b = ValueOf<CLEUserInterfaceElement>("b");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // The four numbers are x, y, width and height: the first lands in Position.x and the last in
  // Size.y.
  EXPECT_EQ(a->Position.x, 10.0f);
  EXPECT_EQ(a->Size.y, 40.0f);
  EXPECT_EQ(b->Size.x, 32.0f);
  ExpectRaises("CLEUserInterfaceElement:new(1, 2, 3)", "error in function 'new'.");
  ExpectRaises("CLEUserInterfaceElement:instance(1, 2, 3)", "error in function 'instance'.");
  // An action is not an interface element, so the element's delete must refuse it instead of
  // destroying it as the wrong class.
  ExpectRaises("CLEUserInterfaceElement.delete(CLEUIAction:new(1))", "error in function 'delete'.");
  // Lua would readily turn the number 5 into a string, but the binding asks for a real one.
  ExpectRaises("a:SetTag(5)", "error in function 'SetTag'.");
  ExpectRaises("CLuaElement.SetTag(a, 'x', 1)", "error in function 'SetTag'.");
  EXPECT_EQ(Run("CLEUserInterfaceElement.tolua_raw_delete(nil)"), "");
  // A class without its own instance makes one of its base's.
  ASSERT_EQ(Run("r = CLEUserInterfaceBioRadar:instance()"), "");
  // The bio radar has no "instance" of its own, so the lookup ends at the element's, and that
  // makes a plain element. A real radar would read as "?" here, as TypeOf does not list it.
  EXPECT_EQ(TypeOf(L, "r"), "CLEUserInterfaceElement");
  // Nor does a script's tolua_raw_delete free what the collector does not own.
  EXPECT_EQ(Run("CLEUserInterfaceElement.tolua_raw_delete(a)"), "");
  // Calling a method proves that the object outlived the raw delete. SetTag returns nothing, which
  // Eval reads as nil.
  EXPECT_EQ(Eval("a:SetTag('CLEUserInterfaceElement')"), "nil");
  // a, b and s came from "new" and are deleted by hand. r belongs to the collector, so it is only
  // let go before the collection.
  EXPECT_EQ(Run("a:delete()  b:delete()  s:delete()  r = nil  result_value = nil  collectgarbage()"),
            "");
}

// The tag is looked up anew at each hand-out, so changing it changes both the class a script sees
// and the script functions that the C++ side calls.
TEST_F(UserInterfacePackageTest, TheTagChoosesTheScriptClassOfEveryLaterHandOut) {
  lua_State* L = gLua.State;
  ASSERT_EQ(Run("TitleScreen = {}  gLua:RegisterClass('TitleScreen', 'CLEUserInterfaceScreen')"
                " function TitleScreen:OnRefresh() refreshed = (refreshed or 0) + 1 end"
                " function TitleScreen:OnBecomeActive(previous)"
                "  seen = getmetatable(previous) == nil and 'plain' or 'typed' end"
                " s = CLEUserInterfaceScreen:new()  s:SetTag('TitleScreen')"
                " other = CLEUserInterfaceScreen:new()  other:SetTag('NoSuchClass')"),
            "");
  auto* screen = ValueOf<CLEUserInterfaceScreen>("s");
  auto* other = ValueOf<CLEUserInterfaceScreen>("other");
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_STREQ(screen->GetTag(), "TitleScreen");
  // The C++ call finds its way to TitleScreen:OnRefresh through the tag set by the script.
  screen->OnRefresh();
  EXPECT_EQ(Global("refreshed"), "1");
  // The other screen is tagged with a class nobody registered, so the script receives it as a
  // value without a metatable.
  screen->OnBecomeActive(other);
  EXPECT_EQ(Global("seen"), "plain");  // no class of that name
  ASSERT_EQ(Run("other:SetTag('TitleScreen')"), "");
  // Same object, same call: only the tag has changed, and the value now arrives with a class.
  screen->OnBecomeActive(other);
  EXPECT_EQ(Global("seen"), "typed");
  ASSERT_EQ(Run("s:SetTag('')"), "");
  EXPECT_EQ(screen->GetTag(), nullptr);
  screen->OnRefresh();  // an untagged screen raises nothing
  EXPECT_EQ(Global("refreshed"), "1");
  // A later "new" goes out under the class the constructor tagged it with.
  ASSERT_EQ(Run("again = CLEUserInterfaceScreen:new()"), "");
  EXPECT_EQ(TypeOf(L, "again"), "CLEUserInterfaceScreen");
  // The root's delete accepts objects of derived classes, so a screen can be destroyed through it.
  EXPECT_EQ(Run("CLuaElement.delete(s)  other:delete()  again:delete()"), "");
}

TEST_F(UserInterfacePackageTest, InstancesBelongToTheCollectorAndNewOnesToTheInterface) {
  lua_State* L = gLua.State;
  ASSERT_EQ(Run("kept = CLEUserInterfaceElement:instance(1, 2, 3, 4)"
                " gone = CLEUserInterfaceScreen:instance()"
                " turn = CLEUIActionRotation:instance(0, 90)"),
            "");
  auto* kept = ValueOf<CLuaElement>("kept");
  auto* gone = ValueOf<CLuaElement>("gone");
  auto* turn = ValueOf<CLEUIActionRotation>("turn");
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(turn, nullptr);
  // Both stamps are taken now, because after the deletions the objects can no longer be asked for
  // them.
  const uint64_t keptStamp = kept->GetLifeStamp();
  const uint64_t goneStamp = gone->GetLifeStamp();
  EXPECT_EQ(TypeOf(L, "turn"), "CLEUIActionRotation");
  CLEUserInterfaceElement element;
  element.SetTag(nullptr);
  turn->SetParent(&element);
  turn->Start();
  // The rotation was given no duration, so one Update after Start brings the parent to the end
  // angle of 90.
  turn->Update();
  EXPECT_EQ(element.Rotation(), 90.0f);

  // Deleted first, it leaves the registry: the collector does not delete it again.
  EXPECT_EQ(Run("kept:delete()"), "");
  EXPECT_FALSE(CLuaElement::IsAlive(kept, keptStamp));
  // Had the registry kept the entry, the collection below would delete the same object a second
  // time.
  EXPECT_EQ(FindClone(kept), 0);
  ASSERT_EQ(Run("kept = nil  gone = nil  turn = nil  result_value = nil"), "");
  lua_gc(L, LUA_GCCOLLECT, 0);
  lua_gc(L, LUA_GCCOLLECT, 0);
  // IsAlive gets the old address and stamp, and the test does not read the object itself.
  EXPECT_FALSE(CLuaElement::IsAlive(gone, goneStamp));  // the collector freed it
  EXPECT_EQ(FindClone(turn), 0);
}

// Objects die under the scripts' feet: the interface's own deletions go through the script's
// delete, every list lets go of them, and a value kept since reads as a dead object.
TEST_F(UserInterfacePackageTest, KeptValuesOfDeletedObjectsRaiseInsteadOfReachingThem) {
  // Static, so that the lambda can set it without a capture.
  static CLEUserInterfaceScreen* destroyed = nullptr;
  CLEUserInterfaceScreen::Host.ScreenDestroyed = [](CLEUserInterfaceScreen* s) { destroyed = s; };
  ASSERT_EQ(Run("s = CLEUserInterfaceScreen:new()  e = CLEUserInterfaceElement:new()"
                " child = CLEUserInterfaceElement:new()  f = CLEUserInterfaceElement:new()"),
            "");
  auto* screen = ValueOf<CLEUserInterfaceScreen>("s");
  auto* e = ValueOf<CLEUserInterfaceElement>("e");
  auto* child = ValueOf<CLEUserInterfaceElement>("child");
  auto* f = ValueOf<CLEUserInterfaceElement>("f");
  ASSERT_TRUE(screen && e && child && f);
  screen->Add(e);
  screen->Add(f);
  // The child hangs on e and is not added to the screen itself, so it can only be reached through
  // its parent.
  e->AddChild(child);

  // A script's delete of a listed element: its screen no longer lists it.
  EXPECT_EQ(Run("f:delete()"), "");
  // Two elements were added and the script deleted f, so only e is left.
  ASSERT_EQ(screen->GetElementCount(), 1);
  EXPECT_EQ(screen->GetElementByIndex(0), e);
  // The screen's content goes through the scripts' delete, the child with its parent.
  screen->DeleteContent();
  EXPECT_EQ(screen->GetElementCount(), 0);
  ExpectRaises("e:SetTag('x')", "invalid 'self' in function 'SetTag'");
  ExpectRaises("child:delete()", "invalid 'self' in function 'delete'");
  TakeLines();
  // The screen a script deletes is forgotten by whoever keeps it as the current one.
  EXPECT_EQ(Run("s:delete()"), "");
  // The hook has run with the deleted screen. Only the address is compared, as the object is
  // already gone.
  EXPECT_EQ(destroyed, screen);
  ExpectRaises("s:delete()", "invalid 'self' in function 'delete'");
  // Host is shared by all screens and would carry the hook into later tests.
  CLEUserInterfaceScreen::Host.ScreenDestroyed = nullptr;
  destroyed = nullptr;
}

TEST_F(UserInterfacePackageTest, ClosingRemovesThePackagesNames) {
  lua_State* L = gLua.State;
  // Takes the names out of the running interpreter. The sample below covers keys, other constants
  // and classes, so a group left behind would show.
  CloseUserInterfaceBindings(L);
  for (const char* name : {"STDKEY_A", "STDKEY_MAX", "R_NONE", "LIGHTMAP", "UIACTION_SINE",
                           "CLuaElement", "CLEUserInterfaceTextWindow", "CLEUIUnicodeHelper"})
    EXPECT_EQ(Global(name), "nil") << name;
  EXPECT_NE(FindScriptTag(L, "CLEUIUnicodeHelper"), 0);  // the user types stay
}

}  // namespace
