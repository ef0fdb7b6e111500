// The item, weapon and weapon-module templates: the factory's kinds and their defaults, the
// objects they make, the fatal stop of a template without a model, and the icons.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <memory>

#include "core/Console.h"
#include "render/Image.h"
#include "render/TextureManager.h"
#include "world/ItemFixture.h"

namespace {

using namespace test_support;

// The type number alone selects the class. The weapon and module numbers keep the item's 0x2008
// bits and add one bit each, and the casts fail if the factory picks an unrelated class.
TEST(ItemTemplateTest, TheFactoryMakesTheThreeKindsWithTheirDefaults) {
  CTemplateManager templates;
  auto* item = dynamic_cast<CItemTemplate*>(templates.AddTemplate(0x2008, "ring", nullptr));
  auto* weapon = dynamic_cast<CWeaponTemplate*>(templates.AddTemplate(0x82008, "sword", nullptr));
  auto* module =
      dynamic_cast<CWeaponModuleTemplate*>(templates.AddTemplate(0x402008, "bolts", nullptr));
  ASSERT_NE(item, nullptr);
  ASSERT_NE(weapon, nullptr);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(item->Type, 0x2008u);
  EXPECT_EQ(weapon->Type, 0x82008u);
  EXPECT_EQ(module->Type, 0x402008u);
  EXPECT_EQ(item->Item_usable_on, 0);
  EXPECT_EQ(weapon->Item_usable_on, CItemTemplate::USABLE_HAND);
  EXPECT_EQ(weapon->Number_of_attacks, 1);
  // Making a template does not load it, and CreateObject refuses one whose Loaded is still 0.
  EXPECT_FALSE(item->Loaded);

  // The cast gives both list elements the same pointer type, which a braced list in a range loop
  // needs.
  for (CItemTemplate* t : {item, static_cast<CItemTemplate*>(weapon)}) {
    // The loop reads indices 0 to 10, so fewer than 11 entries must stop the test before it reads
    // past the end.
    ASSERT_GE(t->Armor_multipliers_time.count, 11);
    for (int i = 0; i <= 10; ++i) {
      EXPECT_EQ(t->Armor_multipliers_time.data[i], 1.0f) << i;
      EXPECT_EQ(t->Armor_multipliers_value.data[i], 1.0f) << i;
      EXPECT_EQ(t->Armor_modifiers_time.data[i], 0.0f) << i;
    }
    EXPECT_EQ(t->Armor_modifiers_value.count, t->Armor_multipliers_time.count);
  }
  // Two made in a row draw their own priority.
  EXPECT_NE(item->Item_inventory_priority, weapon->Item_inventory_priority);
  // The priority is drawn at creation and must stay within 0 to 1000, both ends allowed.
  EXPECT_GE(item->Item_inventory_priority, 0.0f);
  EXPECT_LE(item->Item_inventory_priority, 1000.0f);
}

// These tests need the fixture's world, and googletest does not let TEST and TEST_F share a suite
// name, so they get a suite of their own.
class ItemTemplateObjectsTest : public ItemFixture {};

TEST_F(ItemTemplateObjectsTest, EachTemplateMakesItsObjectClass) {
  // CreateObject hands over a plain pointer that the caller must delete. The unique pointers do
  // so, and deleting the ring is also what lowers the template's use count from 1 to 0.
  std::unique_ptr<CBaseObject> ring(Potion.CreateObject());
  std::unique_ptr<CBaseObject> bow(Crossbow.CreateObject());
  std::unique_ptr<CBaseObject> bolts(Bolts.CreateObject());
  EXPECT_NE(dynamic_cast<CItemObject*>(ring.get()), nullptr);
  EXPECT_NE(dynamic_cast<CWeaponObject*>(bow.get()), nullptr);
  EXPECT_NE(dynamic_cast<CWeaponModuleObject*>(bolts.get()), nullptr);
  EXPECT_EQ(Potion.UseCount, 1);
  EXPECT_TRUE(Manager->IsOnItemsList(static_cast<CItemObject*>(ring.get())));
  ring.reset();
  EXPECT_EQ(Potion.UseCount, 0);
  // A template whose file does not load makes nothing.
  CTestItemTemplateOf<CItemTemplate> missing("missing");
  // The test template's constructor sets Loaded to 1, so it has to be cleared here to reach the
  // null result.
  missing.Loaded = 0;
  EXPECT_EQ(missing.CreateObject(), nullptr);
}

// Nothing catches the exception: as in the program, it ends the process.
TEST(ItemTemplateDeathTest, TemplatesWithoutAModelEndTheProgram) {
  // A death by signal counts as well as a non-zero exit code, because std::terminate normally
  // aborts the process and leaves no exit code.
  const auto failed = [](int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 0); };
  CItemTemplate item(0, "ring", nullptr);
  CWeaponTemplate weapon(0, "sword", nullptr);
  CWeaponModuleTemplate module(0, "bolts", nullptr);
  for (CItemTemplate* t : {&item, static_cast<CItemTemplate*>(&weapon),
                           static_cast<CItemTemplate*>(&module)}) {
    t->initialised = false;
    // An exception leaving a noexcept function calls std::terminate. Without noexcept, googletest
    // would catch the exception in the child process and report a throw instead of a death.
    const auto uncaught = [&]() noexcept { t->CreateObject(); };
    // The statement runs in a child process, so this one survives and the loop can go on to the
    // next template. The text is matched against what the child writes to stderr.
    EXPECT_EXIT(uncaught(), failed, "Not initialised item template used");
  }
}

// Icons in memory already and no GL.
TEST(ItemTemplateIconsTest, IconsAreLoadedOnceAndFollowTheirNames) {
  CTextureManager textures;
  CTextureManager* saved = gTextureManager;
  const int savedMode = CConsole::GetStartMode();
  // Template code reaches textures through this global, so it points at the local manager for the
  // length of the test.
  gTextureManager = &textures;
  CConsole::SetStartMode(1);
  textures.Register("dummy.tga", TEXTURE_SYSTEM);
  for (const char* name : {"flask.tga", "frame.tga"}) {
    auto* picture = new CImage;
    picture->CreateBlank(4, 4, 24);
    textures.Slots[size_t(textures.Register(name, TEXTURE_UI))].AttachImage(picture);
  }
  const auto slot = [&](const char* name) -> const CTextureSlot& {
    return textures.Slots[size_t(textures.Find(name, TEXTURE_UI))];
  };
  {
    // The inner block makes the template's destructor run while the local manager is still
    // installed, so its release of the icons can be checked afterwards.
    CItemTemplate t(0, "flask", nullptr);
    t.Item_inventory_icon = "flask.tga";
    t.Item_background_inventory_icon = "frame.tga";
    t.UpdateProperties();
    EXPECT_EQ(t.iconSlots[0], textures.Find("flask.tga", TEXTURE_UI)) << "the UI category";
    EXPECT_EQ(t.iconSlots[1], textures.Find("frame.tga", TEXTURE_UI));
    EXPECT_EQ(slot("flask.tga").BindReferences, 1);
    // Loading again takes a new reference and must give back the old one. Otherwise the count
    // would climb to 2 here and never return to 0.
    t.LoadItemIcons();
    EXPECT_EQ(slot("flask.tga").BindReferences, 1) << "the previous reference is given back";
    t.Item_background_inventory_icon.clear();
    // With the name cleared, the old reference still has to be released: the frame's count goes
    // from 1 to 0 although nothing new is loaded.
    t.LoadItemIcons();
    EXPECT_EQ(t.iconSlots[1], -1) << "no name: slot 0, which holds nothing of ours";
    EXPECT_EQ(slot("frame.tga").BindReferences, 0);
  }
  EXPECT_EQ(slot("flask.tga").BindReferences, 0) << "the template lets go when it is deleted";
  // The global has to be put back before the local manager goes out of scope, or later tests would
  // reach a destroyed object.
  gTextureManager = saved;
  CConsole::SetStartMode(savedMode);
}

}  // namespace
