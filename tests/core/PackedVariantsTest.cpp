// The packed forms of data files: which path the archives keep a file under, and the front
// handing over the same bytes from the builder's archives in the game's start mode as from the
// data folder elsewhere.
#include "core/PackedVariants.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "core/FileSystem.h"
#include "core/FileUtilities.h"
#include "core/PakFile.h"
#include "support/PakArchiveBytes.h"
#include "support/PakBuilderRun.h"

namespace {

using namespace filetest;

// The archive is compared only for rows with a packed form; in the others it is filler.
struct VariantCase {
  const char* path;
  const char* packed;  // null: no packed form
  ePakArchive archive;
};

TEST(PackedVariantsTest, NamesTheFormEachPathIsKeptIn) {
  // The first row shows that matching ignores case and that only the file name is replaced:
  // Scene.SCE becomes scene.scb while the folders keep their spelling. The second shows that
  // forward slashes are matched and kept.
  const VariantCase cases[] = {
      {"D:\\data\\Scenes\\town.scene\\Scene.SCE", "D:\\data\\Scenes\\town.scene\\scene.scb",
       PAK_SCENES},
      {"data/scenes/town.scene/terrain.data", "data/scenes/town.scene/terrain.data", PAK_SCENES},
      {"data\\scenes\\town.scene\\freespacemap.data",
       "data\\scenes\\town.scene\\freespacemap.dataz", PAK_FREESPACEMAPS},
      {"data\\Compressed Textures\\stone.TEXTURE", "data\\Compressed Textures\\stone.TEXTURE",
       PAK_TEXTURES},
      {"data\\scenes\\town.scene\\Lightmaps\\lightmaps_texture.pak",
       "data\\scenes\\town.scene\\Lightmaps\\lightmaps_texture.pkz", PAK_LIGHTMAPS},
      // Only the names and folders of the table.
      {"data\\scenes\\town.scene\\lightmaps_texture.pak", nullptr, PAK_LIGHTMAPS},
      {"data\\globals.pak", nullptr, PAK_LIGHTMAPS},
      {"data\\scenes\\town.scene\\myscene.sce", nullptr, PAK_SCENES},
      {"data\\scenes\\town.scene\\scene.sce.bak", nullptr, PAK_SCENES},
      {"data\\scene.sce\\other.data", nullptr, PAK_SCENES},
      {"data\\textures\\stone.textures", nullptr, PAK_TEXTURES},
      {"data\\Textures\\UI\\dialog.TTF", "data\\Textures\\UI\\dialog.TTF", PAK_TEXTURES},
      {"data\\textures\\fonts\\dialog.ttf", nullptr, PAK_TEXTURES},
  };
  for (const VariantCase& c : cases) {
    const sPackedVariant* variant = FindPackedVariant(c.path);
    if (!c.packed) {
      EXPECT_EQ(variant, nullptr) << c.path;
      continue;
    }
    // A fatal check, because the lines below go through the pointer.
    ASSERT_NE(variant, nullptr) << c.path;
    EXPECT_EQ(PackedVariantPath(*variant, c.path), c.packed);
    EXPECT_EQ(variant->archive, c.archive) << c.path;
    EXPECT_EQ(variant->form, PACKED_GZIP_MEMBER) << c.path;
  }
}

// A data folder with a file of each packed kind, packed by the builder into the seven archives.
class PackedFrontTest : public ScratchTest {
 protected:
  // Game mode starts off so that the first reads come from the data folder; the test turns it on
  // once the archives are loaded.
  void SetUp() override {
    ScratchTest::SetUp();
    SavedMode = gFileSystem.IsGameMode();
    gFileSystem.SetGameMode(false);
  }
  void TearDown() override {
    // The archives are globals that outlive the test, so entries left in them would be found by
    // the next one.
    for (CPakFile* pak : Archives()) pak->ClearEntries();
    gFileSystem.SetGameMode(SavedMode);
    ScratchTest::TearDown();
  }

  // The order has to follow kPakArchiveNames, because the test loads archive i from the file named
  // by entry i.
  static std::vector<CPakFile*> Archives() {
    return {&gTemplatesPak, &gLightmapsPak, &gFreeSpaceMapsPak, &gTexturesPak,
            &gSoundsPak,    &gScenesPak,    &gGlobalsPak};
  }
  std::string Path(const std::string& relative) const { return Data() + relative; }
  // Paths are asked for with backslashes, but files written through the filesystem library need
  // slashes to land in real subfolders.
  static std::string Real(const std::string& path) {
    std::string real = path;
    for (char& c : real)
      if (c == '\\') c = '/';
    return real;
  }

  // The bytes Read hands over, or "<none>" with the result's number.
  static std::string Read(CPakFile* archive, const std::string& path, long maxSize = 1 << 24) {
    std::string bytes;
    const eDataRead read = gFileSystem.Read(archive, path.c_str(), maxSize, bytes, DATA_QUIET);
    return read == DATA_READ ? bytes : "<none " + std::to_string(int(read)) + ">";
  }

  bool SavedMode = true;
};

TEST_F(PackedFrontTest, TheBuildersArchivesHandOverTheFolderBytes) {
  // The stored path is the one the front must report in game mode; outside it the same call
  // returns the path as asked. A null archive leaves the choice to the front.
  struct File {
    const char* path;
    CPakFile* archive;  // what the loader names
    const char* stored;
  };
  const File files[] = {
      {"\\Scenes\\town.scene\\scene.sce", nullptr, "\\Scenes\\town.scene\\scene.scb"},
      {"\\Scenes\\town.scene\\terrain.data", nullptr, "\\Scenes\\town.scene\\terrain.data"},
      {"\\Scenes\\town.scene\\freespacemap.data", nullptr,
       "\\Scenes\\town.scene\\freespacemap.dataz"},
      {"\\Compressed Textures\\stone.texture", &gTexturesPak,
       "\\Compressed Textures\\stone.texture"},
      {"\\Scenes\\town.scene\\Lightmaps\\lightmaps_texture.pak", &gLightmapsPak,
       "\\Scenes\\town.scene\\Lightmaps\\lightmaps_texture.pkz"},
      {"\\Textures\\ui\\dialog.ttf", &gTexturesPak, "\\Textures\\ui\\dialog.ttf"},
  };
  // The seed also sets the size, 20001 bytes for the first file up to 20006 for the last, so two
  // files mixed up would differ in length as well as in content.
  uint32_t seed = 1;
  for (const File& file : files) {
    const std::vector<uint8_t> bytes = RandomBytes(20000 + seed, seed);
    WriteBytes(Real(Path(file.path)), bytes);
    ++seed;
  }
  // The editor writes the lightmap pak's gzipped form beside it.
  const std::string lightmaps = Path(files[4].path);
  // Index 4 is the lightmap row of the table above, so the rows cannot be reordered without
  // changing it. The gzipped file has to exist before the builder runs.
  ASSERT_EQ(GzipFile(lightmaps.c_str(), Path(files[4].stored).c_str()), 0);

  std::vector<std::string> plain;
  for (const File& file : files) {
    plain.push_back(Read(file.archive, Path(file.path)));
    // After the push the count equals the seed the file was written with, so this is its exact
    // length: 20001 for the first.
    ASSERT_EQ(plain.back().size(), 20000u + plain.size()) << file.path;
    EXPECT_EQ(gFileSystem.GetStoredPath(file.archive, Path(file.path).c_str()), Path(file.path));
    // This and the stored path pin down the state before packing, so that the same calls further
    // down show a real change.
    EXPECT_FALSE(gFileSystem.ReadsFromArchive(file.archive, Path(file.path).c_str()));
  }

  const fs::path out = Root / "paks";
  // A fatal failure inside the helper returns only from the helper; the wrapper ends this test
  // too.
  ASSERT_NO_FATAL_FAILURE(test_support::RunPakBuilder(Root / "data", out));
  const std::vector<CPakFile*> archives = Archives();
  for (int i = 0; i < PAK_ARCHIVE_COUNT; ++i)
    ASSERT_TRUE(archives[size_t(i)]->Load((out / (std::string(kPakArchiveNames[i]) + ".pak")).c_str()));
  // The folder is left behind: whatever is read now comes out of the archives.
  fs::remove_all(Root / "data" / "Scenes");
  fs::remove_all(Root / "data" / "Compressed Textures");
  fs::remove_all(Root / "data" / "Textures");
  // The mode changes only now, because the plain bytes above had to come from the folder.
  gFileSystem.SetGameMode(true);
  for (size_t i = 0; i < std::size(files); ++i) {
    const File& file = files[i];
    const std::string path = Path(file.path);
    EXPECT_EQ(Read(file.archive, path), plain[i]) << file.path;
    // For the scene this is scene.scb although scene.sce was asked for; for the terrain, texture
    // and font the two names are the same.
    EXPECT_EQ(gFileSystem.GetStoredPath(file.archive, path.c_str()), Path(file.stored));
    EXPECT_TRUE(gFileSystem.ReadsFromArchive(file.archive, path.c_str())) << file.path;
    std::string text;
    EXPECT_TRUE(gFileSystem.ReadWhole(file.archive, path.c_str(), 1 << 24, text)) << file.path;
    EXPECT_EQ(text, plain[i]) << file.path;
  }
  // Asked through another archive, a path is an ordinary entry of it.
  EXPECT_EQ(Read(&gScenesPak, Path(files[2].path)), plain[2]) << "the plain copy beside it";
  // The globals archive has no terrain entry, and naming it keeps the front from turning to the
  // scenes archive.
  EXPECT_EQ(Read(&gGlobalsPak, Path(files[1].path)), "<none 1>");
}

TEST_F(PackedFrontTest, ADamagedOrLargePackedFormIsNotHandedOver) {
  const std::string text = "scene\n  end\n";
  WriteText(Real(Path("\\scene.txt")), text);
  ASSERT_EQ(GzipFile(Path("\\scene.txt").c_str(), Path("\\scene.gz").c_str()), 0);
  std::vector<uint8_t> member = ReadBytes(Real(Path("\\scene.gz")));
  std::vector<uint8_t> damaged = member;
  // A gzip member ends with a four-byte CRC and a four-byte length, so six from the end is the
  // third CRC byte. The compressed data before it stays intact, and the checksum alone must reject
  // it.
  damaged[damaged.size() - 6] ^= 0x20;  // the trailer's CRC
  // The archive helper takes contents as strings, and the bytes may hold zeros, so the string is
  // built from a range.
  const auto entry = [](const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
  };
  // The entries are named scene.scb, the packed form of the scene.sce asked for below: one sound,
  // one damaged and one that was never compressed.
  WriteBytes(Root / "scenes.pak",
             test_support::PakArchiveBytes({{"\\good\\scene.scb", entry(member)},
                                            {"\\bad\\scene.scb", entry(damaged)},
                                            {"\\plain\\scene.scb", text}}));
  ASSERT_TRUE(gScenesPak.Load((Root / "scenes.pak").c_str()));
  gFileSystem.SetGameMode(true);

  EXPECT_EQ(Read(nullptr, Path("\\good\\scene.sce")), text);
  // The text is 12 bytes long and the limit is 11; the limit of the read above leaves ample room.
  EXPECT_EQ(Read(nullptr, Path("\\good\\scene.sce"), long(text.size()) - 1), "<none 2>")
      << "longer than asked for";
  EXPECT_EQ(Read(nullptr, Path("\\bad\\scene.sce")), "<none 2>");
  EXPECT_EQ(Read(nullptr, Path("\\plain\\scene.sce")), "<none 2>") << "not a gzip member";
  // Result 1 keeps a missing entry apart from one that is there but unusable.
  EXPECT_EQ(Read(nullptr, Path("\\none\\scene.sce")), "<none 1>");

  std::string read;
  ::testing::internal::CaptureStderr();
  // Unlike the quiet reads above, this one must report, and the message has to name the stored
  // scene.scb and not the path asked for.
  EXPECT_FALSE(gFileSystem.ReadWhole(nullptr, Path("\\bad\\scene.sce").c_str(), 1 << 20, read));
  const std::string lines = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(lines.find("Cannot expand the pakfile entry \"" + Path("\\bad\\scene.scb") + "\""),
            std::string::npos)
      << lines;

  CDataFile file;
  ASSERT_TRUE(gFileSystem.Open(file, nullptr, Path("\\good\\scene.sce").c_str()));
  // Open hands over the member still compressed, so the size is that of the gzip bytes and
  // expanding is left to the caller.
  EXPECT_TRUE(file.IsGzipMember());
  EXPECT_EQ(file.GetSize(), long(member.size()));
}

}  // namespace
