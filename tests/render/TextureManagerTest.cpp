// The texture manager on the offscreen driver: registration, loading with the dummy standing in,
// both reference counts and the unload queue, degradation, the texture-material table, the
// textures archive of the game's start mode, and the guards on names and lightmap records.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/Console.h"
#include "core/DistReport.h"
#include "core/FileSystem.h"
#include "core/GzStream.h"
#include "core/PakFile.h"
#include "platform/Platform.h"
#include "properties/EngineFeel.h"
#include "properties/GameDebugFeel.h"
#include "properties/GlobalFeel.h"
#include "properties/MainFeel.h"
#include "properties/RenderingFeel.h"
#include "render/GLContext.h"
#include "render/Image.h"
#include "render/TextureManager.h"
#include "support/FeelSandbox.h"
#include "support/GLCallRecorder.h"
#include "support/GLReadBack.h"
#include "support/SoftimagePicBytes.h"
#include "support/SolidTga.h"
#include "support/TextureManagerFixture.h"

namespace {

namespace fs = std::filesystem;

// Slot 0 holds the dummy in these tests, so a Load that answers 0, or a GL name equal to
// GetGLName(0), means the fallback was taken. A Load that succeeds answers the index it was given.
class TextureManagerTest : public test_support::TextureManagerFixture {
 protected:
  // The dummy exists in every test: a red 4 x 4 picture.
  TextureManagerTest() : TextureManagerFixture(0xFF0000) {}

  static void WriteTga(const std::string& dataPath, int width, int height, uint32_t colour) {
    test_support::WriteSolidTga(dataPath, width, height, colour);
  }

  // gtest keeps a single stderr capture at a time, so an action must not call Captured itself. A
  // failed EXPECT inside the action still fails the test, but a failed ASSERT there would leave
  // the lambda and not the test.
  static std::string Captured(const std::function<void()>& action) {
    testing::internal::CaptureStderr();
    action();
    return testing::internal::GetCapturedStderr();
  }
  // The search resumes one character after the last hit, so overlapping matches count too: "aa" is
  // found twice in "aaa".
  static int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }

};

TEST_F(TextureManagerTest, RegistrationFindsSlotsByNameAndCategory) {
  const int a = Manager.Register("Stone.tga", TEXTURE_OBJECT);
  // Registering a name again in its category answers the existing slot, whatever the case of the
  // letters. The same name in another category gets a slot of its own.
  EXPECT_EQ(Manager.Register("stone.TGA", TEXTURE_OBJECT), a);
  const int b = Manager.Register("stone.tga", TEXTURE_SFX);
  EXPECT_NE(b, a);
  EXPECT_EQ(Manager.Find("STONE.tga", TEXTURE_SFX), b);
  EXPECT_EQ(Manager.Find("stone.tga", TEXTURE_UI), -1);
  // Two slots carry this name now; the search over all categories answers the one registered
  // first.
  EXPECT_EQ(Manager.FindAnyCategory("stone.tga"), a);
  // Same checksum, other name: the name still decides.
  EXPECT_EQ(Manager.Find("Stoen.tga", TEXTURE_OBJECT), -1);

  // Registration reads properties out of the file name: the number after the double underscore,
  // and the shader after "_shdr_" with the extension cut off. A terrain texture also clamps,
  // unless its name contains "water" in any case, as the next registrations show.
  const int terrain = Manager.Register("grass__4_shdr_rock.tga", TEXTURE_TERRAIN);
  const CTextureSlot& grass = Manager.Slots[size_t(terrain)];
  EXPECT_EQ(grass.Number, 4);
  EXPECT_EQ(grass.TextureShader, "rock");
  EXPECT_EQ(grass.Clamp, 1);
  EXPECT_EQ(Manager.Slots[size_t(Manager.Register("lake_WATER.tga", TEXTURE_TERRAIN))].Clamp, 0);
  EXPECT_EQ(Manager.Slots[size_t(Manager.Register("sand_alpha.tga", TEXTURE_TERRAIN))].Alpha, 1);
  EXPECT_EQ(Manager.Slots[size_t(Manager.Register("frame.tga", TEXTURE_UI_CLAMPED))].Clamp, 1);
  EXPECT_EQ(Manager.Slots[size_t(Manager.Register("frame.tga", TEXTURE_UI))].Clamp, 0);
}

// Names are found through an index that must keep the search's answers: the first slot in
// order, slashes told apart, every name after the index has grown many times, a renamed slot
// under its new name only, and slots changed behind the manager's back.
TEST_F(TextureManagerTest, LookupsKeepTheFirstSlotInOrderThroughGrowthRenamesAndResets) {
  const int forward = Manager.Register("walls/brick.tga", TEXTURE_OBJECT);
  const int back = Manager.Register("walls\\brick.tga", TEXTURE_OBJECT);
  EXPECT_NE(forward, back);
  EXPECT_EQ(Manager.Find("WALLS/Brick.tga", TEXTURE_OBJECT), forward);
  EXPECT_EQ(Manager.Find("walls\\BRICK.tga", TEXTURE_OBJECT), back);

  std::vector<int> slots;
  // Odd numbers go to TEXTURE_SFX and even ones to TEXTURE_OBJECT, so prop_7 is an SFX texture and
  // prop_8 an object.
  for (int i = 0; i < 300; i++)
    slots.push_back(Manager.Register(("prop_" + std::to_string(i) + ".tga").c_str(),
                                     i % 2 ? TEXTURE_SFX : TEXTURE_OBJECT));
  for (int i = 0; i < 300; i++) {
    const std::string name = "PROP_" + std::to_string(i) + ".TGA";
    EXPECT_EQ(Manager.Find(name.c_str(), i % 2 ? TEXTURE_SFX : TEXTURE_OBJECT), slots[size_t(i)]);
    // The name exists, but under the other category. An index keyed by name alone would wrongly
    // answer here.
    EXPECT_EQ(Manager.Find(name.c_str(), i % 2 ? TEXTURE_OBJECT : TEXTURE_SFX), -1);
  }
  // The same name in a later slot of another category: any category finds the earlier slot.
  const int later = Manager.Register("prop_7.tga", TEXTURE_OBJECT);
  // prop_7 was registered as SFX in the loop, so this object registration had to add a slot behind
  // it.
  EXPECT_GT(later, slots[7]);
  EXPECT_EQ(Manager.FindAnyCategory("prop_7.tga"), slots[7]);

  testing::internal::CaptureStderr();
  // The rename happens in place: the slot keeps its index and its SFX category, and its old name
  // must no longer lead to it. The capture around it merely keeps its output out of the test log.
  Manager.ReplaceTexture("renamed.tga", slots[7]);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(Manager.Find("renamed.tga", TEXTURE_SFX), slots[7]);
  // With slots[7] renamed, the later object slot is the first one that still carries prop_7.tga.
  // An index entry left over from before the rename would still give slots[7].
  EXPECT_EQ(Manager.FindAnyCategory("prop_7.tga"), later);

  // The slots are unloaded and then cleared directly, without telling the manager. Lookups must
  // notice that their remembered positions are gone: the old name gives -1, and the next
  // registration starts again at index 0.
  for (CTextureSlot& slot : Manager.Slots) slot.Unload();
  Manager.Slots.clear();
  EXPECT_EQ(Manager.FindAnyCategory("prop_3.tga"), -1);
  EXPECT_EQ(Manager.Register("prop_3.tga", TEXTURE_OBJECT), 0);
  EXPECT_EQ(Manager.Find("prop_3.tga", TEXTURE_OBJECT), 0);
}

TEST_F(TextureManagerTest, NamesLeavingTheirFolderLoadAsMissing) {
  // A file outside the textures folder that the refused names would reach.
  WriteTga(Manager.GetCategoryFolder(TEXTURE_OBJECT) + "..\\x.tga", 4, 4, 0x00FF00);
  WriteTga(Manager.GetCategoryFolder(TEXTURE_OBJECT) + "inside.tga", 4, 4, 0x00FF00);
  // Loading the dummy up front keeps any read of its file out of the ImageReads comparison in the
  // loop.
  ASSERT_EQ(Manager.Load(0, 0), 0);
  // The four forms are a step to the parent, a path from the root, a drive letter, and a path that
  // goes down one folder and up two, which ends one level above the start.
  for (const char* name : {"..\\x.tga", "\\etc\\x.tga", "c:\\x.tga", "sub\\..\\..\\x.tga"}) {
    SCOPED_TRACE(name);
    int slot = -1;
    // A refused name still gets a slot, so callers hold a valid index; the refusal is logged at
    // registration, and the later Load answers the dummy.
    const std::string log = Captured([&] { slot = Manager.Register(name, TEXTURE_OBJECT); });
    EXPECT_NE(log.find("leaves its folder"), std::string::npos) << log;
    const int reads = CTextureManager::ImageReads;
    Captured([&] { EXPECT_EQ(Manager.Load(slot, 0), 0); });
    EXPECT_EQ(CTextureManager::ImageReads, reads) << "nothing is opened";
  }
  // The absolute-path category names paths of its own.
  const std::string inside = Manager.GetCategoryFolder(TEXTURE_OBJECT) + "..\\Textures\\inside.tga";
  const int own = Manager.Register(inside.c_str(), TEXTURE_ABSPATH);
  EXPECT_EQ(Manager.Load(own, 0), own);
}

TEST_F(TextureManagerTest, DisabledTexturesAnswerTheDummy) {
  gEngineFeel->Disable_textures = 1;
  Captured([&] { Manager.Init(); });
  EXPECT_EQ(Manager.Slots.size(), size_t(1 + TEXTURE_SYSTEM_SLOT_COUNT))
      << "Init registers its slots whatever the setting";
  // With textures disabled, Register adds nothing and answers the dummy's index, and both lookups
  // give 0 where a search could have given another index or -1.
  EXPECT_EQ(Manager.Register("anything.tga", TEXTURE_OBJECT), 0);
  EXPECT_EQ(Manager.Find("kropka.tga", TEXTURE_SYSTEM), 0);
  EXPECT_EQ(Manager.FindAnyCategory("kropka.tga"), 0);
}

TEST_F(TextureManagerTest, MissingTextureFallsBackToTheDummyOnce) {
  const int slot = Manager.Register("missing.tga", TEXTURE_OBJECT);
  std::string log = Captured([&] { EXPECT_EQ(Manager.Load(slot, 0), 0); });
  EXPECT_EQ(Count(log, "DANGER: Cannot load texture missing.tga from '"), 1) << log;
  EXPECT_NE(log.find("DUMMY will be used instead."), std::string::npos);
  // The failed Load has already tried the file. Taking the count here lets the test show that the
  // forced load inside Bind remembers the failure and does not go back to the disk.
  const int reads = CTextureManager::ImageReads;
  unsigned name = 0;
  log = Captured([&] { name = Manager.Slots[size_t(slot)].Bind(true); });
  EXPECT_NE(log.find("DANGER: Bind on not loaded texture (missing.tga)? Forcing load!"),
            std::string::npos) << log;
  EXPECT_NE(log.find("DANGER: Dummy will be used instead!"), std::string::npos) << log;
  EXPECT_EQ(log.find("Cannot load texture"), std::string::npos) << "reported once";
  EXPECT_EQ(CTextureManager::ImageReads, reads) << "the failed file is not opened again";
  // Bind hands out the dummy's GL name for the failed slot. The check against zero is needed as
  // well, since two missing names would also be equal.
  EXPECT_EQ(name, Manager.GetGLName(0));
  EXPECT_NE(name, 0u);
  // The size is one past the last valid index. An index out of range gives -1, which callers can
  // tell from the 0 of a missing file.
  EXPECT_EQ(Manager.Load(int(Manager.Slots.size()), 0), -1);
}

TEST_F(TextureManagerTest, ReferenceCountsAndTheUnloadQueue) {
  WriteTga(Manager.GetCategoryFolder(TEXTURE_OBJECT) + "wall.tga", 8, 8, 0x0000FF);
  const int slot = Manager.Register("wall.tga", TEXTURE_OBJECT);
  CTextureSlot& wall = Manager.Slots[size_t(slot)];
  // Nothing has loaded the slot yet, so this Bind forces the load itself.
  Captured([&] { wall.Bind(true); });
  EXPECT_EQ(wall.State, TEXTURE_UPLOADED);
  wall.Bind(true);
  // Two binds stand against two releases. The first release leaves one reference and the slot
  // stays uploaded; the second brings the count to zero, and the slot moves to the unload queue
  // with its GL texture kept.
  wall.Release();
  EXPECT_EQ(wall.State, TEXTURE_UPLOADED);
  wall.Release();
  EXPECT_EQ(wall.State, TEXTURE_RELEASED);
  EXPECT_EQ(Manager.UnloadQueue, std::vector<int>{slot});
  const int reads = CTextureManager::ImageReads;
  // Binding a queued slot must take it out of the queue as well. An entry left behind could let
  // the queue unload a texture that is in use again.
  const unsigned name = wall.Bind(true);
  EXPECT_EQ(wall.State, TEXTURE_UPLOADED);
  EXPECT_TRUE(Manager.UnloadQueue.empty());
  EXPECT_EQ(CTextureManager::ImageReads, reads) << "a released texture binds without reloading";
  // 8 x 8 pixels at 3 bytes make 192 bytes; the dummy, not bound here, adds nothing.
  EXPECT_EQ(Manager.GetBytesInUse(), 8 * 8 * 3);

  // A buffer of 0 MB leaves no room for released textures, so the next release unloads the slot at
  // once: it falls back to registered, the queue stays empty and the GL name is deleted.
  gEngineFeel->Textures_memory_buffer_in_MB = 0;
  wall.Release();
  EXPECT_EQ(wall.State, TEXTURE_REGISTERED);
  EXPECT_TRUE(Manager.UnloadQueue.empty());
  EXPECT_EQ(Manager.GetBytesInUse(), 0);
  EXPECT_FALSE(glIsTexture(name));
}

// The network lightmap agent's start mode loads images but makes no GL call.
TEST_F(TextureManagerTest, AgentModeLoadsWithoutTheGL) {
  WriteTga(Manager.GetCategoryFolder(TEXTURE_OBJECT) + "agent.tga", 4, 4, 0x00FF00);
  const int slot = Manager.Register("agent.tga", TEXTURE_OBJECT);
  // The start mode is shared by the whole program, so it is put back before the checks for the
  // tests that follow.
  const int savedMode = CConsole::GetStartMode();
  CConsole::SetStartMode(1);
  // Starting at 1 makes the later check for 0 prove that Bind answered it.
  unsigned name = 1;
  std::vector<test_support::GLCall> calls;
  {
    // The recorder lives just for this block, which covers the whole life of the slot: bind,
    // release and unload. Its calls are copied out before it goes.
    test_support::GLCallRecorder recorder;
    name = Manager.Slots[size_t(slot)].Bind(false);
    Manager.Slots[size_t(slot)].Release();
    Manager.Slots[size_t(slot)].Unload();
    calls = recorder.calls;
  }
  CConsole::SetStartMode(savedMode);
  EXPECT_EQ(name, 0u);
  // gtest evaluates the streamed message only on failure, so front() is not called on an empty
  // list.
  EXPECT_TRUE(calls.empty()) << calls.front().name;
  // The slot keeps its width after Unload, so the width can still tell that the file was read.
  EXPECT_EQ(Manager.Slots[size_t(slot)].Width, 4) << "the image was loaded";
}

TEST_F(TextureManagerTest, LoadReferencesKeepThePixels) {
  WriteTga(Manager.GetCategoryFolder(TEXTURE_OBJECT) + "pic.tga", 4, 4, 0x00FF00);
  const int slot = Manager.Register("pic.tga", TEXTURE_OBJECT);
  // Each successful Load adds an image reference, even when the pixels are already in memory. Two
  // loads therefore need two FreeImage calls: the first leaves the image in memory, the second
  // drops the pixels and sets Image to null.
  ASSERT_EQ(Manager.Load(slot, 0), slot);
  ASSERT_EQ(Manager.Load(slot, 0), slot);
  CTextureSlot& pic = Manager.Slots[size_t(slot)];
  pic.FreeImage();
  EXPECT_EQ(pic.State, TEXTURE_IN_MEMORY);
  pic.FreeImage();
  EXPECT_EQ(pic.State, TEXTURE_REGISTERED);
  EXPECT_EQ(pic.Image, nullptr);
}

// A reload reads every loaded texture again and leaves each slot as it found it: uploaded slots
// uploaded with their counts, released slots waiting in the queue.
TEST_F(TextureManagerTest, ReloadKeepsStatesAndCounts) {
  WriteTga(Manager.GetCategoryFolder(TEXTURE_OBJECT) + "kept.tga", 4, 4, 0x00FF00);
  WriteTga(Manager.GetCategoryFolder(TEXTURE_OBJECT) + "queued.tga", 4, 4, 0x0000FF);
  const int keptIndex = Manager.Register("kept.tga", TEXTURE_OBJECT);
  const int queuedIndex = Manager.Register("queued.tga", TEXTURE_OBJECT);
  // Both registrations are done before this pointer is taken, and nothing below adds a slot while
  // it is in use.
  CTextureSlot* kept = &Manager.Slots[size_t(keptIndex)];
  kept->Bind(true);
  kept->Bind(true);
  Manager.Slots[size_t(queuedIndex)].Bind(true);
  Manager.Slots[size_t(queuedIndex)].Release();
  // The picture changes on disk: the reload must show it.
  WriteTga(Manager.GetCategoryFolder(TEXTURE_OBJECT) + "kept.tga", 8, 8, 0xFFFFFF);
  const int reads = CTextureManager::ImageReads;
  Captured([&] { Manager.ReloadAllTextures(); });
  // Two slots hold a texture, one uploaded and one queued, and each is read once. The two binds of
  // the kept slot do not cause a second read.
  EXPECT_EQ(CTextureManager::ImageReads, reads + 2);
  EXPECT_EQ(kept->State, TEXTURE_UPLOADED);
  EXPECT_EQ(kept->BindReferences, 2);
  EXPECT_EQ(kept->Width, 8);
  EXPECT_TRUE(glIsTexture(kept->GLName));
  EXPECT_EQ(Manager.Slots[size_t(queuedIndex)].State, TEXTURE_RELEASED);
  EXPECT_EQ(Manager.UnloadQueue, std::vector<int>{queuedIndex});
  // The kept picture grew from 4 x 4 to 8 x 8, so it counts 192 bytes now. The queued one still
  // holds its texture and adds 48, which makes 240.
  EXPECT_EQ(Manager.GetBytesInUse(), 8 * 8 * 3 + 4 * 4 * 3);
}

// Precompression writes the cache only when it is older than the source.
TEST_F(TextureManagerTest, PrecompressionWritesAnOutdatedCacheOnly) {
  const std::string source = Manager.GetCategoryFolder(TEXTURE_SFX) + "spark.tga";
  WriteTga(source, 8, 8, 0xFF8000);
  const fs::path cache = Sys_ResolvePath(GetCompressedTexturePath(source.c_str()));
  Captured([&] { Manager.PrecompressTexture("spark.tga", TEXTURE_SFX); });
  ASSERT_TRUE(fs::exists(cache)) << cache;
  // The file times are set by hand, since two writes in quick succession could carry the same
  // time. One hour ahead of the source makes the cache clearly up to date.
  fs::last_write_time(cache, fs::last_write_time(Sys_ResolvePath(source)) + std::chrono::hours(1));
  const auto written = fs::last_write_time(cache);
  Captured([&] { Manager.PrecompressTexture("spark.tga", TEXTURE_SFX); });
  EXPECT_EQ(fs::last_write_time(cache), written) << "an up-to-date cache is kept";
  fs::last_write_time(cache, fs::last_write_time(Sys_ResolvePath(source)) - std::chrono::hours(1));
  Captured([&] { Manager.PrecompressTexture("spark.tga", TEXTURE_SFX); });
  // The cache was set back to exactly one hour before the source, so a later time shows that it
  // was written again.
  EXPECT_GT(fs::last_write_time(cache), fs::last_write_time(Sys_ResolvePath(source)) -
                                            std::chrono::hours(1));
  // The loader takes the cache when compression is on.
  gRenderingFeel->Use_texture_compression_extension_if_available = 1;
  const int slot = Manager.Register("spark.tga", TEXTURE_SFX);
  ASSERT_EQ(Manager.Load(slot, 0), slot);
  // The plain TGA and the cache are both present, and a kind other than IMAGE_PLAIN shows that the
  // compressed picture was taken.
  EXPECT_NE(Manager.Slots[size_t(slot)].Image->DxtKind, IMAGE_PLAIN);
}

TEST_F(TextureManagerTest, DegradationCapsTheSidesAndReportsIt) {
  gRenderingFeel->Texture_degradation = 3;
  gGameDebugFeel->Report_texture_degradation = 1;
  CImage image;
  image.CreateBlank(1024, 512, 24);
  const std::string log =
      Captured([&] { CTextureManager::DegradeTexture(image, TEXTURE_OBJECT, "big.tga"); });
  // The message names the cap for both sides, not the resulting size. The picture keeps its
  // proportions: 1024 x 512 is divided by 4 and ends as 256 x 128.
  EXPECT_NE(log.find("Texture big.tga (0) degraded 1024:512 -> 256:256"), std::string::npos)
      << log;
  EXPECT_EQ(image.Width, 256);
  EXPECT_EQ(image.Height, 128);
  // Categories from 11 on keep their size.
  CImage lightmap;
  lightmap.CreateBlank(1024, 512, 24);
  CTextureManager::DegradeTexture(lightmap, TEXTURE_UI_NON_SCALABLE, "ui.tga");
  EXPECT_EQ(lightmap.Width, 1024);
}

TEST_F(TextureManagerTest, CompressedPathEndsInTextureWhateverItsLength) {
  // A name without an extension gets the new one appended, and a path outside the textures
  // directory just has its extension exchanged.
  EXPECT_EQ(GetCompressedTexturePath("abc"), "abc.texture");
  EXPECT_EQ(GetCompressedTexturePath("elsewhere\\pic.tga"), "elsewhere\\pic.texture");
  // A path below the textures directory moves to the compressed directory and keeps its subfolder,
  // so "\sfx\a.tga" ends as "\sfx\a.texture" there.
  const std::string source = std::string(gMainFeel->GetTexturesDirectory()) + "\\sfx\\a.tga";
  const std::string compressed = gMainFeel->GetCompressedTexturesDirectory();
  EXPECT_EQ(GetCompressedTexturePath(source.c_str()), compressed + "\\sfx\\a.texture");
}

TEST_F(TextureManagerTest, MaterialTableNamesTheSlotsMaterials) {
  // The text mixes both line endings, several blanks after a number and a blank inside the quotes,
  // all of which must be accepted. The third record has no closing quote and ends the reading, so
  // late.tga never reaches the table.
  WriteFile(Sys_ResolvePath(std::string(gMainFeel->GetGlobalsDirectory()) +
                            "\\MaterialOnTextures.txt"),
            "3 \"Stone.tga\"\r\n12   \"with blank.tga\"\n7 \"unclosed\n5 \"late.tga\"\n");
  Manager.LoadMaterialOnTextures();
  ASSERT_EQ(Manager.Materials.size(), 2u) << "reading stops at the broken record";
  // Registration gives the slot its material from the table by name, without regard to case or
  // category. A name that is not in the table leaves -1.
  EXPECT_EQ(Manager.Slots[size_t(Manager.Register("stone.tga", TEXTURE_OBJECT))].Material, 3);
  EXPECT_EQ(Manager.Slots[size_t(Manager.Register("with blank.tga", TEXTURE_UI))].Material, 12);
  EXPECT_EQ(Manager.Slots[size_t(Manager.Register("late.tga", TEXTURE_UI))].Material, -1);
}

TEST_F(TextureManagerTest, SavingRefusesToOverwriteAnotherUsersTable) {
  const std::string path = Sys_ResolvePath(std::string(gMainFeel->GetGlobalsDirectory()) +
                                           "\\MaterialOnTextures.txt");
  WriteFile(path, "3 \"stone.tga\"\n");
  Manager.LoadMaterialOnTextures();
  EXPECT_FALSE(Manager.SaveMaterialOnTextures()) << "nothing allows saving by default";
  Manager.SaveAllowed = true;
  // The material is set on the slot alone, and the save adds it to the table. The record of
  // stone.tga has no slot in this test and must still survive the save.
  Manager.Slots[size_t(Manager.Register("new.tga", TEXTURE_OBJECT))].Material = 4;
  ASSERT_TRUE(Manager.SaveMaterialOnTextures());
  EXPECT_EQ(ReadFile(path), "3 \"stone.tga\"\n4 \"new.tga\"\n");
  // Someone else writes the table: a save shows the conflict and keeps their file.
  Manager.MaterialFileTime -= 1;
  Manager.Slots[size_t(Manager.Find("new.tga", TEXTURE_OBJECT))].Material = 9;
  std::string log = Captured([&] { EXPECT_FALSE(Manager.SaveMaterialOnTextures()); });
  EXPECT_NE(log.find("No wlasnie!!!!"), std::string::npos) << log;
  EXPECT_EQ(ReadFile(path), "3 \"stone.tga\"\n4 \"new.tga\"\n");
}

TEST_F(TextureManagerTest, GameModeReadsTexturesFromTheArchiveOnly) {
  WriteTga(Manager.GetCategoryFolder(TEXTURE_OBJECT) + "paked.tga", 4, 4, 0x00FF00);
  CImage image;
  ASSERT_TRUE(image.LoadTGA((Manager.GetCategoryFolder(TEXTURE_OBJECT) + "paked.tga").c_str()));
  // The archive entry goes by the path of the compressed cache, because that is the name under
  // which the loader looks for the picture in game mode.
  const std::string cache =
      GetCompressedTexturePath((Manager.GetCategoryFolder(TEXTURE_OBJECT) + "paked.tga").c_str());
  ASSERT_TRUE(image.WriteRaw("plain.texture"));
  const std::string archive = (Program() / "textures.pak").string();
  {
    gDistReport = true;
    CPakFile builder;
    ASSERT_TRUE(builder.CreateEmpty(archive.c_str()));
    ASSERT_TRUE(builder.AddFileToSession("plain.texture", true, cache.c_str()));
    ASSERT_TRUE(builder.WriteDirectory());
    gDistReport = false;
  }
  // With the source picture gone from the disk, a successful load can only come from the archive.
  fs::remove(Sys_ResolvePath(Manager.GetCategoryFolder(TEXTURE_OBJECT) + "paked.tga"));
  ASSERT_TRUE(gTexturesPak.Load(archive.c_str()));
  gFileSystem.SetGameMode(true);
  // The entries of the home folder are counted before the load, so that unpacking to a temporary
  // file there would show as a difference.
  const size_t filesBefore = std::distance(fs::directory_iterator(Home()), {});
  const int slot = Manager.Register("paked.tga", TEXTURE_OBJECT);
  ASSERT_EQ(Manager.Load(slot, 0), slot);
  Manager.Slots[size_t(slot)].Bind(true);
  EXPECT_EQ(Manager.Slots[size_t(slot)].Width, 4);
  EXPECT_EQ(size_t(std::distance(fs::directory_iterator(Home()), {})), filesBefore)
      << "no temporary file";
}

TEST_F(TextureManagerTest, QuadWithAMissingTextureShowsTheDummy) {
  const int slot = Manager.Register("nowhere.tga", TEXTURE_OBJECT);
  // Binding the missing texture leaves the dummy bound in GL, and the quad below relies on that,
  // as it binds nothing itself.
  Captured([&] { Manager.Slots[size_t(slot)].Bind(true); });
  glViewport(0, 0, 64, 64);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_TEXTURE_2D);
  // White leaves the texture's colours unchanged when GL multiplies the two. The identity matrices
  // make the quad fill the 64 x 64 viewport, so the pixel in the middle must be red; black would
  // be the cleared background.
  glColor4f(1, 1, 1, 1);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0), glVertex2f(-1, -1);
  glTexCoord2f(1, 0), glVertex2f(1, -1);
  glTexCoord2f(1, 1), glVertex2f(1, 1);
  glTexCoord2f(0, 1), glVertex2f(-1, 1);
  glEnd();
  glDisable(GL_TEXTURE_2D);
  EXPECT_TRUE(test_support::PixelNear(test_support::ReadPixel(32, 32), {255, 0, 0}));
}

TEST_F(TextureManagerTest, StatisticsPrintTheirLinesInOrder) {
  WriteTga(Manager.GetCategoryFolder(TEXTURE_TERRAIN) + "mud.tga", 4, 4, 0x00FF00);
  // Slot 0 is the dummy and this becomes slot 1, hence the list length of 2 and the "0001" in the
  // details. Its 4 x 4 x 3 = 48 bytes round to 0.000MB.
  Manager.Slots[size_t(Manager.Register("mud.tga", TEXTURE_TERRAIN))].Bind(false);
  const std::string log = Captured([&] { Manager.ReportStatistics(1); });
  const char* const lines[] = {"Texture Manager Statistics", "TM textures in memory: 0.000MB",
                               "TM textures loaded: 1 (0.000MB)", "TM Object: 0 (0.000MB)",
                               "TM Characters: 0", "TM Terrain: 1", "TM UI: 0", "TM Other: 0",
                               "Lightmaps size: 0.00MB", "Fonts: 0", "Total textures:",
                               "TM Textures list length: 2",
                               "TM Released textures list length: 0", "TM Details",
                               "0001 terrain mud.tga 4x4x24 none 48 []"};
  size_t at = 0;
  for (const char* line : lines) {
    // Each search starts where the previous line was found, so a line printed too early is missed
    // and the test fails on the order as well as on the text.
    const size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << "\n" << log;
    at = found;
  }
}

TEST_F(TextureManagerTest, LightmapRecordsOutsideTheirDataGiveTheDummy) {
  Captured([&] { Manager.Slots[0].Bind(true); });
  // One page of 4 x 4 pixels at 4 bytes fills these 64 bytes exactly, so any offset above 0 with a
  // full page runs past the end.
  std::vector<uint8_t> data(4 * 4 * 4, 0x80);
  sLightmapPageList pages;
  pages.Data = data.data();
  pages.DataSize = data.size();
  struct sCase {
    const char* name;
    uint32_t offset, size;
    int width;
    // The wrapping case is the subtle one: 0xFFFFFFF0 + 64 in 32 bits gives 48, which would seem
    // to lie within the 64 bytes. The bounds check must hold without trusting such a sum.
    bool good;
  } cases[] = {
      {"fits", 0, 64, 4, true},
      {"offset past the data", 60, 64, 4, false},
      {"size too small for the sides", 0, 32, 4, false},
      {"wrapping offset", 0xFFFFFFF0u, 64, 4, false},
  };
  for (const sCase& c : cases) {
    SCOPED_TRACE(c.name);
    pages.Pages = {sLightmapPage{1, 2, 0, 0, c.width, 4, c.offset, c.size, 0}};
    sLightmapReference reference;
    reference.OwnerId = 1;
    reference.SecondKey = 2;
    const unsigned result = Manager.BindLightmapTexture(reference, pages, false, false);
    if (c.good) {
      EXPECT_NE(result, Manager.GetGLName(0));
      EXPECT_TRUE(glIsTexture(result));
      // A texture made for a good record belongs to the caller, who deletes it. The dummy's name
      // is shared, which is why the deletion goes through a call that spares it.
      Manager.DeleteIfNotDummy(result);
    } else {
      EXPECT_EQ(result, Manager.GetGLName(0));
    }
  }
}

// A PIC source is converted by the engine's own reader into a TGA in the category's folder.
TEST_F(TextureManagerTest, ImportConvertsASoftimagePicture) {
  const std::vector<uint8_t> data = {0, 1, 2, 3, 129, 4, 5, 6, 9, 8, 7,
                                     128, 0, 3, 10, 11, 12, 1, 2, 3};
  WriteFile(Sys_ResolvePath(std::string(gMainFeel->GetImportDirectory()) + "\\boat.pic"),
            [&] {
              const auto bytes = test_support::PicFile(3, 2, {{{1, 8, 2, 0xE0}}, {{0, 8, 0, 0x10}}},
                                                       data);
              return std::string(bytes.begin(), bytes.end());
            }());
  // The folder in the path does not matter here: the picture lies in the import directory and is
  // found there by its file name, and the slot takes that name with the extension tga.
  const int slot = Manager.ImportTexture("x:\\models\\boat.pic", TEXTURE_OBJECT);
  ASSERT_GT(slot, 0);
  EXPECT_EQ(Manager.Slots[size_t(slot)].FileName, "boat.tga");
  EXPECT_EQ(Manager.Slots[size_t(slot)].ImportGeneration, CTextureManager::RegistrationGeneration);
  const std::string tga =
      ReadFile(Sys_ResolvePath(Manager.GetCategoryFolder(TEXTURE_OBJECT) + "boat.tga"));
  // An 18-byte TGA header is followed by 3 x 2 pixels of 4 bytes, 42 bytes in all.
  ASSERT_EQ(tga.size(), 18u + 3 * 2 * 4);
  EXPECT_EQ(tga[2], 2);
  EXPECT_EQ(tga[16], 32);
  EXPECT_EQ(tga[17], 8) << "the picture has alpha";
  // Bottom row first, B G R A: the PIC's last row.
  EXPECT_EQ(std::vector<uint8_t>(tga.begin() + 18, tga.begin() + 22),
            (std::vector<uint8_t>{12, 11, 10, 1}));
  // A second import of the same generation answers the same slot without converting again.
  EXPECT_EQ(Manager.ImportTexture("boat.pic", TEXTURE_OBJECT), slot);
}

TEST_F(TextureManagerTest, ImportWithoutADialogEnds) {
  // No dialog: every box answers Yes, the file is nowhere, and the import ends on the old name.
  const int slot = Manager.ImportTexture("d:\\art\\rock.pic", 0);
  ASSERT_GE(slot, 0);
  EXPECT_EQ(Manager.Slots[size_t(slot)].FileName, "rock.tga");
  // The dummy's own path leads back to slot 0.
  EXPECT_EQ(Manager.ImportTexture("system\\dummy.tga", 0), 0);
}

}  // namespace

namespace {

TEST_F(TextureManagerTest, EffectTexturesAreLoadedAndBoundOnceAndGoWithTheManager) {
  WriteTga(Manager.GetCategoryFolder(TEXTURE_SFX) + "spark.tga", 2, 2, 0x00FF00);
  // The manager is made on the heap so the test can destroy it midway. KeepEffectTexture takes no
  // manager and works through the global pointer, which therefore has to point at this one first.
  auto* own = new CTextureManager;
  gTextureManager = own;
  const int slot = KeepEffectTexture("spark.tga", TEXTURE_SFX);
  ASSERT_GT(slot, -1);
  // Keeping the same texture again, in other letter case, must neither add to the list nor bind a
  // second time.
  EXPECT_EQ(KeepEffectTexture("SPARK.tga", TEXTURE_SFX), slot);
  EXPECT_EQ(gEffectTextureList, std::vector<int>{slot});
  EXPECT_EQ(own->Slots[size_t(slot)].BindReferences, 1) << "bound once";
  EXPECT_NE(own->Slots[size_t(slot)].GetGLName(), 0u);
  // The list holds indices into this manager's slots, so its destruction has to empty the list;
  // otherwise they would be used on the next manager. The global goes back to the fixture's
  // manager right after.
  delete own;
  gTextureManager = &Manager;
  EXPECT_TRUE(gEffectTextureList.empty());
  EXPECT_EQ(KeepEffectTexture(nullptr, TEXTURE_SFX), -1);
}

}  // namespace
