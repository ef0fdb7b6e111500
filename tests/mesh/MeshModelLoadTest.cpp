// The loading dispatch of mesh models: which cache or source a path reads, which cache it
// writes, and what it says. The text readers are recorded through a model that stands in for
// them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/ChunkFile.h"
#include "core/FileSystem.h"
#include "core/PakFile.h"
#include "core/TextReader.h"
#include "mesh/MeshException.h"
#include "mesh/MeshModel.h"
#include "mesh/MeshModelFixtures.h"
#include "properties/MainFeel.h"
#include "support/PakArchiveBytes.h"
#include "support/TestFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace mesh_fixtures;

// Records what the dispatch asks of the readers; the text readers fill the model as a real
// source would.
class CRecordingModel : public CMeshModel {
 public:
  // The kind comes from textKind, so a test picks the model's kind before loading. Returning true
  // reports a successful read, which lets the dispatch go on to decide about the cache.
  bool ReadText(CTextReader&) override {
    calls.push_back("text");
    BuildTextModel(*this, textKind);
    return true;
  }
  bool ReadXsiText(CTextReader&) override {
    calls.push_back("xsi");
    BuildSkinnedModel(*this);
    edges.clear();  // the scene reader builds none: the dispatch does before writing the cache
    BuildSkinTables();
    return true;
  }
  // Sub-object loads fill nothing. They record only the base and extension, which is enough to
  // check where the dispatch splits a path. The two leading arguments are left out of the record.
  void LoadXsiSubObject(const char*, const char*, const char* base,
                        const char* extension) override {
    calls.push_back(std::string("xsi object ") + base + " " + extension);
  }
  void LoadXsSubObject(const char*, const char*, const char* base,
                       const char* extension) override {
    calls.push_back(std::string("xs object ") + base + " " + extension);
  }
  // The value 7 is a marker: a test that gets it back from LoadCached knows the load ended by
  // returning this call's result.
  int Animate(CVertexData*, sAnimPose*, const Vector*) override {
    ++poseUpdates;
    return 7;
  }
  // Entries stay in call order and add up over the model's life, so tests use a fresh model for
  // each load. An empty list means no source was read.
  std::vector<std::string> calls;
  uint32_t textKind = MESH_HIERARCHICAL;
  int poseUpdates = 0;
};

// Each test runs against its own folder tree, with the global file system and gMainFeel pointed at
// it. These globals outlive a test, so SetUp saves what it replaces and TearDown puts it back.
// Tests start outside game mode; the one that needs game mode turns it on itself.
class ModelLoadTest : public testing::Test {
 protected:
  // The old mode, root and gMainFeel are saved before anything is replaced. The folders are made
  // first because Write opens files without creating their parents.
  void SetUp() override {
    Root = test_support::UniqueTestFolder("dunvarrow-modelload");
    fs::create_directories(Root / "data/templates");
    fs::create_directories(Root / "data/globals");
    SavedMode = gFileSystem.IsGameMode();
    SavedRoot = gFileSystem.GetDataRoot();
    gFileSystem.SetGameMode(false);
    gFileSystem.SetDataRoot(Data().c_str());
    SavedFeel = gMainFeel;
    std::snprintf(Feel.Main_data_directory, sizeof Feel.Main_data_directory, "%s", Data().c_str());
    std::snprintf(Feel.Globals_directory, sizeof Feel.Globals_directory, "globals");
    // The global now points into this fixture object, so TearDown has to restore it before the
    // fixture is destroyed.
    gMainFeel = &Feel;
  }
  // Clearing the archive entries keeps a pak loaded by one test from answering the next one. The
  // error_code overload lets a failed folder removal pass without throwing.
  void TearDown() override {
    gMainFeel = SavedFeel;
    gTemplatesPak.ClearEntries();
    gFileSystem.SetGameMode(SavedMode);
    gFileSystem.SetDataRoot(SavedRoot.c_str());
    std::error_code ignored;
    fs::remove_all(Root, ignored);
  }

  std::string Data() const { return (Root / "data").string(); }
  // Joins with a backslash, the form the tests hand to the loader and expect back in its messages.
  // Use Real for the same file when going through std::filesystem.
  std::string Path(const char* relative) const { return Data() + "\\" + relative; }
  // Turns the backslashes of a relative name into slashes, so "templates\\guard.xbn" becomes
  // data/templates/guard.xbn under Root and names the same file that Path gives to the loader.
  fs::path Real(const char* relative) const {
    std::string path = relative;
    for (char& c : path) c = c == '\\' ? '/' : c;
    return Root / "data" / path;
  }
  // The temporary stream closes at the end of the statement, so the bytes are on disk before the
  // next line runs. Binary mode keeps line ends as given.
  void Write(const char* relative, const std::string& text) {
    std::ofstream(Real(relative), std::ios::binary) << text;
  }
  // A file that can't be opened reads as an empty string, so callers check that it exists first.
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The first file is older than the second by a minute.
  void MakeOlder(const char* older, const char* newer) {
    // Files written back to back can have equal or very close times, so the age is set outright.
    // Only the first file's time changes, and both files must exist because these overloads throw
    // on error.
    fs::last_write_time(Real(older), fs::last_write_time(Real(newer)) - std::chrono::minutes(1));
  }
  // Printed is replaced on each call, so Said answers for the latest load only.
  int Load(CRecordingModel& model, const std::string& path) {
    testing::internal::CaptureStderr();
    const int result = model.LoadCached(path.c_str());
    Printed = testing::internal::GetCapturedStderr();
    return result;
  }
  bool Said(const std::string& line) const { return Printed.find(line) != std::string::npos; }
  // A real text model through the dispatch; what it printed.
  std::string LoadText(CMeshModel& model, const char* relative) {
    // Takes a plain CMeshModel so that the real readers run. The output is returned and Printed
    // stays as it was.
    testing::internal::CaptureStderr();
    model.LoadCached(Path(relative).c_str());
    return testing::internal::GetCapturedStderr();
  }
  static std::string WriteText(const CMeshModel& model) {
    std::string text;
    model.WriteText(text);
    return text;
  }

  fs::path Root;
  bool SavedMode = true;
  // A string of its own, so the later SetDataRoot call can't change the saved value.
  std::string SavedRoot;
  CMainFeel Feel;
  CMainFeel* SavedFeel = nullptr;
  std::string Printed;
};

// The loader is given the scene's path and finds the .xbn beside it by itself. With the scene a
// minute older, the cache is used and no reader is called.
TEST_F(ModelLoadTest, AnXbnNotOlderThanItsSceneIsRead) {
  CMeshModel cached;
  BuildSkinnedModel(cached);
  Write("templates\\guard.xsi", "scene text");
  ASSERT_TRUE(cached.WriteXbn(Path("templates\\guard.xbn").c_str()));
  MakeOlder("templates\\guard.xsi", "templates\\guard.xbn");

  CRecordingModel model;
  EXPECT_EQ(Load(model, Path("templates\\guard.xsi")), 7) << "the final pose update's result";
  // The streamed operand is evaluated only when the expectation fails, which means calls has an
  // entry, so index 0 is in range.
  EXPECT_TRUE(model.calls.empty()) << model.calls[0];
  EXPECT_EQ(model.kind, MESH_XSI_MODEL);
  EXPECT_EQ(model.VertexCount(), 4);
  EXPECT_EQ(model.sortedTriangles.size(), 6u);
  EXPECT_FALSE(Said("Compressing")) << Printed;
}

// Covers both reasons to rebuild: first there is no .xbn at all, then there is one whose time is a
// minute before the scene's.
TEST_F(ModelLoadTest, AMissingOrOlderXbnIsWrittenFromTheScene) {
  Write("templates\\guard.xsi", "scene text");
  CRecordingModel model;
  Load(model, Path("templates\\guard.xsi"));
  EXPECT_EQ(model.calls, std::vector<std::string>{"xsi"});
  const std::string xbn = Path("templates\\guard.xbn");
  EXPECT_TRUE(Said("Compressing XSI to XBN '" + xbn + "'")) << Printed;
  ASSERT_TRUE(fs::exists(Real("templates\\guard.xbn")));
  CMeshModel written;
  ASSERT_TRUE(written.ReadXbn(xbn.c_str()));
  // ReadXsiText cleared the edges, so the five in the file were built between reading the scene
  // and writing the cache.
  EXPECT_EQ(written.edges.size(), 5u) << "the edges are built before the cache is written";
  EXPECT_EQ(written.VertexCount(), 4);

  // An older cache is written again.
  MakeOlder("templates\\guard.xbn", "templates\\guard.xsi");
  // The first load left a good .xbn behind, so only its age can send this one back to the scene.
  CRecordingModel again;
  Load(again, Path("templates\\guard.xsi"));
  EXPECT_EQ(again.calls, std::vector<std::string>{"xsi"});
  EXPECT_TRUE(Said("Compressing XSI to XBN")) << Printed;
}

TEST_F(ModelLoadTest, NobinKeepsTheXbnUnwritten) {
  Write("templates\\guard.xsi", "scene text");
  // The file is empty: its presence in the globals folder is what stops the write.
  Write("globals\\nobin", "");
  CRecordingModel model;
  Load(model, Path("templates\\guard.xsi"));
  EXPECT_EQ(model.calls, std::vector<std::string>{"xsi"});
  // The message quotes the scene's path, not the path of the cache that was held back.
  EXPECT_TRUE(Said("'globals\\nobin' didnt allow to write XBN '" + Path("templates\\guard.xsi") +
                   "'"))
      << Printed;
  EXPECT_FALSE(fs::exists(Real("templates\\guard.xbn")));
  EXPECT_EQ(model.kind, MESH_XSI_MODEL) << "the scene is loaded all the same";
}

// By its time the cache would be chosen, so the refusal here comes from its content, thirty bytes
// of 0x7F. The load then falls back to the scene and replaces the bad file.
TEST_F(ModelLoadTest, ARefusedXbnIsWrittenAgainFromTheScene) {
  Write("templates\\guard.xsi", "scene text");
  Write("templates\\guard.xbn", std::string(30, '\x7F'));
  MakeOlder("templates\\guard.xsi", "templates\\guard.xbn");
  CRecordingModel model;
  Load(model, Path("templates\\guard.xsi"));
  EXPECT_TRUE(Said("Refused the model cache '" + Path("templates\\guard.xbn") + "'")) << Printed;
  EXPECT_EQ(model.calls, std::vector<std::string>{"xsi"});
  CMeshModel written;
  EXPECT_TRUE(written.ReadXbn(Path("templates\\guard.xbn").c_str())) << "rewritten";
}

TEST_F(ModelLoadTest, TheGameReadsCachesOutOfTheArchiveAlone) {
  CMeshModel cached;
  BuildSkinnedModel(cached);
  // Staged outside the data folder, so that the later check for a loose guard.xbn can only find
  // one that the load wrote.
  const fs::path staging = Root / "staging.xbn";
  ASSERT_TRUE(cached.WriteXbn(staging.string().c_str()));
  const std::string xbnBytes = Read(staging);
  // Entry names are what follows the data root in a full path, leading backslash included:
  // Path("templates\\guard.xbn") is the root plus "\\templates\\guard.xbn".
  const std::vector<uint8_t> pak = test_support::PakArchiveBytes(
      {{"\\templates\\guard.xbn", xbnBytes}, {"\\templates\\guard.xsi", "scene text"}});
  const fs::path archive = Root / "templates.pak";
  std::ofstream(archive, std::ios::binary)
      .write(reinterpret_cast<const char*>(pak.data()), std::streamsize(pak.size()));
  ASSERT_TRUE(gTemplatesPak.Load(archive.string().c_str()));
  // The tree holds a newer scene and no cache: the game never looks there.
  Write("templates\\guard.xsi", "scene text");
  gFileSystem.SetGameMode(true);

  CRecordingModel model;
  Load(model, Path("templates\\guard.xsi"));
  EXPECT_TRUE(model.calls.empty());
  EXPECT_EQ(model.VertexCount(), 4);
  EXPECT_FALSE(fs::exists(Real("templates\\guard.xbn"))) << "no cache is written";

  CRecordingModel missing;
  missing.hasLightmapUVs = true;
  Write("templates\\raft.txt", "text model");
  // The source lies in the tree but the archive has no raft.meshbin. The game reports the cache it
  // wanted, not the .txt it was asked for, and the model stays not loaded.
  Load(missing, Path("templates\\raft.txt"));
  EXPECT_TRUE(Said("Couldn't load mesh from '" + Path("templates\\raft.meshbin") + "'")) << Printed;
  EXPECT_TRUE(missing.calls.empty()) << "the source is never read in the game";
  EXPECT_EQ(missing.kind, MESH_NOT_LOADED);
  EXPECT_EQ(missing.VertexCount(), 0);
}

// Four loads of one path: the source is read and cached, the cache is read, a damaged cache is
// refused and rewritten, and the rewritten cache is read. Each uses a new model, so calls shows
// what that load alone did.
TEST_F(ModelLoadTest, TextModelsWriteTheirMeshbinAndReadItNextTime) {
  Write("templates\\raft.txt", "text model");
  CRecordingModel model;
  Load(model, Path("templates\\raft.txt"));
  EXPECT_EQ(model.calls, std::vector<std::string>{"text"});
  const std::string meshbin = Path("templates\\raft.meshbin");
  EXPECT_TRUE(Said("Compressing MESH " + Path("templates\\raft.txt") + " to MESHBIN " + meshbin))
      << Printed;
  EXPECT_TRUE(model.bounds.IsValid());
  EXPECT_EQ(model.bounds.max.y, 16) << "bounded by the vectors";
  ASSERT_TRUE(fs::exists(Real("templates\\raft.meshbin")));

  CRecordingModel cached;
  Load(cached, Path("templates\\raft.txt"));
  EXPECT_TRUE(cached.calls.empty()) << "the cache stands for the source";
  EXPECT_EQ(cached.kind, MESH_HIERARCHICAL);
  EXPECT_EQ(cached.triangles, model.triangles);
  EXPECT_EQ(cached.bounds.max.y, 16);
  EXPECT_EQ(cached.edges.size(), model.edges.size());

  // A damaged cache is refused and written again from the source.
  std::ofstream(Real("templates\\raft.meshbin"), std::ios::binary) << "mshb\xff\xff\xff\xff";
  // The damaged file is eight bytes long, four letters and then four 0xFF bytes, so there is no
  // model behind its start.
  CRecordingModel refused;
  Load(refused, Path("templates\\raft.txt"));
  EXPECT_TRUE(Said("Refused the model cache '" + meshbin + "'")) << Printed;
  EXPECT_EQ(refused.calls, std::vector<std::string>{"text"});
  // An empty calls list here proves that the refused load left a readable cache, not just a file
  // of that name.
  CRecordingModel rewritten;
  Load(rewritten, Path("templates\\raft.txt"));
  EXPECT_TRUE(rewritten.calls.empty());
}

TEST_F(ModelLoadTest, SkeletonsAndEmptyModelsGetNoMeshbin) {
  Write("templates\\bones.txt", "text model");
  // Both kinds can share one source: the first pass leaves no cache, so the second has to read the
  // text again.
  for (uint32_t kind : {MESH_SKELETON, MESH_NO_MESH}) {
    CRecordingModel model;
    model.textKind = kind;
    Load(model, Path("templates\\bones.txt"));
    EXPECT_EQ(model.calls, std::vector<std::string>{"text"});
    EXPECT_FALSE(fs::exists(Real("templates\\bones.meshbin"))) << kind;
  }
  // Outside the game a missing source is reported under its own path, unlike the game's message,
  // which names the .meshbin.
  CRecordingModel missing;
  Load(missing, Path("templates\\gone.txt"));
  EXPECT_TRUE(Said("Couldn't load mesh from '" + Path("templates\\gone.txt") + "'")) << Printed;
}

// The split falls right after the scene's extension: "a.xs.b.c" gives base "a.xs" and extension
// ".b.c". Since ".xs" is also the start of ".xsi", the second path checks that "a.xsi.b" goes to
// the other loader. Neither scene was written to disk.
TEST_F(ModelLoadTest, SceneObjectsGoToTheirLoaders) {
  CRecordingModel xs;
  Load(xs, Path("templates\\a.xs.b.c"));
  EXPECT_EQ(xs.calls, std::vector<std::string>{"xs object a.xs .b.c"});
  CRecordingModel xsi;
  Load(xsi, Path("templates\\a.xsi.b"));
  EXPECT_EQ(xsi.calls, std::vector<std::string>{"xsi object a.xsi .b"});
  EXPECT_FALSE(fs::exists(Real("templates\\a.xsi.meshbin")));
}

TEST_F(ModelLoadTest, TheEditorImportTakesOnlyDotXsi) {
  CMeshModel model;
  try {
    model.Load("m.hrc");
    FAIL() << "no exception";
  } catch (const MeshException& e) {
    // The second line of the message repeats the extension of the given path, here ".hrc".
    EXPECT_STREQ(e.what(), "Unable to load model from m.hrc\nNot a real .hrc?");
  }
  const std::string longPath(400, 'x');
  try {
    model.Load(longPath.c_str());
    FAIL() << "no exception";
  } catch (const MeshException& e) {
    // The 400-character name alone would overrun this, so the text is cut at 255 characters.
    EXPECT_EQ(std::string(e.what()).size(), 255u) << "the message is bounded";
  }
  // A missing scene is reported by the return value here, not by an exception as in Load.
  EXPECT_EQ(model.ImportXsi(Path("templates\\none.xsi").c_str()), -1);
}

// The same round trip as with the recording model, but with the real text reader. The source is
// text that WriteText made from the fixture.
TEST_F(ModelLoadTest, ATextModelWritesItsCacheAndReadsItNextTime) {
  CMeshModel source;
  BuildTextModel(source, MESH_HIERARCHICAL);
  Write("templates\\raft.mesh", WriteText(source));

  CMeshModel model;
  const std::string printed = LoadText(model, "templates\\raft.mesh");
  EXPECT_NE(printed.find("Compressing MESH " + Path("templates\\raft.mesh") + " to MESHBIN " +
                         Path("templates\\raft.meshbin")),
            std::string::npos)
      << printed;
  EXPECT_EQ(model.kind, MESH_HIERARCHICAL);
  EXPECT_EQ(model.TriangleCount(), 4);
  ASSERT_TRUE(fs::exists(Real("templates\\raft.meshbin")));

  // The next load reads the cache, even with the source gone.
  fs::remove(Real("templates\\raft.mesh"));
  // With the source removed, these triangles and materials can only come from the .meshbin.
  CMeshModel cached;
  const std::string again = LoadText(cached, "templates\\raft.mesh");
  EXPECT_EQ(again.find("Compressing"), std::string::npos) << again;
  EXPECT_EQ(cached.kind, MESH_HIERARCHICAL);
  EXPECT_EQ(cached.triangles, model.triangles);
  EXPECT_EQ(cached.materialCount, 2);
}

TEST_F(ModelLoadTest, EmptyModelsAndSkeletonsGetNoCacheAndBrokenTextsNone) {
  const std::string bones =
      "Version:\t7\nSkeleton:\tbones\nSubobjects:\t1\nBone root\n 1 0 0 0\n 0 1 0 0\n 0 0 1 0\n"
      " 0 0 0 1\n Children 0\n\n\nTextures: 0\n\nVectors: 0\n\nVertices: 0\n\nEdges: 0\n\n\n"
      "Triangles: 0\n";
  std::ofstream(Real("templates\\bones.mesh"), std::ios::binary) << bones;
  std::ofstream(Real("templates\\none.mesh"), std::ios::binary)
      << "Version:\t7\nNoMesh:\tnone\n\nTextures: 0\n\nVectors: 0\n\nVertices: 0\n\nEdges: 0\n"
         "\n\nTriangles: 0\n";
  // The text stops after its header, before any of the sections the other two files have.
  std::ofstream(Real("templates\\bad.mesh"), std::ios::binary) << "Version:\t7\nHierarchicalMesh:\tbad\n";
  for (const char* name : {"templates\\bones.mesh", "templates\\none.mesh"}) {
    CMeshModel model;
    LoadText(model, name);
    // The kind shows that the text was read, so the missing .meshbin below is a choice of the
    // loader and not the result of a failed read.
    EXPECT_NE(model.kind, MESH_NOT_LOADED) << name;
  }
  EXPECT_FALSE(fs::exists(Real("templates\\bones.meshbin")));
  EXPECT_FALSE(fs::exists(Real("templates\\none.meshbin")));
  CMeshModel bad;
  const std::string printed = LoadText(bad, "templates\\bad.mesh");
  EXPECT_NE(printed.find("Refused the model text '" + Path("templates\\bad.mesh") + "'"), std::string::npos)
      << printed;
  EXPECT_EQ(bad.kind, MESH_NOT_LOADED);
  EXPECT_FALSE(fs::exists(Real("templates\\bad.meshbin")));
}

// Save is given the .mesh path and also writes the .meshbin beside it. Each file is read back on
// its own, past the loading dispatch, so one can't stand in for the other.
TEST_F(ModelLoadTest, SavingAnObjectListWritesTextAndCache) {
  CMeshModel list;
  BuildTextModel(list, MESH_OBJECT_LIST);
  list.Save(Path("templates\\list.mesh").c_str());
  ASSERT_TRUE(fs::exists(Real("templates\\list.mesh")));
  ASSERT_TRUE(fs::exists(Real("templates\\list.meshbin")));
  CMeshModel text;
  const std::string written = Read(Real("templates\\list.mesh"));
  CTextReader reader(written);
  ASSERT_TRUE(text.ReadText(reader));
  EXPECT_EQ(text.kind, MESH_OBJECT_LIST);
  EXPECT_EQ(text.groupedTriangles, list.triangles) << "object lists keep their order";
  CChunkFile file;
  ASSERT_TRUE(file.Open(CChunkFile::MODE_READ, Path("templates\\list.meshbin").c_str()));
  CMeshModel cached;
  // The file is open in read mode, so the transfer fills the empty model from it.
  EXPECT_TRUE(cached.TransferMeshbin(file));
  file.Close();
  EXPECT_EQ(cached.triangles, list.triangles);
}

}  // namespace
