// The lightmap pak's uploading read on offscreen GL: every entry becomes the GL texture of its
// block's or object's lightmap image.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/ChunkFile.h"
#include "properties/RenderingFeel.h"
#include "render/Image.h"
#include "support/CapturedStderr.h"
#include "support/TextureManagerFixture.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainLightmap.h"
#include "world/lightmaps/LightmapPak.h"
#include "world/objects/MeshObject.h"
#include "world/manager/ObjectManager.h"
#include "world/scene/Scene.h"

namespace {

// Writes small paks of compressed pictures, loads them with uploading on and asks GL what became
// of them. Compressed makes the bytes of an entry, WritePak stores them, and Load finds the block
// or object that each entry names and gives its lightmap image a texture. The fixture therefore
// sets up an object manager with two lightmapped blocks before any load. GL calls need the context
// of the base fixture, so the manager and its images are deleted before that fixture is taken
// down.
struct sEntry {
  int32_t objectId, blockX, blockZ, slot;
  std::vector<uint8_t> bytes;
  int side;
  uint8_t format;
};

// A side x side picture of one colour compressed with every mip level.
std::vector<uint8_t> Compressed(int side, uint8_t r, uint8_t g, uint8_t b, uint8_t* format) {
  std::vector<uint8_t> pixels;
  // Three bytes for each pixel, matching the 24 bits given to CreateFromMemory. There is no alpha,
  // and the first upload test checks that this leads to DXT1.
  for (int i = 0; i < side * side; ++i) pixels.insert(pixels.end(), {r, g, b});
  CImage image;
  image.CreateFromMemory(pixels.data(), side, side, 24);
  // A function that returns a value cannot use ASSERT_TRUE, so a failed compression is reported
  // and the function goes on.
  EXPECT_TRUE(CompressImageDxt(image));
  *format = uint8_t(image.DxtKind);
  return std::vector<uint8_t>(image.Pixels, image.Pixels + image.DataSize);
}

void WritePak(const std::string& path, const std::vector<sEntry>& entries) {
  CChunkFile file;
  ASSERT_TRUE(file.Open(CChunkFile::MODE_WRITE, path.c_str()));
  int32_t version = 2, count = int32_t(entries.size());
  file.BeginChunk("pack").ItemI32("vers", &version).ItemI32("numb", &count).BeginChunk("dirl");
  for (sEntry e : entries) {
    // The stored size is that of the bytes at hand, so it agrees with the data; whether it fits
    // the side and format is up to the caller.
    int32_t size = int32_t(e.bytes.size());
    file.ItemI32("xxxx", &e.objectId).ItemI32("xxxx", &e.blockX).ItemI32("xxxx", &e.blockZ);
    // The side is written twice, as width and as height.
    file.ItemI32("xxxx", &e.side).ItemI32("xxxx", &e.side).ItemI32("xxxx", &size);
    file.ItemI32("xxxx", &e.slot).Item("xxxx", &e.format, 1);
  }
  file.EndChunk("dirl").BeginChunk("data");
  for (sEntry e : entries) file.Item("xxxx", e.bytes.data(), int(e.bytes.size()));
  file.EndChunk("data").EndChunk("pack");
  ASSERT_TRUE(file.Close());
}

// A mesh object with its five lightmaps, as the mesh light maps will give it.
class CLitMesh : public CMeshObject {
 public:
  class CLevelLightmap : public CLightmapImage {
   public:
    std::string GetFileName() const override { return std::string(); }
  };
  void Draw(int pass) override {}
  CLightmapImage* GetLightmapImage(int level) override {
    // Null for a number outside the range is how the mesh says that it has no such lightmap. The
    // reader has to pass over an entry with that slot.
    return level >= 0 && level < kLightmapLevels ? &Levels[level] : nullptr;
  }
  CLevelLightmap Levels[kLightmapLevels];
};

class LightmapUploadTest : public test_support::TextureManagerFixture {
 protected:
  void SetUp() override {
    TextureManagerFixture::SetUp();
    // Load is given no manager, so it works on the global one. TearDown puts the earlier pointer
    // back after deleting this one.
    SavedManager = gObjectManager;
    Objects = new CObjectManager;
    // Two blocks, so a test can fill one and see that the other is left alone.
    for (const auto& at : {std::pair{1, 2}, std::pair{3, 3}}) {
      ASSERT_TRUE(Objects->Terrain->CreateBlock(at.first, at.second));
      Objects->Terrain->GetBlock(at.first, at.second)->Lightmap =
          new CTerrainLightmap(at.first, at.second);
    }
    Path = (Home() / "upload.pak").string();
  }
  void TearDown() override {
    // The images' textures go while the window's context is current.
    delete Objects;
    gObjectManager = SavedManager;
    TextureManagerFixture::TearDown();
  }
  CLightmapImage* BlockImage(int x, int z) { return Objects->Terrain->GetBlock(x, z)->Lightmap; }

  CObjectManager* Objects = nullptr;
  CObjectManager* SavedManager = nullptr;
  std::string Path;
};

TEST_F(LightmapUploadTest, AnEntryBecomesItsBlocksTextureAndTheMissingArePassedOver) {
  uint8_t dxt1 = 0;
  const std::vector<uint8_t> orange = Compressed(64, 248, 128, 64, &dxt1);
  ASSERT_EQ(dxt1, 1);
  uint8_t other = 0;
  const std::vector<uint8_t> blue = Compressed(8, 0, 0, 248, &other);
  // The two entries without a target come first, so their bytes must be stepped over before the
  // orange ones are reached. Otherwise the block would get the wrong colour.
  WritePak(Path, {{-1, 5, 5, 0, blue, 8, other},       // no block there
                  {4242, -1, -1, 1, blue, 8, other},   // no such object
                  {-1, 1, 2, 0, orange, 64, dxt1}});
  // An image that has nothing uploaded carries this shared texture name, so a different name later
  // proves that a texture was made.
  const unsigned dummy = Manager.GetGLName(0);
  ASSERT_EQ(BlockImage(1, 2)->GLTexture, dummy);
  CLightmapPak pak;
  int total = 0;
  const std::string log = test_support::Captured([&] { total = pak.Load(Path.c_str(), false, true); });
  // The total counts the entries that found no target as well.
  EXPECT_EQ(total, int(2 * blue.size() + orange.size())) << log;
  EXPECT_EQ(pak.data, nullptr) << "an upload keeps no data";
  EXPECT_EQ(pak.dataSize, 0);
  EXPECT_EQ(pak.entries.count, 3);

  CLightmapImage* image = BlockImage(1, 2);
  EXPECT_TRUE(image->Uploaded);
  ASSERT_NE(image->GLTexture, dummy);
  // No entry names block (3, 3), so its image keeps the shared texture.
  EXPECT_FALSE(BlockImage(3, 3)->Uploaded);
  EXPECT_EQ(BlockImage(3, 3)->GLTexture, dummy);
  glBindTexture(GL_TEXTURE_2D, image->GLTexture);
  GLint width = 0, height = 0, internal = 0, magnify = 0, wrap = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magnify);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
  EXPECT_EQ(width, 64);
  EXPECT_EQ(height, 64);
  EXPECT_EQ(internal, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT);
  EXPECT_EQ(magnify, GL_LINEAR) << "bilinear filtering";
  EXPECT_NE(wrap, GL_REPEAT);
  std::vector<uint8_t> texels(64 * 64 * 4);
  // GL unpacks the compressed texture to four bytes a texel. The loop then looks at the first
  // texel, the last one, and the one in row 33 and column 17.
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  // 5-6-5 colours: 248, 128, 64 are exact in them.
  for (size_t at : {size_t(0), size_t(64 * 64 * 4 - 4), size_t(33 * 64 * 4 + 17 * 4)}) {
    EXPECT_NEAR(texels[at], 248, 4);
    EXPECT_NEAR(texels[at + 1], 128, 4);
    EXPECT_NEAR(texels[at + 2], 64, 4);
    EXPECT_EQ(texels[at + 3], 255);
  }
  GLint levels = 0;
  // Level 6 of a 64 wide texture is 64 / 2^6 = 1 texel wide. A level that was never given would
  // report 0.
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 6, GL_TEXTURE_WIDTH, &levels);
  EXPECT_EQ(levels, 1) << "every mip level down to 1 x 1";
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(LightmapUploadTest, AnObjectsEntryBecomesTheTextureOfItsLightmapNumber) {
  Objects->Init();
  auto* mesh = new CLitMesh;
  Objects->GetScene()->AddChild(mesh);
  // The pak names the mesh only by its id, so the lookup must work before the load. The id is read
  // for the file after the mesh has joined the scene.
  ASSERT_EQ(Objects->FindObjectByID(mesh->id), mesh);
  uint8_t format = 0;
  const std::vector<uint8_t> green = Compressed(8, 0, 248, 0, &format);
  WritePak(Path, {{int32_t(mesh->id), -1, -1, 2, green, 8, format},
                  {int32_t(mesh->id), -1, -1, 7, green, 8, format}});  // no lightmap 7
  CLightmapPak pak;
  ASSERT_GT(pak.Load(Path.c_str(), false, true), 0);
  // Slot 2 fills that image alone, and the entry for slot 7 must not spill into any of the others.
  for (int level = 0; level < CMeshObject::kLightmapLevels; ++level)
    EXPECT_EQ(mesh->Levels[level].Uploaded, level == 2) << level;
  glBindTexture(GL_TEXTURE_2D, mesh->Levels[2].GLTexture);
  GLint width = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  EXPECT_EQ(width, 8);
}

TEST_F(LightmapUploadTest, FilteringAndFormatFollowTheSettingsAndTheEntry) {
  struct sCase {
    int filtering;
    GLint magnify;
    uint8_t format;
    GLint internal;
  };
  uint8_t dxt1 = 0;
  const std::vector<uint8_t> grey = Compressed(8, 128, 128, 128, &dxt1);
  // An 8 x 8 chain has seven blocks, 56 bytes in DXT1 and 112 in the other two formats, so
  // doubling gives the size Load expects. The contents do not matter, since only the format and
  // filter are checked.
  std::vector<uint8_t> sixteen(grey.size() * 2, 0);  // DXT3 and DXT5 take 16 bytes a block
  // Settings 1 and 2 give linear magnification, while 0 and 3 give nearest. The formats change
  // along with them, so the internal format is seen to come from the entry.
  const sCase cases[] = {{0, GL_NEAREST, 1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT},
                         {1, GL_LINEAR, 2, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT},
                         {2, GL_LINEAR, 3, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT},
                         {3, GL_NEAREST, 1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT}};
  unsigned previous = 0;
  for (const sCase& c : cases) {
    SCOPED_TRACE(c.filtering);
    // Set before the load, because the filter is checked on the texture that this load creates.
    gRenderingFeel->Texture_filtering = c.filtering;
    WritePak(Path, {{-1, 3, 3, 0, c.format == 1 ? grey : sixteen, 8, c.format}});
    CLightmapPak pak;
    ASSERT_GT(pak.Load(Path.c_str(), false, true), 0);
    CLightmapImage* image = BlockImage(3, 3);
    ASSERT_TRUE(image->Uploaded);
    EXPECT_NE(image->GLTexture, previous) << "a new texture each time";
    // In the first round there is no earlier texture to look for.
    if (previous) {
      EXPECT_FALSE(glIsTexture(previous)) << "the old one was deleted";
    }
    // The next load replaces this texture, and the name is kept to check that it is then gone.
    previous = image->GLTexture;
    glBindTexture(GL_TEXTURE_2D, image->GLTexture);
    GLint magnify = 0, internal = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magnify);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
    EXPECT_EQ(magnify, c.magnify);
    EXPECT_EQ(internal, c.internal);
  }
}

}  // namespace
