// Pictures and progress bars over textures of a sandbox on SDL's offscreen GL at 1024 x 768, so
// a virtual unit is a pixel: the derived size, the frame grid, the texture references an image
// holds, item icons, and the pixels of single textures, progress bars and screen-pinned layers.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "render/GLContext.h"
#include "render/Image.h"
#include "render/RenderState.h"
#include "support/GLReadBack.h"
#include "support/RendererCapsOverride.h"
#include "support/TextureManagerFixture.h"
#include "ui/LEUserInterfacePicture.h"
#include "ui/LEUserInterfaceProgressBar.h"
#include "ui/LEUserInterfaceScreen.h"
#include "world/objects/BaseObject.h"
#include "world/templates/ItemTemplate.h"

namespace {

using test_support::Pixel;
using test_support::PixelNear;
using test_support::ReadPixel;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
const Pixel kRed = {255, 0, 0};
const Pixel kGreen = {0, 255, 0};
const Pixel kBlue = {0, 0, 255};
const Pixel kWhite = {255, 255, 255};
// A quarter of full white, 0.25 * 255 = 63.75, rounded: the colour the progress bar test gives its
// background.
const Pixel kGrey = {64, 64, 64};
const Pixel kBlack = {0, 0, 0};

// An object of chosen kind bits.
class CKindObject : public CBaseObject {
 public:
  // Setting the bits directly lets a test present the same template once as an item and once as
  // something else.
  explicit CKindObject(uint32_t bits) { kind = bits; }
  void Draw(int) override {}
};

class UserInterfacePictureTest : public test_support::TextureManagerFixture {
 protected:
  void SetUp() override {
    SetUpWindow(kWidth, kHeight);
    // A fatal assertion inside SetUpWindow returns from that function alone, so the failure has to
    // be checked before any GL call is made.
    if (HasFatalFailure()) return;
    SavedHost = CLEUserInterfaceScreen::Host;
    // Starts from empty hooks, so nothing but the client size below is answered by the host.
    CLEUserInterfaceScreen::Host = sUIHostHooks();
    CLEUserInterfaceScreen::Host.GetClientSize = [](int* width, int* height) {
      *width = kWidth;
      *height = kHeight;
    };
    GLViewport(0, 0, kWidth, kHeight);
    GLClearColor(0, 0, 0, 1);
    GLClear(GL_COLOR_BUFFER_BIT);
  }
  void TearDown() override {
    CLEUserInterfaceScreen::Host = SavedHost;
    TextureManagerFixture::TearDown();
  }

  // A texture of the UI folder whose columns are vertical bands of the colours (0xRRGGBB), left
  // to right.
  void WriteBands(const char* name, int width, int height, const std::vector<uint32_t>& bands) {
    std::vector<uint8_t> pixels(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // Scales the column to a band index by integer division: with 64 columns and two bands, x
        // 31 gives 62 / 64 = 0 and x 32 gives 64 / 64 = 1. The rows are identical, so the image's
        // row order does not matter.
        const uint32_t c = bands[size_t(x) * bands.size() / size_t(width)];
        uint8_t* p = &pixels[(size_t(y) * width + x) * 3];
        p[0] = uint8_t(c >> 16);
        p[1] = uint8_t(c >> 8);
        p[2] = uint8_t(c);
      }
    }
    CImage image;
    image.CreateFromMemory(pixels.data(), width, height, 24);
    const std::string path = Manager.GetCategoryFolder(TEXTURE_UI) + name;
    std::filesystem::create_directories(std::filesystem::path(Sys_ResolvePath(path)).parent_path());
    ASSERT_TRUE(image.SaveTGA(path.c_str()));
  }

  int Slot(const char* name) { return Manager.Find(name, TEXTURE_UI); }
  // The result of Find indexes Slots directly, so the name must be one the manager already knows.
  const CTextureSlot& SlotOf(const char* name) { return Manager.Slots[size_t(Slot(name))]; }

  // The pixel at (x, y) counted from the window's top-left corner.
  static Pixel At(int x, int y) { return ReadPixel(x, kHeight - 1 - y); }

  // Tests that render more than once call this in between, since pixels of the previous frame
  // would otherwise stay where the new one draws nothing.
  void Clear() { GLClear(GL_COLOR_BUFFER_BIT); }

  sUIHostHooks SavedHost;
};

TEST_F(UserInterfacePictureTest, TheSizeFollowsTextureCropAndScale) {
  test_support::WriteSolidTga(Manager.GetCategoryFolder(TEXTURE_UI) + "wide.tga", 256, 64,
                              0xFFFFFF);
  CLEUserInterfacePicture picture("wide.tga", 10, 20, TEXTURE_UI);
  EXPECT_EQ(picture.SizeX(), 256.0f);
  EXPECT_EQ(picture.SizeY(), 64.0f);
  // Crop and scale multiply: 256 * 0.5 * 2 = 256 wide and 64 * 1 * 2 = 128 high.
  picture.Crop(0, 0, 0.5f, 1);
  picture.SetScale(2);
  EXPECT_EQ(picture.SizeX(), 256.0f);
  EXPECT_EQ(picture.SizeY(), 128.0f);
  picture.CropV(Vector(0.75f, 0, 0.25f, 0.5f));  // a crop turned round keeps its extent
  EXPECT_EQ(picture.SizeX(), 256.0f);
  EXPECT_EQ(picture.SizeY(), 64.0f);
  // The override is the final size: neither the scale of 2 nor the crop is applied to it, and the
  // position stays.
  picture.OverridePictureSize(10, 10);
  EXPECT_EQ(picture.SizeX(), 10.0f);
  EXPECT_EQ(picture.GetPosition().y, 20.0f);

  CLEUserInterfacePicture empty(nullptr, 0, 0, TEXTURE_UI);
  EXPECT_EQ(empty.SizeX(), 0.0f);
  EXPECT_EQ(empty.SizeY(), 0.0f);
  EXPECT_STREQ(empty.GetTag(), "CLEUserInterfacePicture");
}

TEST_F(UserInterfacePictureTest, TheFrameGridPicksCellsOfTheTexture) {
  test_support::WriteSolidTga(Manager.GetCategoryFolder(TEXTURE_UI) + "sheet.tga", 256, 128,
                              0xFFFFFF);
  CLEUserInterfacePicture picture("sheet.tga", 0, 0, TEXTURE_UI);
  picture.SetAnimationFrame(4);
  EXPECT_EQ(picture.CurrentFrame(), 0) << "no grid yet: no frame to count in";
  // 256 / 64 gives four columns and 128 / 64 two rows. The frame count stays the 10 asked for,
  // although eight cells fit.
  picture.DefineAnimation(64, 64, 10);
  EXPECT_EQ(picture.FramesPerRow, 4);
  EXPECT_EQ(picture.FrameCount(), 10);
  EXPECT_EQ(picture.SizeX(), 64.0f);
  EXPECT_EQ(picture.SizeY(), 64.0f);
  // Frames wrap by the count of 10, also from below: 12 becomes 2 and -3 becomes 7. The cell is
  // then column frame % 4 and row frame / 4, so frame 5 is column 1, row 1, with u from 0.25 to
  // 0.5 and v from 0.5 to 1.
  const struct {
    int set, shown;
    float u0, v0, u1, v1;
  } cases[] = {
      {5, 5, 0.25f, 0.5f, 0.5f, 1.0f},
      {12, 2, 0.5f, 0.0f, 0.75f, 0.5f},
      {-3, 7, 0.75f, 0.5f, 1.0f, 1.0f},
      {10, 0, 0.0f, 0.0f, 0.25f, 0.5f},
  };
  for (const auto& c : cases) {
    picture.SetAnimationFrame(c.set);
    EXPECT_EQ(picture.CurrentFrame(), c.shown) << c.set;
    // TexRect is read after a Draw because drawing brings it up to date with the frame and crop
    // set before.
    picture.Draw();
    EXPECT_FLOAT_EQ(picture.TexRect[0], c.u0) << c.set;
    EXPECT_FLOAT_EQ(picture.TexRect[1], c.v0) << c.set;
    EXPECT_FLOAT_EQ(picture.TexRect[2], c.u1) << c.set;
    EXPECT_FLOAT_EQ(picture.TexRect[3], c.v1) << c.set;
  }
  // The crop applies inside the frame.
  picture.SetAnimationFrame(5);
  // Frame 5 covers u 0.25 to 0.5 and v 0.5 to 1, so the crop's left edge lands at 0.25 + 0.5 *
  // 0.25 = 0.375 and its lower edge at 0.5 + 0.5 * 0.5 = 0.75.
  picture.Crop(0.5f, 0, 1, 0.5f);
  picture.Draw();
  EXPECT_FLOAT_EQ(picture.TexRect[0], 0.375f);
  EXPECT_FLOAT_EQ(picture.TexRect[3], 0.75f);
  // A frame wider than the texture leaves no column: the crop alone is shown.
  picture.DefineAnimation(512, 64, 4);
  picture.SetAnimationFrame(3);
  picture.Draw();
  // The full range of 0 to 1 is expected, so the half crop set for frame 5 no longer counts after
  // the new DefineAnimation.
  EXPECT_FLOAT_EQ(picture.TexRect[0], 0.0f);
  EXPECT_FLOAT_EQ(picture.TexRect[2], 1.0f);
}

TEST_F(UserInterfacePictureTest, ImagesHoldTheirTextureReferencesUntilTheyGo) {
  for (const char* name : {"a.tga", "b.tga", "c.tga"}) {
    test_support::WriteSolidTga(Manager.GetCategoryFolder(TEXTURE_UI) + name, 8, 8, 0xFFFFFF);
  }
  // Another user of a.tga holds a reference of each kind throughout.
  const int a = Manager.Register("a.tga", TEXTURE_UI);
  ASSERT_EQ(Manager.Load(a, 0), a);
  Manager.Slots[size_t(a)].Bind();
  // Slot 0 is the fallback texture. Its count is compared with this starting value, as others may
  // already hold it.
  const int dummyBinds = Manager.Slots[0].BindReferences;
  {
    CLEUserInterfacePicture picture("a.tga", 0, 0, TEXTURE_UI);
    EXPECT_TRUE(picture.SetTexture("b.tga", 1, TEXTURE_UI, false));
    EXPECT_TRUE(picture.SetTexture("c.tga", 7, TEXTURE_UI, false));
    // One reference belongs to the other user and one to the picture's image 0; loads are counted
    // separately from binds but move together here.
    EXPECT_EQ(SlotOf("a.tga").BindReferences, 2);
    EXPECT_EQ(SlotOf("a.tga").LoadReferences, 2);
    EXPECT_EQ(SlotOf("b.tga").BindReferences, 1);
    // Setting the same texture again takes nothing more.
    picture.SetImage(Slot("b.tga"), 1);
    EXPECT_EQ(SlotOf("b.tga").BindReferences, 1);

    // A reload reads the texture again and leaves every user's references as they were.
    EXPECT_TRUE(picture.SetTexture("a.tga", 0, TEXTURE_UI, true));
    EXPECT_EQ(SlotOf("a.tga").BindReferences, 2);
    EXPECT_EQ(SlotOf("a.tga").LoadReferences, 2);
    EXPECT_NE(SlotOf("a.tga").GetGLName(), 0u);

    // A missing texture binds the fallback.
    EXPECT_FALSE(picture.SetTexture("missing.tga", 1, TEXTURE_UI, false));
    EXPECT_EQ(picture.Images[1], 0);
    EXPECT_EQ(Manager.Slots[0].BindReferences, dummyBinds + 1);
    EXPECT_EQ(SlotOf("b.tga").BindReferences, 0);
    // A null name empties the image to -1 instead of binding the fallback, and releases c.tga.
    EXPECT_FALSE(picture.SetTexture(nullptr, 7, TEXTURE_UI, false));
    EXPECT_EQ(picture.Images[7], -1);
    EXPECT_EQ(SlotOf("c.tga").BindReferences, 0);

    // Images outside 0 to 7 are refused.
    EXPECT_FALSE(picture.SetTexture("c.tga", 8, TEXTURE_UI, false));
    picture.SetImage(Slot("c.tga"), -1);
    picture.SetTexCoordMode(8, 1, 0, 0, 1, 1, 0);
    EXPECT_EQ(SlotOf("c.tga").BindReferences, 0);
    // Leaves a later image occupied when the scope ends, so the destructor has to release image 2
    // and the fallback in image 1 as well as image 0.
    picture.SetTexture("c.tga", 2, TEXTURE_UI, false);
  }
  EXPECT_EQ(SlotOf("a.tga").BindReferences, 1) << "the other user's alone";
  EXPECT_EQ(SlotOf("a.tga").LoadReferences, 1);
  EXPECT_EQ(SlotOf("c.tga").BindReferences, 0);
  EXPECT_EQ(Manager.Slots[0].BindReferences, dummyBinds);
}

TEST_F(UserInterfacePictureTest, AnItemIconShowsTheTemplatesIcon) {
  test_support::WriteSolidTga(Manager.GetCategoryFolder(TEXTURE_UI) + "icon.tga", 48, 32, 0xFFFFFF);
  test_support::WriteSolidTga(Manager.GetCategoryFolder(TEXTURE_UI) + "frame.tga", 16, 16,
                              0xFFFFFF);
  CItemTemplate itemTemplate(0, "flask", nullptr);
  itemTemplate.Item_inventory_icon = "icon.tga";
  itemTemplate.Item_background_inventory_icon = "frame.tga";
  // Has to follow the two icon names, which it turns into the textures that SetItemIcon shows.
  itemTemplate.LoadItemIcons();
  CKindObject item(OBJ_ITEM | OBJ_MESH);
  item.Template = &itemTemplate;
  // Carries the same template but no item bit, which shows that the kind decides and not the
  // presence of a template.
  CKindObject box(OBJ_MESH);
  box.Template = &itemTemplate;

  CLEUserInterfacePicture picture(nullptr, 0, 0, TEXTURE_UI);
  picture.SetItemIcon(&item, false);
  EXPECT_EQ(picture.Images[0], Slot("icon.tga"));
  EXPECT_EQ(picture.SizeX(), 48.0f);
  picture.SetItemIcon(&item, true);
  EXPECT_EQ(picture.Images[0], Slot("frame.tga"));
  // An unsuitable object clears the icon that was showing, and a null object does the same.
  picture.SetItemIcon(&box, false);
  EXPECT_EQ(picture.Images[0], -1);
  picture.SetItemIcon(nullptr, false);
  EXPECT_EQ(picture.Images[0], -1);
  // Detaches the template, which lives on this stack, so that the objects' destructors find none.
  item.Template = nullptr;
  box.Template = nullptr;
}

TEST_F(UserInterfacePictureTest, APictureDrawsItsTextureAndNothingWithoutOne) {
  // At x 100 the red half covers 100 to 131 and the green half 132 to 163, so the sample at 170
  // lies past the right edge.
  WriteBands("bands.tga", 64, 32, {0xFF0000, 0x00FF00});
  CLEUserInterfaceScreen screen;
  CLEUserInterfacePicture picture("bands.tga", 100, 100, TEXTURE_UI);
  CLEUserInterfacePicture empty(nullptr, 300, 100, TEXTURE_UI);
  CLEUserInterfaceElement child(0, 0, 20, 20);
  child.SetColor(0, 0, 1, 1);
  // A picture without a texture has size 0 x 0, and clipping to that would hide the child.
  empty.ClipChildren(false);
  empty.AddChild(&child);
  screen.Add(&picture);
  screen.Add(&empty);
  screen.Render();
  EXPECT_TRUE(PixelNear(At(110, 116), kRed));
  EXPECT_TRUE(PixelNear(At(150, 116), kGreen));
  EXPECT_TRUE(PixelNear(At(170, 116), kBlack));
  EXPECT_TRUE(PixelNear(At(310, 110), kBlue)) << "the empty picture's child";
  // Locals are destroyed in reverse order, so the pictures go before the screen; they are taken
  // out while both still exist.
  screen.Remove(&picture);
  screen.Remove(&empty);
}

TEST_F(UserInterfacePictureTest, AnAnimatedPictureDrawsTheCurrentFramesCell) {
  WriteBands("frames.tga", 64, 32, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});
  CLEUserInterfaceScreen screen;
  CLEUserInterfacePicture picture("frames.tga", 100, 100, TEXTURE_UI);
  picture.DefineAnimation(16, 32, 4);
  screen.Add(&picture);
  // Each 16-pixel cell is one colour band. Frame 7 wraps to 7 - 4 = 3, the white one, and x 118 is
  // just beyond the cell's right edge at 116.
  for (const auto& [frame, colour] : {std::pair{2, kBlue}, std::pair{1, kGreen},
                                      std::pair{7, kWhite}}) {
    Clear();
    picture.SetAnimationFrame(frame);
    screen.Render();
    EXPECT_TRUE(PixelNear(At(108, 116), colour)) << frame;
    EXPECT_TRUE(PixelNear(At(118, 116), kBlack)) << frame << ": one frame wide";
  }
  screen.Remove(&picture);
}

TEST_F(UserInterfacePictureTest, AProgressBarCutsItsBarFromTheLeft) {
  WriteBands("bar.tga", 200, 20, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});
  test_support::WriteSolidTga(Manager.GetCategoryFolder(TEXTURE_UI) + "back.tga", 200, 20,
                              0xFFFFFF);
  CLEUserInterfaceScreen screen;
  CLEUserInterfaceProgressBar bar("bar.tga", "back.tga", 100, 100, 0, 100);
  EXPECT_EQ(bar.CurrentValue(), 0.0f);
  bar.SetBackgroundColor(0.25f, 0.25f, 0.25f, 1);
  screen.Add(&bar);
  // The bands are 50 pixels wide, so offsets 10 and 40 lie in red, 90 in green and 190 in white. A
  // value of 25 fills 50 pixels: offset 40 is still red, where a texture squeezed into that width
  // would show white.
  const struct {
    float value;
    Pixel at10, at40, at90, at190;
  } cases[] = {
      {25, kRed, kRed, kGrey, kGrey},     // a quarter, with the bar's left quarter
      {-5, kGrey, kGrey, kGrey, kGrey},   // below the minimum: only the background
      {150, kRed, kRed, kGreen, kWhite},  // above the maximum: the full bar
      {75, kRed, kRed, kGreen, kGrey},
  };
  for (const auto& c : cases) {
    Clear();
    bar.SetCurrentValue(c.value);
    screen.Render();
    EXPECT_TRUE(PixelNear(At(110, 110), c.at10)) << c.value;
    EXPECT_TRUE(PixelNear(At(140, 110), c.at40)) << c.value;
    EXPECT_TRUE(PixelNear(At(190, 110), c.at90)) << c.value;
    EXPECT_TRUE(PixelNear(At(290, 110), c.at190)) << c.value;
  }
  // No range: no bar.
  Clear();
  bar.SetCurrentValue(50);
  // Minimum and maximum are now both 0, which leaves no range to take a fraction of. This differs
  // from a value above a real maximum, which fills the bar.
  bar.SetMaxValue(0);
  screen.Render();
  EXPECT_TRUE(PixelNear(At(110, 110), kGrey));
  screen.Remove(&bar);

  // Without a background the bar gives the size.
  CLEUserInterfaceProgressBar alone("bar.tga", nullptr, 0, 0, 0, 1);
  EXPECT_EQ(alone.SizeX(), 200.0f);
  EXPECT_EQ(alone.SizeY(), 20.0f);
}

TEST_F(UserInterfacePictureTest, AScreenPinnedLayerStaysPutWhileThePictureMovesAndTurns) {
  test_support::WriteSolidTga(Manager.GetCategoryFolder(TEXTURE_UI) + "white.tga", 200, 100,
                              0xFFFFFF);
  WriteBands("halves.tga", 64, 64, {0xFF0000, 0x00FF00});
  CLEUserInterfaceScreen screen;
  CLEUserInterfacePicture picture("white.tga", 412, 300, TEXTURE_UI);
  ASSERT_TRUE(picture.SetTexture("halves.tga", 1, TEXTURE_UI, false));
  // The whole screen: red left of x 512, green right of it.
  picture.SetTexCoordMode(1, UI_TEXCOORD_SCREEN_MASK, 0, 0, 1024, 768, 0);
  screen.Add(&picture);
  screen.Render();
  EXPECT_TRUE(PixelNear(At(500, 350), kRed));
  EXPECT_TRUE(PixelNear(At(524, 350), kGreen));
  Clear();
  // The picture moves right by 28. Had the halves moved along, their border would lie near x 540
  // and the sample at 524 would be red.
  picture.SetPosition(440, 320);
  picture.SetRotation(10);
  screen.Render();
  EXPECT_TRUE(PixelNear(At(500, 380), kRed));
  EXPECT_TRUE(PixelNear(At(524, 380), kGreen));

  // In the element's coordinates the halves move with it.
  Clear();
  // The rectangle now counts in fractions of the element, so with the picture from x 600 to 800
  // the border is at 700.
  picture.SetTexCoordMode(1, UI_TEXCOORD_STANDARD, 0, 0, 1, 1, 0);
  picture.SetRotation(0);
  picture.SetPosition(600, 300);
  screen.Render();
  EXPECT_TRUE(PixelNear(At(650, 350), kRed));
  EXPECT_TRUE(PixelNear(At(750, 350), kGreen));
  screen.Remove(&picture);
}

TEST_F(UserInterfacePictureTest, WithoutMultitextureALayeredPictureDrawsOnlyItsChildren) {
  test_support::WriteSolidTga(Manager.GetCategoryFolder(TEXTURE_UI) + "white.tga", 200, 100,
                              0xFFFFFF);
  test_support::WriteSolidTga(Manager.GetCategoryFolder(TEXTURE_UI) + "red.tga", 8, 8, 0xFF0000);
  CLEUserInterfaceScreen screen;
  CLEUserInterfacePicture picture("white.tga", 100, 100, TEXTURE_UI);
  picture.SetTexture("red.tga", 1, TEXTURE_UI, false);
  // Placed at x 250 to 300 on screen, inside the parent, so clipping does not affect it.
  CLEUserInterfaceElement child(150, 0, 50, 50);
  child.SetColor(0, 0, 1, 1);
  picture.AddChild(&child);
  screen.Add(&picture);
  {
    // The override lasts to the end of this block, and the later Render sees the real capabilities
    // again.
    test_support::RendererCapsOverride caps(1, 0, false);
    screen.Render();
  }
  // Not even the white base texture is drawn, though a single unit could show it: the picture is
  // skipped as a whole while the walk goes on to its child.
  EXPECT_TRUE(PixelNear(At(120, 120), kBlack));
  EXPECT_TRUE(PixelNear(At(270, 120), kBlue));
  // Needs no clear, since the pixel was just found black. White times red then gives red.
  screen.Render();
  EXPECT_TRUE(PixelNear(At(120, 120), kRed)) << "with the extension the layers multiply";
  screen.Remove(&picture);
}

}  // namespace
