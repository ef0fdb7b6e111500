// Mesh materials: the shader kind a name selects, the list operations, the texture lookup, and
// the "material" section as text with its stages, in the C locale whatever the process's.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/TextReader.h"
#include "mesh/MeshMaterial.h"
#include "render/Image.h"
#include "render/RenderShader.h"
#include "render/TextureManager.h"
#include "support/TestLocale.h"

namespace {

// Parses into a material that already exists, so two calls on one material show what a later
// section keeps from the earlier one.
void Read(CMeshMaterial& material, std::string_view text) {
  CTextReader reader(text);
  material.ReadText(reader);
}

// WriteText is handed an empty string, so the result holds this material's text and nothing else.
std::string Written(const CMeshMaterial& material) {
  std::string text;
  material.WriteText(text);
  return text;
}

TEST(MeshMaterialTest, NameSuffixesSelectTheShaderKind) {
  struct Case {
    const char* name;
    int kind;
  };
  // The marker needs its leading underscore and lower case: "addon_wall" and "wall_Alpha" stay 0.
  // It need not end the name ("fire_add_x" gives 1), and where both markers appear the later one
  // decides: "a_alpha_add" gives 1, "a_add_alpha" gives 2.
  const Case cases[] = {{"glass_alpha", 2}, {"fire_add_x", 1}, {"a_alpha_add", 1},
                        {"a_add_alpha", 2}, {"addon_wall", 0}, {"wall_Alpha", 0},
                        {"rock", 0},        {"", 0},           {nullptr, 0}};
  for (const Case& c : cases) {
    const CMeshMaterial material(c.name);
    EXPECT_EQ(material.shaderKind, c.kind) << (c.name ? c.name : "null");
    // A null name must end up as an empty string. The fallback is needed here too, because
    // comparing a std::string with a null pointer is undefined.
    EXPECT_EQ(material.name, c.name ? c.name : "");
  }
  const CMeshMaterial plain("rock");
  EXPECT_EQ(plain.shaderName, "default");
  EXPECT_EQ(plain.obstacle, 1);
  EXPECT_TRUE(plain.enabled);
  EXPECT_EQ(plain.stages[0].srcBlend, 1);
  EXPECT_EQ(plain.stages[0].dstBlend, 0);
}

// The result is the position in the table, or -1 when the name is absent. Source and destination
// blends have separate tables, so "dst-color" is not found among the destination names, and
// "Lightmap" fails on its capital letter.
TEST(MeshMaterialTest, NameTablesAreSearchedExactly) {
  EXPECT_EQ(FindNameIndex(gStageTextureTypeNames, "original-texture"), 2);
  EXPECT_EQ(FindNameIndex(gStageSrcBlendNames, "inv-dst-alpha"), 7);
  EXPECT_EQ(FindNameIndex(gStageDstBlendNames, "src-color"), 2);
  EXPECT_EQ(FindNameIndex(gStageDstBlendNames, "dst-color"), -1);
  EXPECT_EQ(FindNameIndex(gStageUvMappingNames, "environment"), 2);
  EXPECT_EQ(FindNameIndex(gStageTextureTypeNames, "Lightmap"), -1);
}

// FindOrAppend ignores case and may return the material it was called on, while FindExact compares
// case too. A name that differs only in case therefore yields the existing entry and not a second
// one.
TEST(MeshMaterialTest, ListFindsByNameAndAppendsWhatItLacks) {
  CMeshMaterial head("Wall.tga");
  CMeshMaterial* floor = head.FindOrAppend("floor.tga");
  ASSERT_NE(floor, nullptr);
  EXPECT_EQ(head.next, floor);
  EXPECT_EQ(head.FindOrAppend("WALL.TGA"), &head);
  EXPECT_EQ(head.FindOrAppend("FLOOR.tga"), floor);
  EXPECT_EQ(head.FindExact("wall.tga"), nullptr);
  EXPECT_EQ(head.FindExact("floor.tga"), floor);
  EXPECT_EQ(floor->FindExact("Wall.tga"), nullptr) << "the search starts at the material";
  // The new entry goes behind floor, at the tail, and its shader kind is derived from its name
  // just as for a material built directly.
  CMeshMaterial* glass = head.FindOrAppend("glass_alpha");
  EXPECT_EQ(floor->next, glass);
  EXPECT_EQ(glass->shaderKind, 2);
}

// The list stays in ascending triangleEnd behind the head. After a(10) and c(30), b1(20) lands
// between them, and b2(20) goes behind b1, so equal ends keep their order of insertion. An end of
// 5 still comes after the head, whose own end is 50.
TEST(MeshMaterialTest, InsertSortedGoesAfterEveryEqualTriangleEnd) {
  auto make = [](const char* name, int end) {
    auto* material = new CMeshMaterial(name);
    material->triangleEnd = end;
    return material;
  };
  CMeshMaterial head("head");
  head.triangleEnd = 50;  // the head keeps its place whatever its end
  head.InsertSorted(make("a", 10));
  head.InsertSorted(make("c", 30));
  head.InsertSorted(make("b1", 20));
  head.InsertSorted(make("b2", 20));
  head.InsertSorted(make("first", 5));
  head.InsertSorted(make("last", 40));
  std::string order;
  for (const CMeshMaterial* m = &head; m; m = m->next) order += m->name + " ";
  EXPECT_EQ(order, "head first a b1 b2 c last ");
}

TEST(MeshMaterialTest, TextureComesFromTheManagersSlot) {
  CMeshMaterial material("wood.tga");
  CTextureManager* saved = gTextureManager;
  // Without a manager the lookup must return null instead of reaching through the global pointer.
  gTextureManager = nullptr;
  EXPECT_EQ(material.GetTexture(), nullptr);
  {
    CTextureManager manager;
    gTextureManager = &manager;
    // Another texture is registered first, so the material has to use its own slot number to find
    // the right image.
    manager.Register("dummy.tga", TEXTURE_SYSTEM);
    material.textureSlot = manager.Register("wood.tga", 0);
    auto* image = new CImage;
    ASSERT_EQ(manager.Slots[size_t(material.textureSlot)].AttachImage(image), 1);
    EXPECT_EQ(material.GetTexture(), image);
    // Neither a slot number past the registered textures nor the negative one may be used as an
    // index; both give null.
    material.textureSlot = 7;
    EXPECT_EQ(material.GetTexture(), nullptr);
    material.textureSlot = -1;
    EXPECT_EQ(material.GetTexture(), nullptr);
  }
  // The local manager is gone once the block ends, so the global must stop pointing at it before
  // other tests run.
  gTextureManager = saved;
}

// The kind comes from the name: "fire_add" selects 1, which turns depth writing off. The alpha
// test was not set on the material and has to stay off in the shader.
TEST(MeshMaterialTest, RenderShaderTakesTheMaterialsFlagsAndKind) {
  CMeshMaterial material("fire_add");
  material.twoSided = true;
  CRenderShader shader;
  shader.SetFromMaterial(material);
  EXPECT_TRUE(shader.twoSided);
  EXPECT_FALSE(shader.alphaTest);
  EXPECT_EQ(shader.depthWrite, 0) << "additive materials write no depth";
}

// ---------------------------------------------------------------------------------------------
// The text section

class MeshMaterialTextTest : public test_support::InEachLocale {};

TEST_P(MeshMaterialTextTest, SectionReadsEveryKeywordAndWritesThemBack) {
  CMeshMaterial material("rock");
  // "junk" is no keyword and is passed over without disturbing the pairs around it. The "shader 4"
  // behind end-material would replace the 3 if reading did not stop there.
  Read(material, "shader 3 shader-name stone_shader two-sided 1 obstacle 7 junk "
                 "forced-sort-mode 2 fullbright 1 alpha-test 1 fullbright-color 0.5 0.25 2 "
                 "enabled 0 end-material shader 4");
  EXPECT_EQ(material.shaderKind, 3) << "nothing after end-material is read";
  // Under a locale with a decimal comma, a parser that followed the process locale would stop at
  // the point and read 0.
  EXPECT_FLOAT_EQ(material.fullbrightColor[1], 0.25f);
  // The writer has its own fixed order: enabled comes before alpha-test although it was read last.
  // Colors get six decimals with a point in whichever locale the test runs.
  EXPECT_EQ(Written(material),
            "    shader\t3\n"
            "    shader-name\tstone_shader\n"
            "    two-sided\t1\n"
            "    obstacle\t7\n"
            "    forced-sort-mode\t2\n"
            "    fullbright\t1\n"
            "    enabled\t0\n"
            "    alpha-test\t1\n"
            "    fullbright-color\t0.500000 0.250000 2.000000\n");
}

// TEST_P only defines the body; the cases run through this instantiation.
INSTANTIATE_IN_EACH_LOCALE(MeshMaterialTextTest);

// The second section names neither obstacle, two-sided nor shader, and these fall back to 1, false
// and 0 from the 4, true and 2 of the first. enabled and alpha-test carry over, so a section that
// wants them changed has to say so.
TEST(MeshMaterialTest, ASectionResetsSomeFlagsAndKeepsOthers) {
  CMeshMaterial material("rock");
  Read(material, "enabled 0 obstacle 4 two-sided 1 alpha-test 1 shader 2 end-material");
  // If the first section had not cleared enabled, the check after the second one would say nothing
  // about keeping it.
  ASSERT_FALSE(material.enabled);
  Read(material, "fullbright 1 end-material");
  EXPECT_FALSE(material.enabled) << "enabled keeps its value";
  EXPECT_TRUE(material.alphaTest) << "so does the alpha test";
  EXPECT_EQ(material.obstacle, 1) << "a section without obstacle gives 1 again";
  EXPECT_FALSE(material.twoSided);
  EXPECT_EQ(material.shaderKind, 0);
  Read(material, "two-sided 2 end-material");
  EXPECT_FALSE(material.twoSided) << "only 1 sets a flag";
}

TEST(MeshMaterialTest, AnEmptyShaderNameIsNotTaken) {
  // Written as nothing, it would make the next keyword the name when read back.
  CMeshMaterial material("rock");
  // The word after shader-name is a zero character followed by x: two characters long, yet empty
  // when taken as a C string. Passing the length explicitly keeps the view from ending at that
  // zero, and the minus one drops just the literal's own terminator.
  const char text[] = "shader-name \0x two-sided 1";
  Read(material, std::string_view(text, sizeof text - 1));
  EXPECT_EQ(material.shaderName, "default");
  EXPECT_TRUE(material.twoSided);
}

TEST(MeshMaterialTest, StageOneAloneIsMarkedAndWritten) {
  CMeshMaterial material("rock");
  // The names become table positions: lightmap is 1 and src-alpha is 3. dst-blend is not mentioned
  // and keeps its default 0, which is written back as "zero".
  Read(material, "begin-stage 1 texture-type lightmap src-blend src-alpha end-stage end-material");
  EXPECT_TRUE(material.hasStages);
  EXPECT_FALSE(material.stages[0].used);
  EXPECT_FALSE(material.stages[2].used);
  const sMaterialStage& stage = material.stages[1];
  EXPECT_TRUE(stage.used);
  EXPECT_EQ(stage.textureType, 1);
  EXPECT_EQ(stage.srcBlend, 3);
  EXPECT_EQ(stage.dstBlend, 0);
  const std::string text = Written(material);
  const std::string stageText =
      "   begin-stage 1\n"
      "      texture-type lightmap\n"
      "      src-blend src-alpha\n"
      "      dst-blend zero\n"
      "      uv-mapping object\n"
      "   end-stage\n";
  ASSERT_GE(text.size(), stageText.size());
  EXPECT_EQ(text.substr(text.size() - stageText.size()), stageText);
  // find gives the first occurrence, so its lying inside the final block rules out an earlier
  // stage. The 3 skips the blanks that stand before "begin-stage" in the expected text.
  EXPECT_EQ(text.find("begin-stage"), text.size() - stageText.size() + 3) << "one stage written";
}

TEST(MeshMaterialTest, StageValuesOutsideTheTablesLeaveTheValue) {
  CMeshMaterial material("rock");
  // The second texture-type is unknown because of its capital letter, so the 2 from
  // original-texture stands. "sphere" likewise leaves uv-mapping at 0, while inv-src-alpha is
  // found at 6. The text ends without end-material, which still leaves the values read so far in
  // place.
  Read(material, "begin-stage 0 texture-type original-texture texture-type Lightmap "
                 "uv-mapping sphere dst-blend inv-src-alpha end-stage");
  EXPECT_EQ(material.stages[0].textureType, 2);
  EXPECT_EQ(material.stages[0].uvMapping, 0);
  EXPECT_EQ(material.stages[0].dstBlend, 6);
  EXPECT_EQ(material.stages[0].textureName, "");
}

TEST(MeshMaterialTest, StageTextureNameWithBlanksSurvivesWriteAndRead) {
  CMeshMaterial material("rock");
  material.hasStages = true;
  material.stages[2].used = true;
  // The double blank checks that blanks are replaced one for one: merging them would lose a
  // character of the file name when it is read back.
  material.stages[2].textureName = "old wall  moss.tga";
  material.stages[2].uvMapping = 2;
  const std::string text = Written(material);
  EXPECT_NE(text.find("      texture-name old%wall%%moss.tga\n"), std::string::npos) << text;

  CMeshMaterial again("rock");
  Read(again, text);
  EXPECT_EQ(again.stages[2].textureName, "old wall  moss.tga");
  EXPECT_EQ(again.stages[2].uvMapping, 2);
  // Writing the reread material has to give the same text again, which also covers the fields not
  // compared one by one.
  EXPECT_EQ(Written(again), text);

  // Only a plain texture stage names its texture.
  again.stages[2].textureType = 1;
  EXPECT_EQ(Written(again).find("texture-name"), std::string::npos);
}

// The rejected block is consumed up to end-stage, so its texture-type and src-blend reach no
// stage, and obstacle 5 behind it is still read. "x" is refused as well and not taken for stage 0.
TEST(MeshMaterialTest, StageIndexOutsideTheThreeIsDroppedWithItsBlock) {
  for (const char* index : {"3", "-1", "x"}) {
    CMeshMaterial material("rock");
    const std::string text = std::string("begin-stage ") + index +
                             " texture-type lightmap src-blend one end-stage obstacle 5 "
                             "end-material";
    // Google Test allows one stderr capture at a time, so each pass has to end its own before the
    // next begins.
    testing::internal::CaptureStderr();
    Read(material, text);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("texture stage"), std::string::npos) << index << ": " << printed;
    EXPECT_FALSE(material.hasStages) << index;
    for (const sMaterialStage& stage : material.stages) EXPECT_FALSE(stage.used) << index;
    EXPECT_EQ(material.obstacle, 5) << index << ": reading goes on after the block";
    EXPECT_EQ(Written(material).find("stage"), std::string::npos) << index;
  }
}

}  // namespace
