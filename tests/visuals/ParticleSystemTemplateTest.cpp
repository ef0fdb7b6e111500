/*
 * Checks the particle template from three sides: what happens to a texture slot when no texture is
 * named, how the keyframe table is built from the node switches, and how fields survive a text
 * file. The table tests set fields directly and then call UpdateProperties, while the file tests
 * set defaults first and let LoadText overwrite what the file names. The round trip saves one
 * template, reads the file into a second and compares the schema's text for both.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "properties/PropertySchema.h"
#include "render/TextureManager.h"
#include "visuals/ParticleSystemTemplate.h"
#include "world/TemplateFilesFixture.h"

namespace {

// Slot 0 stands for no texture. The template is handed slot 1 with an empty name, so one bind
// reference must go (3 to 2) and the caller's variable must become 0.
TEST(ParticleSystemTemplateTextureTest, ATemplateNamingNoTextureGivesUpTheOldSlotAndHoldsNone) {
  CTextureManager manager;
  CTextureManager* saved = gTextureManager;
  // The manager lives on this test's stack, so the global is put back at the end. The checks are
  // EXPECT, not ASSERT, so a failure still reaches that line.
  gTextureManager = &manager;
  manager.Slots.resize(2);
  for (CTextureSlot& slot : manager.Slots) {
    slot.State = TEXTURE_UPLOADED;
    slot.LoadReferences = slot.BindReferences = 3;
  }
  int slot = 1;
  CParticleSystemTemplate particles(-1, "Sparks", nullptr);
  particles.Texture.clear();
  particles.AcquireTexture(slot);
  EXPECT_EQ(slot, 0);
  EXPECT_EQ(manager.Slots[1].BindReferences, 2);
  gTextureManager = saved;
}

}  // namespace

namespace {

using test_support::TemplateFilesTest;

// The table from the two node switches: the birth, the nodes that are on, the death.
TEST(ParticleSystemTemplateTableTest, TheNodeSwitchesChooseTheEntries) {
  // The expected times 0.33 and 0.66 are the defaults of Time_0 and Time_1, which the loop leaves
  // untouched.
  const struct {
    int node0, node1;
    std::vector<float> times;
  } cases[] = {{0, 0, {0, 1}}, {1, 0, {0, 0.33f, 1}}, {0, 1, {0, 0.66f, 1}},
               {1, 1, {0, 0.33f, 0.66f, 1}}};
  for (const auto& c : cases) {
    CParticleSystemTemplate t(-1, "Table", nullptr);
    t.SetDefaults();
    t.Node_0 = c.node0;
    t.Node_1 = c.node1;
    t.Start_size = 2;
    t.Size_1 = 5;
    t.End_color.Set(0.5f, 0.5f, 0.5f, 0);
    t.UpdateProperties();
    // ASSERT, because the next loop indexes c.times by KeyframeCount and would run past its end if
    // the count were too large.
    ASSERT_EQ(t.KeyframeCount, int(c.times.size())) << c.node0 << c.node1;
    for (int i = 0; i < t.KeyframeCount; ++i) EXPECT_FLOAT_EQ(t.Keyframes[i].time, c.times[i]);
    EXPECT_FLOAT_EQ(t.Keyframes[0].size, 2);
    EXPECT_FLOAT_EQ(t.Keyframes[t.KeyframeCount - 1].colour.x, 0.5f);
    // With only node 1 on, its entry moves up to index 1, directly after the birth, and must carry
    // Size_1 and not Size_0.
    if (c.node1 && !c.node0) {
      EXPECT_FLOAT_EQ(t.Keyframes[1].size, 5);
    }
  }
}

TEST(ParticleSystemTemplateTableTest, DefaultsSetTheKindAndTheBaseFieldsOfTheKind) {
  CParticleSystemTemplate t(-1, "Defaults", nullptr);
  // Rendered and Gravity get other values first, so the checks below prove that SetDefaults writes
  // them and does not merely find them.
  t.Rendered = 0;
  t.Gravity.Set(1, 2, 3, 4);
  t.SetDefaults();
  // 0x1000 is 4096, the same number the file tests pass to Header.
  EXPECT_NE(t.GetFlags() & 0x1000u, 0u);
  EXPECT_EQ(t.Rendered, 2);
  EXPECT_FLOAT_EQ(t.Wireframe_color.x, 0.3f);
  EXPECT_FLOAT_EQ(t.Wireframe_color.z, 0.7f);
  EXPECT_FLOAT_EQ(t.Gravity.y, -98);
  EXPECT_FLOAT_EQ(t.Emitter_x_cycle_offset, 0.25f);
  // Both nodes are off by default, which leaves birth and death. SetDefaults alone has already
  // built the table.
  EXPECT_EQ(t.KeyframeCount, 2);
}

class ParticleTemplateFileTest : public TemplateFilesTest {
 protected:
  std::string Path() const { return DataPath("templates\\fire.tmpdata"); }
};

// A file without "scripts" and without a grouping block loads; "UV_repeats" 0 becomes 1.
TEST_F(ParticleTemplateFileTest, APlainFileLoadsAndRaisesNoFrameGrid) {
  // Time_1 is 0.5 and not the default 0.66, so the middle entry's time shows that the table was
  // built from the file's value.
  Write("templates\\fire.tmpdata", Header(4096, "Fire") +
                                       "    UV_repeats 0\n    Node_1 1\n    Time_1 0.5\n"
                                       "    Texture fire.tga\n  end-variables\n");
  CParticleSystemTemplate t(0, "", Path().c_str());
  t.SetDefaults();
  Printed([&] { t.LoadText(); });
  EXPECT_TRUE(t.Loaded);
  EXPECT_EQ(t.UV_repeats, 1);
  EXPECT_EQ(t.Texture, "fire.tga");
  ASSERT_EQ(t.KeyframeCount, 3) << "the table is built after reading";
  EXPECT_FLOAT_EQ(t.Keyframes[1].time, 0.5f);
  EXPECT_STRNE(t.GetFileTimeText(), "N/A");
}

// Every field away from its default, saved and read into a fresh template: the same fields.
TEST_F(ParticleTemplateFileTest, SavingAndLoadingKeepsEveryField) {
  // The file holds no fields, so the first load leaves the defaults. It also gives SaveText an
  // earlier file to back up.
  Write("templates\\fire.tmpdata", Header(4096, "Fire") + "  end-variables\n");
  CParticleSystemTemplate t(0, "", Path().c_str());
  t.SetDefaults();
  Printed([&] { t.LoadText(); });
  t.Texture = "sparks.tga";
  t.UV_repeats = 4;
  t.Animation_cycles = 2.5f;
  t.Blend_function = 5;
  t.Used_tiles = 3;
  t.Scale.Set(0.5f, 0.25f, 2, 1);
  t.BBox_scale.Set(3, 4, 5, 1);
  t.Face_camera = 0;
  t.Face_plane_u.Set(1, 0, 0, 1);
  t.Face_plane_v.Set(0, 1, 0, 1);
  t.Two_sided = 1;
  t.Start_color.Set(0.1f, 0.2f, 0.3f, 0.4f);
  t.End_color.Set(0.5f, 0.6f, 0.7f, 0.8f);
  t.Start_size = 3;
  t.End_size = 4;
  t.Node_0 = t.Node_1 = 1;
  t.Time_0 = 0.2f;
  t.Time_1 = 0.7f;
  t.Size_0 = 5;
  t.Size_1 = 6;
  t.Color_0.Set(0.9f, 0.8f, 0.7f, 0.6f);
  t.Color_1.Set(0.4f, 0.3f, 0.2f, 0.1f);
  t.Global_physics = 0;
  t.Spawning_rate = 33;
  t.Start_velocity.Set(1, 2, 3, 1);
  t.Rand_velocity = 0.5f;
  t.Extra_rand_velocity.Set(4, 5, 6, 1);
  t.Attached_to_camera = t.Spawn_on_ground = 1;
  t.Start_in_center = 0;
  t.Emitter_scale = 0.125f;
  t.Emitter_x_scale = 2;
  t.Emitter_x_animation = 4;
  t.Emitter_x_cycle_time = 3;
  t.Emitter_x_cycle_offset = 0.5f;
  t.Emitter_y_scale = 5;
  t.Emitter_y_animation = 6;
  t.Emitter_y_cycle_time = 7;
  t.Emitter_y_cycle_offset = 0.75f;
  t.Emitter_z_scale = 8;
  t.Emitter_z_animation = 1;
  t.Emitter_z_cycle_time = 9;
  t.Emitter_z_cycle_offset = 0.125f;
  t.Life_time = 1.5f;
  t.Rotate_system.Set(10, 20, 30, 1);
  t.Spread = 0.25f;
  t.Attractor = 0.75f;
  t.Gravity.Set(0, -9.8f, 1, 0);
  // Read before SaveText replaces the file; the copy under Backup must equal this text.
  const std::string before = Read("templates\\fire.tmpdata");
  t.SaveText();
  EXPECT_EQ(Read("Backup\\templates\\fire.tmpdata"), before);

  CParticleSystemTemplate again(0, "", Path().c_str());
  again.SetDefaults();
  Printed([&] { again.LoadText(); });
  ASSERT_TRUE(again.Loaded);
  std::string written, read;
  // Comparing the schema's text covers the fields the schema writes without listing them again
  // here.
  t.GetSchema()->WriteFields(&t, written);
  again.GetSchema()->WriteFields(&again, read);
  EXPECT_EQ(read, written);
  // These direct checks are needed because two equal texts alone would also result if a field were
  // left out of both.
  EXPECT_EQ(again.Texture, "sparks.tga");
  EXPECT_EQ(again.Emitter_y_animation, 6);
  EXPECT_FLOAT_EQ(again.Gravity.y, -9.8f);
  // Both nodes are on: birth, node 0, node 1 and death.
  EXPECT_EQ(again.KeyframeCount, 4);
}

}  // namespace
