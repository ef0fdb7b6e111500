// The element kinds' script faces over a world of probes and a texture manager of the test's own:
// the pictures' category, slots, frames and crop, the progress bar's values, the texts' game
// texts, the timer, the radar's variables and tracked objects, the character window's objects,
// the map window's references and the dialog player's names, as scripts reach them.
#include <gtest/gtest.h>

#include <string>

#include "render/TextureManager.h"
#include "support/GLWindowFixture.h"
#include "support/SolidTga.h"
#include "ui/LEUserInterfaceBioRadar.h"
#include "ui/LEUserInterfaceCharacterWindow.h"
#include "ui/LEUserInterfaceDialogPlayer.h"
#include "ui/LEUserInterfacePicture.h"
#include "ui/LEUserInterfaceProgressBar.h"
#include "ui/LEUserInterfaceScreen.h"
#include "ui/LEUserInterfaceText.h"
#include "ui/LEUserInterfaceTimer.h"
#include "ui/ProbeMaker.h"
#include "ui/UIStringTable.h"
#include "world/WorldScriptFixture.h"

namespace {

using test_support::CMaker;
using test_support::CProbeCharacter;
using test_support::CProbeObject;

// Each test builds its elements in Lua under short global names, then checks them from both sides:
// Eval reads what a script sees, and ValueOf fetches the C++ object behind a name so its fields
// can be compared. The fixture swaps in its own texture manager and game clock for the global
// ones, and TearDown puts the saved ones back, since both replacements are members that end with
// the test.
class ElementKindBindingsTest
    : public test_support::GLWindowOn<test_support::WorldScriptFixture> {
 protected:
  void SetUp() override {
    GLWindowOn::SetUp();
    // A fatal failure inside the base SetUp returns only from that function, so it has to be asked
    // for here before the window and Lua are used.
    if (HasFatalFailure()) return;
    SavedHost = CLEUserInterfaceScreen::Host;
    CLEUserInterfaceScreen::Host.GameTime = &Now;
    SavedTextures = gTextureManager;
    gTextureManager = &Textures;
    gFileSystem.SetDataRoot(gMainFeel->Main_data_directory);
    test_support::WriteSolidTga(Textures.GetCategoryFolder(TEXTURE_SYSTEM) + "dummy.tga", 4, 4,
                                0xFF00FF);
    // The dummy takes index 0, so a texture registered later gets a higher one; the picture test
    // relies on this when it asserts that the icon's index is above 0.
    ASSERT_EQ(Textures.Register("dummy.tga", TEXTURE_SYSTEM), 0);
    // Only written to disk, not registered: the picture's own constructor has to do that. The 32
    // by 16 pixels are the base of the sizes expected in the tests.
    test_support::WriteSolidTga(Textures.GetCategoryFolder(TEXTURE_UI) + "icon.tga", 32, 16,
                                0xFFFFFF);
    gUIStringTable.Add("hello", u"Hello");
    // Empty handlers on the base element class, so that an element's events find a function to
    // call.
    ASSERT_EQ(Run("for _, e in ipairs({'OnBeforeShow', 'OnBeforeHide', 'OnGetFocus',"
                  "  'OnLooseFocus', 'OnObjectDeleted', 'OnBeforeRender', 'OnAfterRender'}) do"
                  "  CLEUserInterfaceElement[e] = function() end"
                  " end"),
              "");
  }
  void TearDown() override {
    // The script's elements go first, while their textures are there to be released.
    Run("for _, name in ipairs({'p', 'b', 't', 'tm', 'r', 'w', 'm', 'd'}) do"
        "  local v = _G[name]"
        "  if v then pcall(function() v:delete() end) end"
        "  _G[name] = nil"
        " end");
    // Lua closes before the slots are unloaded, so whatever the script still owns is finalised
    // while its textures exist. The base TearDown comes last and keeps the window up until then.
    if (gLua.State) gLua.Close();
    gUIStringTable.Clear();
    for (CTextureSlot& slot : Textures.Slots) slot.Unload();
    Textures.Slots.clear();
    gTextureManager = SavedTextures;
    CLEUserInterfaceScreen::Host = SavedHost;
    GLWindowOn::TearDown();
  }

  // The kind-1 lines since the last call that hold the text.
  int ErrorLines(const char* text) {
    int n = 0;
    // TakeLines hands the lines over, so a line counted here is gone for the next call. An empty
    // text is found in every string and therefore counts all kind-1 lines.
    for (const auto& [kind, line] : TakeLines())
      n += kind == 1 && line.find(text) != std::string::npos;
    return n;
  }

  CGameTime Now;
  CTextureManager Textures;
  CTextureManager* SavedTextures = nullptr;
  sUIHostHooks SavedHost;
  // The two templates yield a plain object and a character, the difference that the radar's choice
  // of tracker and the character window's test of the kind depend on.
  CMaker<CProbeObject>& ProbeTemplate = Keep(new CMaker<CProbeObject>("KindProbe"));
  CMaker<CProbeCharacter>& WalkerTemplate = Keep(new CMaker<CProbeCharacter>("KindWalker"));
};

TEST_F(ElementKindBindingsTest, PicturesTakeTheUICategorySlotsFramesAndCrop) {
  ASSERT_EQ(Run("p = CLEUserInterfacePicture:new('icon.tga', 3, 4)"), "");
  auto* picture = ValueOf<CLEUserInterfacePicture>("p");
  ASSERT_NE(picture, nullptr);
  const int icon = Textures.Find("icon.tga", TEXTURE_UI);
  ASSERT_GT(icon, 0) << "registered under TEXTURE_UI without a category";
  EXPECT_EQ(picture->Images[0], icon);
  EXPECT_EQ(Eval("p:SizeX() .. ' ' .. p:SizeY()"), "32 16");

  // Frames: none before the grid, then modulo the count, the frame truncated toward zero.
  EXPECT_EQ(Eval("p:SetAnimationFrame(3) or p:CurrentFrame()"), "0");
  ASSERT_EQ(Run("p:DefineAnimation(8.9, 16, 4)"), "");
  // The 32 by 16 icon holds four frames of 8 by 16; the width given as 8.9 is cut to 8, and SizeX
  // now reports one frame instead of the whole picture.
  EXPECT_EQ(Eval("p:FrameCount() .. ' ' .. p:SizeX()"), "4 8");
  // The setter returns nothing, so "or" goes on to CurrentFrame. With four frames, 4 wraps to 0,
  // 5.9 becomes 5 and then 1, and -1 wraps to 3, where a plain C++ remainder would stay at -1.
  for (const auto& [set, shown] :
       {std::pair{"4", "0"}, std::pair{"5.9", "1"}, std::pair{"-1", "3"}})
    EXPECT_EQ(Eval(std::string("p:SetAnimationFrame(") + set + ") or p:CurrentFrame()"), shown)
        << set;

  // Slots: eight of them; one outside answers nil (false) and changes nothing.
  EXPECT_EQ(Eval("p:SetTexture('icon.tga', 8)"), "nil");
  EXPECT_EQ(Eval("p:SetTexture('icon.tga', -1)"), "nil");
  // One line for each of the two refused calls, 8 being the first index past the end and -1 the
  // last before the start.
  EXPECT_EQ(ErrorLines("outside 0 to 7"), 2);
  EXPECT_EQ(Eval("p:SetTexture('icon.tga', 7)"), "1");
  EXPECT_EQ(picture->Images[7], icon);
  // Slot 9 is out of range but raises no script error. For slot 1 only the first rectangle value
  // is given; the checks below show that the third then defaults to 1.
  ASSERT_EQ(Run("p:SetTexCoordMode(9, UITEXCOORD_SCREENMASK)"
                " p:SetTexCoordMode(1, UITEXCOORD_SCREENMASK, 0.25)"),
            "");
  EXPECT_EQ(picture->CoordinateModes[1], UI_TEXCOORD_SCREEN_MASK);
  EXPECT_EQ(picture->ScreenRects[1][0], 0.25f);
  EXPECT_EQ(picture->ScreenRects[1][2], 1.0f);
  EXPECT_EQ(picture->EnvironmentModes[1], 2) << "R_TEXENV_MODULATE by default";
  // Nil is answered here too, as for a refused slot, yet this call does have an effect: it empties
  // slot 0, the default slot.
  EXPECT_EQ(Eval("p:SetTexture(nil)"), "nil");
  EXPECT_EQ(picture->Images[0], -1);

  // The size is picture size x scale x the crop's extent.
  ASSERT_EQ(Run("p:SetTexture('icon.tga')  p:SetScale(2)  p:Crop(0.25, 0, 0.75, 0.5)"), "");
  // 32 x 2 x 0.5 = 32 and 16 x 2 x 0.5 = 16. The 8 pixel frame width from the animation above no
  // longer counts once the texture has been set again.
  EXPECT_EQ(Eval("p:SizeX() .. ' ' .. p:SizeY() .. ' ' .. p:GetScale()"), "32 16 2");
  ASSERT_EQ(Run("p:CropV(Vector:instance(0, 0, 1, 1))  p:OverridePictureSize(10, 5)"), "");
  // The full crop has extent 1, so the overridden 10 by 5 is only doubled by the scale, which is
  // still 2.
  EXPECT_EQ(Eval("p:SizeX() .. ' ' .. p:SizeY()"), "20 10");
  ExpectRaises("p:CropV(nil)", "(nil passed as reference)");
  // An object that is not an item clears slot 0; an instance may start without a file.
  ASSERT_EQ(Run("p:SetItemIcon(nil)  q = CLEUserInterfacePicture:instance()"), "");
  EXPECT_EQ(picture->Images[0], -1);
  EXPECT_EQ(Eval("q:SizeX()"), "0");
  ExpectRaises("p:SetTexture({})", "error in function 'SetTexture'.");
  // TearDown does not name q, and an instance is released by the collector, so it is collected
  // here while the textures are still there.
  Run("q = nil  collectgarbage()");
}

TEST_F(ElementKindBindingsTest, AProgressBarStoresItsValuesAsGiven) {
  ASSERT_EQ(Run("b = CLEUserInterfaceProgressBar:new()"), "");
  EXPECT_EQ(Eval("b:MinValue() .. ' ' .. b:MaxValue() .. ' ' .. b:CurrentValue()"), "0 100 0");
  ASSERT_EQ(Run("b:SetCurrentValue(150)  b:SetBackgroundColor(1, 0, 0, 0.5)"), "");
  EXPECT_EQ(Eval("b:CurrentValue()"), "150") << "not clamped to the upper value";
  auto* bar = ValueOf<CLEUserInterfaceProgressBar>("b");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->BackgroundColor[0], 1.0f);
  EXPECT_EQ(bar->BackgroundColor[3], 0.5f);
  ExpectRaises("b:SetBackgroundColorV(nil)", "(nil passed as reference)");
  // Of the numbers, 10 comes back as the current value and 20 as the upper one; the width of 32 is
  // the icon's. The old C++ pointer dies with b:delete(), hence the new ValueOf before bar is used
  // again.
  ASSERT_EQ(Run("b:delete()  b = CLEUserInterfaceProgressBar:new('icon.tga', nil, 5, 6, 10, 20)"),
            "");
  bar = ValueOf<CLEUserInterfaceProgressBar>("b");
  ASSERT_NE(bar, nullptr);
  // The first file named goes to image 1, not to image 0.
  EXPECT_EQ(bar->Images[1], Textures.Find("icon.tga", TEXTURE_UI));
  EXPECT_EQ(Eval("b:CurrentValue() .. ' ' .. b:MaxValue() .. ' ' .. b:SizeX()"), "10 20 32");
}

TEST_F(ElementKindBindingsTest, TextsTakeGameTextsAndTimersShowTheClock) {
  ASSERT_EQ(Run("t = CLEUserInterfaceText:new('Hi')"), "");
  auto* text = ValueOf<CLEUserInterfaceText>("t");
  ASSERT_NE(text, nullptr);
  const CFont* font = text->Font;
  // Setting an unknown game text shows a message in its place, while appending one, as below, adds
  // nothing: "A", nothing, "Hello" and "!" give "AHello!".
  ASSERT_EQ(Run("t:SetGameText('nowhere')"), "");
  EXPECT_EQ(text->Text, u"String: nowhere not found");
  ASSERT_EQ(Run("t:SetText('A')  t:AppendGameText('nowhere')  t:AppendGameText('hello')"
                " t:AppendText('!')"),
            "");
  EXPECT_EQ(text->Text, u"AHello!");
  // Nil where no text is named changes nothing.
  ASSERT_EQ(Run("t:SetGameText(nil)  t:AppendGameText(nil)  t:SetFont(nil)"), "");
  EXPECT_EQ(text->Text, u"AHello!");
  EXPECT_EQ(text->Font, font);
  // With one argument the vertical alignment is 0, and SetText without an argument empties the
  // text.
  ASSERT_EQ(Run("t:SetAlignment(UITEXTALIGN_RIGHT)  t:SetText()"), "");
  EXPECT_EQ(text->HorizontalAlignment, UITEXTALIGN_RIGHT);
  EXPECT_EQ(text->VerticalAlignment, 0);
  EXPECT_TRUE(text->Text.empty());

  ASSERT_EQ(Run("tm = CLEUserInterfaceTimer:new()"), "");
  auto* timer = ValueOf<CLEUserInterfaceTimer>("tm");
  ASSERT_NE(timer, nullptr);
  Now.Set(100);
  ASSERT_EQ(Run("tm:SetGameStartTime(90, true)"), "");
  // Draw is what brings the text up to date with the clock. Here 90 - 100 leaves -10 seconds,
  // which is shown as zero.
  timer->Draw();
  EXPECT_EQ(timer->Text, u"00:00:00:00") << "a countdown whose end has passed";
  Now.Set(3735.5);
  // Without the second argument the timer counts up: 3735.5 - 10 = 3725.5 seconds, that is 1 hour,
  // 2 minutes, 5 seconds and 50 hundredths.
  ASSERT_EQ(Run("tm:SetGameStartTime(10)"), "");
  timer->Draw();
  EXPECT_EQ(timer->Text, u"01:02:05:50");
}

TEST_F(ElementKindBindingsTest, TheRadarsVariablesAndTrackedObjects) {
  ASSERT_EQ(Run("r = CLEUserInterfaceBioRadar:new()"), "");
  auto* radar = ValueOf<CLEUserInterfaceBioRadar>("r");
  ASSERT_NE(radar, nullptr);
  // The variable is a float and 0.05 has no exact binary form, so the script compares it within a
  // tolerance; 0.5 and 8 below are exact and can be compared directly.
  EXPECT_EQ(Eval("r.pixelSize .. ' ' .. (math.abs(r.spawnTime - 0.05) < 1e-6 and 'ok' or 'no')"),
            "32 ok");
  ASSERT_EQ(Run("r.spawnTime = 0.5  r.pixelSize = 8"), "");
  EXPECT_EQ(radar->spawnTime, 0.5f);
  EXPECT_EQ(radar->pixelSize, 8.0f);
  ExpectRaises("r.spawnTime = 'soon'", "invalid type in variable assignment.");
  // Zero and negative lengths are ignored without an error, and the length stays at 100.
  ASSERT_EQ(Run("r:SetTrackerLength(0)  r:SetTrackerLength(-4)"), "");
  EXPECT_EQ(radar->TrackerLength, 100);
  ASSERT_EQ(Run("r:SetMapSize(10, 20)  r:SetScale(2)"), "");
  EXPECT_EQ(Eval("r:SizeX() .. ' ' .. r:SizeY() .. ' ' .. r:GetScale()"), "20 40 2");
  ExpectRaises("r:SetMapExtents(nil, CVector2:instance(1, 1))", "(nil passed as reference)");

  // A tracked object deleted without a word to the radar is dropped, never read.
  CBaseObject* probe = Spawn(ProbeTemplate, "probe");
  CBaseObject* walker = Spawn(WalkerTemplate, "walker");
  Hand("probe", probe, "CBaseObject");
  Hand("walker", walker, "CBaseObject");
  ASSERT_EQ(Run("r:AddObject(nil)  r:AddObject(probe)  r:AddObject(walker)"), "");
  ASSERT_EQ(radar->Trackers.size(), 2u);
  // Both objects were handed over as CBaseObject, so the character tracker is chosen by what the
  // object is, not by the type the script knows it under. The nil added first made no tracker.
  EXPECT_NE(dynamic_cast<CLEUserInterfaceBioRadarCharacterTracker*>(radar->Trackers[1].get()),
            nullptr);
  Manager->DeleteObject(probe);
  // The tracker keeps its place in the list and merely answers null, so the walker is still found
  // at index 1.
  EXPECT_EQ(radar->Trackers[0]->Object(), nullptr);
  EXPECT_EQ(radar->Trackers[1]->Object(), walker);
  ASSERT_EQ(Run("r:InvalidateObject(walker)  r:Clear()"), "");
  EXPECT_TRUE(radar->Trackers.empty());
}

TEST_F(ElementKindBindingsTest, TheWindowsTakeOnlyWhatTheyShow) {
  ASSERT_EQ(Run("w = CLEUserInterfaceCharacterWindow:new()"), "");
  auto* window = ValueOf<CLEUserInterfaceCharacterWindow>("w");
  ASSERT_NE(window, nullptr);
  CBaseObject* light = Spawn(ProbeTemplate, "lamp");
  // Overwriting the kind turns the probe into a light for the window, which goes by these bits.
  light->kind = OBJ_LIGHT;
  CBaseObject* walker = Spawn(WalkerTemplate, "walker");
  ASSERT_TRUE(walker->kind & OBJ_MESH);
  Hand("lamp", light, "CBaseObject");
  Hand("walker", walker, "CBaseObject");
  ASSERT_EQ(Run("w:SetCharacter(lamp)"), "");
  EXPECT_EQ(window->Object(), nullptr) << "a light is no mesh object";
  ASSERT_EQ(Run("w:SetCharacter(walker)  w:SetAssociatedCamera(nil, 30, 2)"
                " w:SetAmbient(0.5, 0.25, 0)  w:SetLightColor(1, 0, 0)"),
            "");
  EXPECT_EQ(window->Object(), walker);
  EXPECT_EQ(window->FieldOfView, 0.0f) << "no camera named, nothing taken";
  EXPECT_EQ(window->Ambient[1], 0.25f);
  // SetAmbient was given three values; the fourth component is 1.
  EXPECT_EQ(window->Ambient[3], 1.0f);
  Manager->DeleteObject(walker);
  EXPECT_EQ(window->Object(), nullptr);

  // The picture argument may be nil, unlike the two vectors, for which nil raises an error in the
  // calls below.
  ASSERT_EQ(Run("m = CLEUserInterfaceHWMapWindow:new()  marker = CLEUserInterfacePicture:instance()"
                " o = CVector2:instance(0, 0)"
                " m:RenderEnemyIndicators(o, 1, 0, 1, nil, o, 0)"),
            "");
  ExpectRaises("m:RenderEnemyIndicators(nil, 1, 0, 1, marker, o, 0)",
               "(nil passed as reference)");
  ExpectRaises("m:RenderEnemyIndicators(o, 1, 0, 1, marker, nil, 0)",
               "(nil passed as reference)");

  // Unknown names and nil leave the dialog player empty, and report nothing.
  TakeLines();
  ASSERT_EQ(Run("d = CLEUserInterfaceDialogPlayer:new()  d:LoadDialog('nobody', 'nothing')"
                " d:LoadDialog(nil, nil, false)  d:Play()  d:Stop()  d:ClearData()"),
            "");
  EXPECT_TRUE(ValueOf<CLEUserInterfaceDialogPlayer>("d")->Actions.empty());
  // The empty text matches any kind-1 line, so a single error from the calls above would fail
  // this.
  EXPECT_EQ(ErrorLines(""), 0);
  Run("marker = nil  collectgarbage()");
}

}  // namespace
