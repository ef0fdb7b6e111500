// A test bed for screens and elements: the script host with the interface package, a
// `ReturnBool` on the screen and element classes as scripts will have it, a `DeleteElement`
// that destroys a screen or element the test made with Make from inside a handler (others it
// leaves alone, so stack objects survive a script delete), a global `log` the handlers append
// to, and the host hooks over a test window of a chosen client size. Everything is put back.
#pragma once

#include <gtest/gtest.h>

#include <lua.hpp>

#include <set>
#include <string>
#include <utility>

#include "script/BindingRuntime.h"
#include "script/ScriptFixture.h"
#include "support/GLTestWindow.h"
#include "ui/LEUserInterfaceElement.h"
#include "ui/LEUserInterfaceScreen.h"

namespace test_support {

class UserInterfaceFixture : public ScriptFixture {
 protected:
  static inline int ClientWidth = 1024;
  static inline int ClientHeight = 768;
  static inline HWND Window = nullptr;
  static inline CLEUserInterfaceScreen* DestroyedScreen = nullptr;

  void SetUp() override {
    ScriptFixture::SetUp();
    if (HasFatalFailure()) return;
    RegisterGLTestWindowClass("UserInterfaceFixture");
    Window = Sys_CreateWindowEx(0, "UserInterfaceFixture", "UI test", WS_CAPTION, 0, 0, 64, 64,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(Window, nullptr);
    SavedHost = CLEUserInterfaceScreen::Host;
    sUIHostHooks& host = CLEUserInterfaceScreen::Host;
    host = sUIHostHooks();
    host.GetWindow = [] { return Window; };
    host.GetClientSize = [](int* width, int* height) {
      *width = ClientWidth;
      *height = ClientHeight;
    };
    host.ScreenDestroyed = [](CLEUserInterfaceScreen* screen) { DestroyedScreen = screen; };
    ClientWidth = 1024;
    ClientHeight = 768;
    DestroyedScreen = nullptr;

    lua_State* L = gLua.State;
    ASSERT_NE(L, nullptr);
    ScriptClassFunction(L, "CLEUserInterfaceScreen", "ReturnBool", &ScreenReturnBool);
    ScriptClassFunction(L, "CLEUserInterfaceElement", "ReturnBool", &ElementReturnBool);
    lua_pushcfunction(L, &DeleteElement);
    lua_setglobal(L, "DeleteElement");
    ASSERT_EQ(Run("log = ''"
                  " function Note(self, event) log = log .. (self.name or '?') .. ':' .. event"
                  " .. ' ' end"),
              "");
    // Every event the engine raises gets a handler that notes it, so no call finds no method.
    for (const char* event : {"OnBecomeActive", "OnBecomeInactive", "OnProcessInput",
                              "IsStandardInputDisabled", "IsFadingComplete", "OnBeforeRender",
                              "OnAfterRender", "OnSetDialogText", "OnFade", "OnObjectDeleted",
                              "OnRefresh", "OnCutsceneBegin", "OnCutsceneEnd"}) {
      ASSERT_EQ(Run(std::string("function CLEUserInterfaceScreen:") + event +
                    "() Note(self, '" + event + "') end"),
                "");
    }
    for (const char* event :
         {"OnGetFocus", "OnLooseFocus", "OnLClick", "OnLDblClick", "OnRClick", "OnBeginDrag",
          "OnEndDrag", "OnBeforeShow", "OnBeforeHide", "OnScreenResolutionChanged",
          "OnObjectDeleted", "OnBeforeRender", "OnAfterRender"}) {
      ASSERT_EQ(Run(std::string("function CLEUserInterfaceElement:") + event +
                    "() Note(self, '" + event + "') end"),
                "");
    }
    // Every kind has a delete of its own, which the test's stands in for.
    ASSERT_EQ(Run("for _, c in ipairs({CLEUserInterfaceScreen, CLEUserInterfaceElement,"
                  " CLEUserInterfacePicture, CLEUserInterfaceProgressBar, CLEUserInterfaceBioRadar,"
                  " CLEUserInterfaceDialogPlayer, CLEUserInterfaceText, CLEUserInterfaceTimer,"
                  " CLEUserInterfaceTextWindow, CLEUserInterfaceCharacterWindow,"
                  " CLEUserInterfaceHWMapWindow}) do"
                  "  c.delete = function(self) DeleteElement(self) end"
                  " end"),
              "");
  }

  void TearDown() override {
    // Screens first, which give their elements up, then what is left.
    while (!Heap().empty()) DeleteMade(*Heap().begin());
    CLEUserInterfaceScreen::Host = SavedHost;
    if (Window) Sys_DestroyWindow(Window);
    GLTestWindowSlots().erase(Window);
    Window = nullptr;
    ScriptFixture::TearDown();
  }

  // A heap object a handler may delete; one left at the end is deleted by the fixture.
  template <class T, class... Args>
  static T* Make(Args&&... args) {
    T* object = new T(std::forward<Args>(args)...);
    Heap().insert(object);
    return object;
  }
  static bool IsMadeAndAlive(const void* object) { return Heap().count(object) != 0; }

  // The object becomes the script global of that name, its `name` field the same.
  void Name(const char* global, CLEUserInterfaceScreen* screen) {
    Hand(global, screen, "CLEUserInterfaceScreen");
    ASSERT_EQ(Run(std::string(global) + ".name = '" + global + "'"), "");
  }
  void Name(const char* global, CLEUserInterfaceElement* element) {
    Hand(global, element, "CLEUserInterfaceElement");
    ASSERT_EQ(Run(std::string(global) + ".name = '" + global + "'"), "");
  }

  // The handlers' notes since the last call.
  std::string TakeLog() {
    std::string log = Global("log");
    Run("log = ''");
    return log;
  }

 private:
  // Flags travel as numbers: nil and 0 are false.
  static bool FlagArgument(lua_State* L, int index) {
    if (lua_isnumber(L, index)) return lua_tonumber(L, index) != 0;
    return lua_toboolean(L, index) != 0;
  }
  template <class T>
  static T* Self(lua_State* L) {
    const sScriptValue* value = ToScriptValue(L, 1);
    return value ? static_cast<T*>(value->Pointer) : nullptr;
  }
  static int ScreenReturnBool(lua_State* L) {
    if (CLEUserInterfaceScreen* screen = Self<CLEUserInterfaceScreen>(L)) {
      screen->ReturnBool(FlagArgument(L, 2));
    }
    return 0;
  }
  static int ElementReturnBool(lua_State* L) {
    if (CLEUserInterfaceElement* element = Self<CLEUserInterfaceElement>(L)) {
      element->ReturnBool(FlagArgument(L, 2));
    }
    return 0;
  }
  static std::set<const void*>& Heap() {
    static std::set<const void*> made;
    return made;
  }
  static void DeleteMade(const void* object) {
    if (Heap().erase(object) == 0) return;
    // Every object made here is a screen or an element, told apart by the tag set at its making.
    auto* element = static_cast<CLuaElement*>(const_cast<void*>(object));
    delete element;
  }
  static int DeleteElement(lua_State* L) {
    const sScriptValue* value = ToScriptValue(L, 1);
    if (value && value->Pointer) DeleteMade(value->Pointer);
    return 0;
  }

  sUIHostHooks SavedHost;
};

}  // namespace test_support
