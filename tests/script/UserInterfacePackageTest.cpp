// The user-interface package: its classes and constants, the Unicode helper as scripts use it,
// and the package's close.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <tolua++.h>

#include <string>

#include "script/CloneRegistry.h"
#include "script/ScriptFixture.h"
#include "script/packages/UserInterfaceBindings.h"
#include "ui/LEUIUnicodeHelper.h"
#include "ui/LEUserInterfaceText.h"
#include "ui/LEUserInterfaceTextWindow.h"
#include "ui/LEUserInterfaceTimer.h"
#include "ui/UIStringTable.h"

namespace {

class UserInterfacePackageTest : public test_support::ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    gUIStringTable.Add("quest_intro", u"Find\tthe gate\r\n\r\nbefore night\n");
    gUIStringTable.Add("empty", u"");
    gUIStringTable.Add("nothing", nullptr);
    gUIStringTable.Add("long", std::u16string(1500, u'\u00e9').c_str());  // two bytes each
  }
  void TearDown() override {
    gUIStringTable.Clear();
    ScriptFixture::TearDown();
  }
};

TEST_F(UserInterfacePackageTest, KeyCodesAndClassBases) {
  EXPECT_EQ(Eval("STDKEY_JOYPAD_UP"), "137");
  EXPECT_EQ(Eval("STDKEY_MAX"), "144");
  EXPECT_EQ(Eval("STDKEY_A"), "1");
  EXPECT_EQ(Eval("STDKEY_NUMPAD_MULTIPLY"), "104");
  EXPECT_EQ(Eval("STDKEY_JOYPAD_0"), "105");
  EXPECT_EQ(Eval("MARK_UI .. ' ' .. TEXTURE_UI .. ' ' .. LIGHTMAP"), "6 8 13");
  EXPECT_EQ(Eval("UIACTION_SINE .. ' ' .. UITEXTALIGN_RIGHT .. ' ' .. R_ONE_SRC_ALPHA"), "3 2 9");
  // 114 key names; none names a controller button past the first.
  ASSERT_EQ(Run("keys, between = 0, 0"
                " for name, value in pairs(_G) do"
                "  if string.sub(name, 1, 7) == 'STDKEY_' then"
                "   keys = keys + 1"
                "   if value >= 106 and value <= 136 then between = between + 1 end"
                "  end"
                " end"),
            "");
  EXPECT_EQ(Global("keys"), "114");
  EXPECT_EQ(Global("between"), "0");

  lua_State* L = gLua.State;
  const struct {
    const char* type;
    const char* base;
  } bases[] = {
      {"CLEUIUnicodeHelper", "CLuaElement"},
      {"CLEUserInterfaceTextWindow", "CLEUserInterfaceText"},
      {"CLEUserInterfaceProgressBar", "CLEUserInterfaceElement"},
      {"CLEUIActionShowHide", "CLEUIAction"},
  };
  for (const auto& b : bases) {
    CLuaElement element;
    PushScriptObject(L, &element, b.type);
    tolua_Error err;
    EXPECT_TRUE(ScriptIsUserType(L, lua_gettop(L), b.base, 0, &err)) << b.type;
    lua_pop(L, 1);
    ForgetScriptObject(L, &element);
  }
}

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
  EXPECT_EQ(Eval("string.len(h:NextToken())"), "1022");
  ASSERT_EQ(Run("h:Clear()"), "");
  EXPECT_EQ(Eval("h:NextToken()"), "nil");
  EXPECT_EQ(Run("h:delete()"), "");
  ExpectRaises("h:NextToken()", "invalid 'self' in function 'NextToken'");
  ExpectRaises("CLEUIUnicodeHelper.new(CLEUIUnicodeHelper, 1)", "error in function 'new'.");
  ExpectRaises("CLEUIUnicodeHelper.OpenGameString(1, 'x')",
               "error in function 'OpenGameString'.");
}

TEST_F(UserInterfacePackageTest, TokensGoIntoTextWindowsOnly) {
  CLEUserInterfaceText window;
  window.SetText("old");
  CLuaElement picture;
  Hand("window", &window, "CLEUserInterfaceTextWindow");
  Hand("picture", &picture, "CLEUserInterfacePicture");
  ASSERT_EQ(Run("h = CLEUIUnicodeHelper()  h:OpenGameString('quest_intro')"), "");
  ASSERT_EQ(Run("h:PushCurrentTokenToUITextWindow(window)"), "");
  EXPECT_TRUE(window.Text.empty());  // emptied, no token yet
  ASSERT_EQ(Run("h:NextToken()  h:NextToken()  h:PushCurrentTokenToUITextWindow(window)"), "");
  EXPECT_EQ(window.Text, u"the gate");
  EXPECT_EQ(Run("h:PushCurrentTokenToUITextWindow(nil)"), "");
  EXPECT_EQ(window.Text, u"the gate");
  ExpectRaises("h:PushCurrentTokenToUITextWindow(picture)",
               "error in function 'PushCurrentTokenToUITextWindow'.");
  ForgetScriptObject(gLua.State, &window);
  ForgetScriptObject(gLua.State, &picture);
}

TEST_F(UserInterfacePackageTest, ScriptsMakeAndSetTextElements) {
  ASSERT_EQ(Run("t = CLEUserInterfaceText:new('Hail')  t:SetAlignment(UITEXTALIGN_CENTER, 2)"
                "  t:AppendText(', traveller')"
                "  w = CLEUserInterfaceTextWindow:new()  w:SetLineSpacing(1.5)  w:SetYScalability(1)"
                "  c = CLEUserInterfaceTimer:new()  c:SetGameStartTime(2.5, 1)"),
            "");
  auto* text = ValueOf<CLEUserInterfaceText>("t");
  auto* window = ValueOf<CLEUserInterfaceTextWindow>("w");
  auto* timer = ValueOf<CLEUserInterfaceTimer>("c");
  ASSERT_NE(text, nullptr);
  ASSERT_NE(window, nullptr);
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(text->Text, u"Hail, traveller");
  EXPECT_EQ(text->HorizontalAlignment, 1);
  EXPECT_EQ(text->VerticalAlignment, 2);
  EXPECT_STREQ(window->GetTag(), "CLEUserInterfaceTextWindow");
  EXPECT_EQ(window->LineSpacing, 1.5f);
  EXPECT_EQ(window->HeightFollowsText, 1);
  EXPECT_EQ(timer->Countdown, 1);
  EXPECT_EQ(timer->StartTime.TimeDifference(CGameTime()), 2.5);
  EXPECT_EQ(Run("t:delete()  w:delete()  c:delete()"), "");
}

TEST_F(UserInterfacePackageTest, NewLivesUntilDeleteAndInstanceUntilCollected) {
  lua_State* L = gLua.State;
  ASSERT_EQ(Run("kept = CLEUIUnicodeHelper:new()  copy = CLEUIUnicodeHelper:instance()"), "");
  auto* kept = ValueOf<CLEUIUnicodeHelper>("kept");
  auto* copy = ValueOf<CLEUIUnicodeHelper>("copy");
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(kept->GetTag(), "CLEUIUnicodeHelper");
  EXPECT_EQ(FindClone(kept), 0);
  EXPECT_NE(FindClone(copy), 0);
  ASSERT_EQ(Run("kept = nil  copy = nil  result_value = nil"), "");
  lua_gc(L, LUA_GCCOLLECT, 0);
  lua_gc(L, LUA_GCCOLLECT, 0);
  EXPECT_EQ(FindClone(copy), 0);  // the collector freed it
  Hand("again", kept, "CLEUIUnicodeHelper");
  EXPECT_EQ(Eval("again:NextToken()"), "nil");  // still alive
  EXPECT_EQ(Run("again:delete()"), "");
}

TEST_F(UserInterfacePackageTest, ClosingRemovesThePackagesNames) {
  lua_State* L = gLua.State;
  CloseUserInterfaceBindings(L);
  for (const char* name : {"STDKEY_A", "STDKEY_MAX", "R_NONE", "LIGHTMAP", "UIACTION_SINE",
                           "CLuaElement", "CLEUserInterfaceTextWindow", "CLEUIUnicodeHelper"})
    EXPECT_EQ(Global(name), "nil") << name;
  EXPECT_NE(FindScriptTag(L, "CLEUIUnicodeHelper"), 0);  // the user types stay
}

}  // namespace
