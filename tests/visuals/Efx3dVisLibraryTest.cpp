// The visualisation library and its file: loading once by name, the case-insensitive order and
// lookup, the bounds of the first 20 seconds, the reader's bounds and refusals, the messages of
// the two start-mode branches, the byte-exact round trip of every kind, and the visualisations
// the build generates, read out of the built globals archive.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ChunkFile.h"
#include "core/Console.h"
#include "core/PakFile.h"
#include "properties/FeelManager.h"
#include "properties/GameDebugFeel.h"
#include "properties/MainFeel.h"
#include "support/CapturedStderr.h"
#include "visuals/Efx3dPrimitive.h"
#include "visuals/Efx3dVisLibrary.h"
#include "world/TemplateFilesFixture.h"

namespace {

using test_support::Captured;
using test_support::Has;

// Leaves the mode alone, so a caller has to set EFX3D_ENVELOPED itself. Keys are appended to the
// chosen component in the order of the calls.
void AddKey(CEfx3dParameter& p, int envelope, float time, float value) {
  sEfx3dKey key;
  key.time = time;
  key.value = value;
  p.envelopes[envelope].push_back(key);
}

class Efx3dVisLibraryTest : public test_support::TemplateFilesTest {
 protected:
  void SetUp() override {
    TemplateFilesTest::SetUp();
    // Saved but not set: a test whose outcome depends on the start mode chooses it itself.
    SavedStartMode = CConsole::GetStartMode();
    if (!gFeelManager) {
      CreateFeelSections();
      OwnSections = true;
    }
    SetMainFolder(Data());
  }
  void TearDown() override {
    CConsole::SetStartMode(SavedStartMode);
    gGameDebugFeel->Report_efx3d_visualizations_loading = 0;
    // The folder is put back while the sections still exist, since gMainFeel is one of them.
    SetMainFolder(SavedMain);
    if (OwnSections) DeleteFeelSections();
    TemplateFilesTest::TearDown();
  }

  void SetMainFolder(const std::string& folder) {
    // The folder is saved while SavedMain is still empty. A second call, as in the archive test,
    // therefore does not replace the original with the test's own folder.
    if (SavedMain.empty()) SavedMain = gMainFeel->Main_data_directory;
    std::snprintf(gMainFeel->Main_data_directory, sizeof gMainFeel->Main_data_directory, "%s",
                  folder.c_str());
    std::snprintf(gMainFeel->Globals_directory, sizeof gMainFeel->Globals_directory, "globals");
  }

  // The messages of the library quote this same path, so the tests also use it to build the text
  // they expect.
  std::string VisPath(const std::string& name) const {
    return DataPath("globals\\visefx\\" + name + ".vis");
  }

  // Writes the primitives as a ".vis" file and deletes them.
  void WriteVis(const std::string& path, std::vector<CEfx3dPrimitive*> list) {
    // Takes a whole path and not a name, so that a test can also place a file outside the visefx
    // folder. The primitives are gone after the call.
    Dynarray<CEfx3dPrimitive*> primitives;
    for (CEfx3dPrimitive* p : list) primitives.Add(p);
    filetest::fs::create_directories(RealPath("globals\\visefx"));
    CChunkFile file;
    ASSERT_TRUE(file.Open(CChunkFile::MODE_WRITE, path.c_str()));
    TransferEfx3dPrimitives(file, primitives);
    EXPECT_TRUE(file.Close());
    DeleteEfx3dPrimitives(primitives);
  }

  // A file written item by item, for the shapes the transfer itself never writes.
  void WriteRaw(const std::string& path, const std::function<void(CChunkFile&)>& body) {
    filetest::fs::create_directories(RealPath("globals\\visefx"));
    CChunkFile file;
    ASSERT_TRUE(file.Open(CChunkFile::MODE_WRITE, path.c_str()));
    // The outer chunk is opened and closed here, so a body writes just what lies inside it: the
    // count, then a type and an "efxv" chunk for each primitive.
    file.BeginChunk("fx3d");
    body(file);
    file.EndChunk("fx3d");
    ASSERT_TRUE(file.Close());
  }

  static CEfx3dPrimitive* Make(int type, uint8_t enabled = 1) {
    CEfx3dPrimitive* p = CreateEfx3dPrimitive(type);
    p->enabled = enabled;
    return p;
  }

  static std::vector<std::string> Names(const CEfx3dVisLibrary& library) {
    std::vector<std::string> names;
    for (int i = 0; i < library.GetCount(); ++i) {
      // A null name is turned into an empty one, because a std::string must not be built from a
      // null pointer.
      const char* name = library.GetVisualization(i)->name;
      names.push_back(name ? name : "");
    }
    return names;
  }

  int SavedStartMode = 2;
  bool OwnSections = false;
  std::string SavedMain;
};

TEST_F(Efx3dVisLibraryTest, LoadsEachNameOnceAndFindsItWithoutRegardToCase) {
  for (const char* name : {"b", "A", "c"}) WriteVis(VisPath(name), {Make(EFX3D_SPHERE)});
  CEfx3dVisLibrary library;
  EXPECT_EQ(library.Find("b"), nullptr);
  EXPECT_EQ(library.Comparisons, 0) << "an empty library compares nothing";
  // "A" is loaded after "b" and still has to come out ahead of it, so the order is the library's
  // own and not that of loading.
  for (const char* name : {"b", "A", "c"}) library.Load(name);
  EXPECT_EQ(Names(library), (std::vector<std::string>{"A", "b", "c"}));
  const sEfx3dVisualization* found = library.Find("B");
  ASSERT_NE(found, nullptr);
  // Found by "B", the entry still carries the spelling it was loaded under.
  EXPECT_STREQ(found->name, "b");
  EXPECT_EQ(found->primitives.count, 1);
  EXPECT_EQ(library.Find("d"), nullptr);
  // Loaded again in another case, the name is not read again.
  WriteVis(VisPath("b"), {Make(EFX3D_SPHERE), Make(EFX3D_TORUS)});
  library.Load("B");
  EXPECT_EQ(library.GetCount(), 3);
  // The file now holds two primitives, so a count of 1 shows that the entry in memory was kept.
  EXPECT_EQ(library.Find("b")->primitives.count, 1);
  library.Clear();
  EXPECT_EQ(library.GetCount(), 0);
  EXPECT_EQ(library.Find("b"), nullptr);
}

TEST_F(Efx3dVisLibraryTest, BoundsCoverWhatTheEnabledPrimitivesCover) {
  WriteVis(VisPath("off"), {Make(EFX3D_SPHERE, 0), Make(EFX3D_LIGHT, 0)});
  WriteVis(VisPath("light"), {Make(EFX3D_SPHERE, 0), Make(EFX3D_LIGHT)});
  CEfx3dVisLibrary library;
  library.Load("off");
  library.Load("light");
  const sEfx3dVisualization* off = library.Find("off");
  ASSERT_NE(off, nullptr);
  // With nothing enabled no box is added, and the bounds stay inside out, min above max. A caller
  // has to be ready for such a box.
  EXPECT_GT(off->bounds.min.x, off->bounds.max.x);
  EXPECT_GT(off->bounds.min.z, off->bounds.max.z);
  // A kind that draws nothing keeps its starting box.
  const sEfx3dVisualization* light = library.Find("light");
  ASSERT_NE(light, nullptr);
  // The disabled sphere adds nothing here, so the 50 each way comes from the light alone.
  EXPECT_FLOAT_EQ(light->bounds.min.x, -50);
  EXPECT_FLOAT_EQ(light->bounds.max.y, 50);
  EXPECT_FLOAT_EQ(light->bounds.max.z, 50);
}

TEST_F(Efx3dVisLibraryTest, AMissingParameterKeepsItsDefaultWhileTheOthersAreRead) {
  WriteRaw(VisPath("partial"), [](CChunkFile& file) {
    int32_t count = 1, type = EFX3D_SPHERE;
    file.ItemI32("numf", &count).ItemI32("type", &type);
    file.BeginChunk("efxv");
    CEfx3dVectorParameter position;
    // Height is the one component that differs from zero, so it can be recognised after reading.
    position.constant[1] = 4;
    position.TransferChunk("posi", file);
    uint8_t enabled = 0;
    file.Item("effE", &enabled, 1);
    file.EndChunk("efxv");
  });
  CEfx3dVisLibrary library;
  library.Load("partial");
  const sEfx3dVisualization* v = library.Find("partial");
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->primitives.count, 1);
  const CEfx3dPrimitive* p = v->primitives[0];
  EXPECT_EQ(p->enabled, 0);
  // The 4 was written as a constant and is looked for in vector, so it has been carried over by
  // the time Load returns, even though the primitive is disabled.
  EXPECT_FLOAT_EQ(p->Position.vector[1], 4);
  // Neither the scale nor the additive colour has a chunk in this file, so 1 and 0.5 are the
  // values the primitive was created with.
  EXPECT_FLOAT_EQ(p->Scale.vector[0], 1);
  EXPECT_FLOAT_EQ(p->AdditiveColor.color[1], 0.5f);
}

TEST_F(Efx3dVisLibraryTest, TheReaderStopsWhereThePrimitivesEndAndPassesOverUnknownTypes) {
  auto primitive = [](CChunkFile& file, int32_t type, uint8_t enabled) {
    file.ItemI32("type", &type);
    file.BeginChunk("efxv").Item("effE", &enabled, 1);
    file.EndChunk("efxv");
  };
  // "count" is what the header claims, "types" what the file holds and "read" what must come out.
  // A negative count reads nothing, a huge one stops at the two primitives present, and a count of
  // 1 leaves the second unread. With 99 and -1 in between, the light behind them is still reached,
  // so their chunks are skipped whole.
  const struct {
    const char* name;
    int32_t count;
    std::vector<int32_t> types;
    std::vector<int32_t> read;
    bool unknownLine;
  } cases[] = {
      {"negative", -1, {EFX3D_SPHERE}, {}, false},
      {"huge", 0x7FFFFFFF, {EFX3D_SPHERE, EFX3D_LIGHT}, {EFX3D_SPHERE, EFX3D_LIGHT}, false},
      {"short", 1, {EFX3D_SPHERE, EFX3D_LIGHT}, {EFX3D_SPHERE}, false},
      {"unknown", 4, {EFX3D_SPHERE, 99, -1, EFX3D_LIGHT}, {EFX3D_SPHERE, EFX3D_LIGHT}, true},
  };
  for (const auto& c : cases) {
    WriteRaw(VisPath(c.name), [&](CChunkFile& file) {
      int32_t count = c.count;
      file.ItemI32("numf", &count);
      for (int32_t type : c.types) primitive(file, type, 0);
    });
    CEfx3dVisLibrary library;
    const std::string log = Captured([&] { library.Load(c.name); });
    const sEfx3dVisualization* v = library.Find(c.name);
    // Even the file with a negative count gets an entry in the library, merely one without
    // primitives.
    ASSERT_NE(v, nullptr) << c.name;
    std::vector<int32_t> read;
    for (const CEfx3dPrimitive* p : v->primitives) read.push_back(p->type);
    EXPECT_EQ(read, c.read) << c.name;
    // Compared both ways: the line must appear for the unknown types and must be absent in the
    // other cases.
    EXPECT_EQ(Has(log, "unknown type 99"), c.unknownLine) << c.name << ": " << log;
  }
}

TEST_F(Efx3dVisLibraryTest, ANameThatLeavesTheFolderIsRefused) {
  // Files the refused names would reach.
  WriteVis(DataPath("globals\\outside.vis"), {Make(EFX3D_SPHERE)});
  WriteVis(VisPath("inside"), {Make(EFX3D_SPHERE)});
  const std::string absolute = RealPath("globals\\visefx\\inside").string();
  // The names cover the step upwards with either slash, a full path and a drive letter.
  for (const std::string& name : {std::string("..\\outside"), std::string("../outside"), absolute,
                                  std::string("c:\\inside")}) {
    CEfx3dVisLibrary library;
    const std::string log = Captured([&] { library.Load(name.c_str()); });
    EXPECT_EQ(library.GetCount(), 0) << name;
    // An empty library alone could also mean a file that was not found. The message tells the
    // refusal from that.
    EXPECT_TRUE(Has(log, "leads out of its folder")) << name << ": " << log;
  }
}

TEST_F(Efx3dVisLibraryTest, TheGameBranchReportsWhatTheDiskBranchKeepsQuiet) {
  CEfx3dVisLibrary library;
  CConsole::SetStartMode(2);
  std::string log = Captured([&] { library.Load("missing"); });
  EXPECT_TRUE(Has(log, "Error: Cannot load efx3dvis \"" + VisPath("missing") + "\"!")) << log;
  EXPECT_FALSE(Has(log, "Loading efx3dvis")) << log;
  gGameDebugFeel->Report_efx3d_visualizations_loading = 1;
  // The same name is tried again and gets as far as the loading line, so a failed load is not
  // remembered as done.
  log = Captured([&] { library.Load("missing"); });
  EXPECT_TRUE(Has(log, "Loading efx3dvis \"" + VisPath("missing") + "\"")) << log;
  // The reporting switch is still on here, so the empty log shows that this mode silences the
  // loading line as well as the error.
  CConsole::SetStartMode(0);
  log = Captured([&] { library.Load("missing"); });
  EXPECT_EQ(log, "");
  EXPECT_EQ(library.GetCount(), 0);
  EXPECT_EQ(library.Find("missing"), nullptr);
}

TEST_F(Efx3dVisLibraryTest, ClearLeavesEveryLoadedTemplateToBePreparedAgain) {
  std::vector<CBaseTemplate*> loaded;
  int cursor = 0;
  while (CBaseTemplate* t = Registry.NextLoadedTemplate(&cursor)) {
    // Set by hand, so that a zero found afterwards can have come from Clear alone.
    t->Prepared = 1;
    loaded.push_back(t);
  }
  // Without a loaded template the final loop would check nothing and pass.
  ASSERT_FALSE(loaded.empty());
  WriteVis(VisPath("one"), {Make(EFX3D_SPHERE)});
  CEfx3dVisLibrary library;
  library.Load("one");
  library.Clear();
  for (const CBaseTemplate* t : loaded) EXPECT_EQ(t->Prepared, 0) << t->Name;
}

TEST_F(Efx3dVisLibraryTest, EveryKindRoundTripsByteForByte) {
  std::vector<CEfx3dPrimitive*> all;
  for (int type = 0; type < EFX3D_PRIMITIVE_TYPES; ++type) {
    // Odd types are enabled and even ones disabled, so both values of the flag go through the
    // file.
    CEfx3dPrimitive* p = Make(type, uint8_t(type % 2));
    p->Position.mode = EFX3D_ENVELOPED;
    p->Position.interpolation = EFX3D_CUBIC;
    for (int axis = 0; axis < 3; ++axis) {
      AddKey(p->Position, axis, 0, float(type));
      AddKey(p->Position, axis, 1.5f, float(axis));
    }
    p->Rotation.SetConstant(float(type), 10, 20);
    p->AdditiveColor.mode = EFX3D_ENVELOPED;
    p->AdditiveColor.isEnabled = 1;
    p->AdditiveColor.loop = 1;
    p->AdditiveColor.loopEnd = 2;
    // One component of the four gets a key and the others stay empty, so envelopes of unequal
    // length are covered too.
    AddKey(p->AdditiveColor, 3, 0.5f, 0.25f);
    all.push_back(p);
  }
  WriteVis(VisPath("all"), all);
  // Read at once as the reference. The primitives that produced it were already deleted by
  // WriteVis, so the second file has to come from what is read back.
  const std::vector<uint8_t> written = filetest::ReadBytes(RealPath("globals\\visefx\\all.vis"));

  Dynarray<CEfx3dPrimitive*> read;
  CChunkFile in;
  ASSERT_TRUE(in.Open(CChunkFile::MODE_READ, VisPath("all").c_str()));
  TransferEfx3dPrimitives(in, read);
  in.Close();
  ASSERT_EQ(read.count, EFX3D_PRIMITIVE_TYPES);
  for (int type = 0; type < EFX3D_PRIMITIVE_TYPES; ++type) {
    EXPECT_EQ(read[type]->type, type);
    EXPECT_EQ(read[type]->enabled, type % 2);
  }
  CChunkFile out;
  ASSERT_TRUE(out.Open(CChunkFile::MODE_WRITE, VisPath("again").c_str()));
  TransferEfx3dPrimitives(out, read);
  ASSERT_TRUE(out.Close());
  DeleteEfx3dPrimitives(read);
  // Comparing bytes covers the written fields without naming them: a value changed on its way
  // through the reader shows up as a difference.
  EXPECT_EQ(filetest::ReadBytes(RealPath("globals\\visefx\\again.vis")), written);
}

// The tags of a parameter's chunk as written, in order, so the envelopes can be counted.
int CountTags(const std::vector<uint8_t>& bytes, const char* tag) {
  int count = 0;
  // Written as i + 4 <= size because size - 4 would wrap round for fewer than four bytes. The
  // search goes byte by byte and does not follow the chunks.
  for (size_t i = 0; i + 4 <= bytes.size(); ++i)
    if (std::equal(tag, tag + 4, bytes.begin() + long(i))) ++count;
  return count;
}

TEST_F(Efx3dVisLibraryTest, KeyframedParametersWriteAnEnvelopePerComponent) {
  CEfx3dColorParameter colour;
  CEfx3dVectorParameter vector;
  CEfx3dFloatParameter scalar;
  CEfx3dFloatParameter constant;
  const struct {
    CEfx3dParameter* parameter;
    uint8_t mode;
    int envelopes;
  } cases[] = {{&colour, EFX3D_ENVELOPED, 4},
               {&vector, EFX3D_ENVELOPED, 3},
               {&scalar, EFX3D_ENVELOPED, 1},
               {&constant, EFX3D_CONSTANT, 0}};
  for (const auto& c : cases) {
    c.parameter->mode = c.mode;
    const std::string path = DataPath("parameter.bin");
    CChunkFile file;
    ASSERT_TRUE(file.Open(CChunkFile::MODE_WRITE, path.c_str()));
    c.parameter->TransferChunk("test", file);
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(CountTags(filetest::ReadBytes(RealPath("parameter.bin")), "enve"), c.envelopes);
  }
}

// The visualisations the build generated, read the way the game reads them: out of the globals
// archive beside the built program.
TEST_F(Efx3dVisLibraryTest, TheGeneratedVisualisationsLoadOutOfTheBuiltArchive) {
  const char* game = std::getenv("DUNVARROW_GAME");
  // The variable has to name the built program, as the data folder is looked for beside it. Unset,
  // the test fails and is not skipped.
  ASSERT_NE(game, nullptr);
  const filetest::fs::path data = filetest::fs::path(game).parent_path() / "data";
  ASSERT_TRUE(gGlobalsPak.Load((data / "globals.pak").string().c_str()));
  SetDataFolder(data);
  SetMainFolder(data.string());
  // Together with start mode 2 this selects the game's way of reading. It is switched off again
  // before the checks, so a failed one cannot leave it on for later tests.
  gFileSystem.SetGameMode(true);
  CConsole::SetStartMode(2);
  CEfx3dVisLibrary all;
  CEfx3dVisLibrary byName;
  const std::string log = Captured([&] {
    all.LoadAll();
    // Each name found by LoadAll is loaded again singly into a second library, and both ways must
    // end with the same names in the same order.
    for (const std::string& name : Names(all)) byName.Load(name.c_str());
  });
  gFileSystem.SetGameMode(false);
  gGlobalsPak.ClearEntries();
  // Leaving out the first letter matches "Error" as well as "error".
  EXPECT_FALSE(Has(log, "rror")) << log;
  // An empty library would let the loop below pass without checking anything.
  ASSERT_GE(all.GetCount(), 1);
  EXPECT_EQ(Names(byName), Names(all));
  for (int i = 0; i < all.GetCount(); ++i) {
    const sEfx3dVisualization* v = all.GetVisualization(i);
    EXPECT_GT(v->primitives.count, 0) << v->name;
    // Bounds that are still inside out, as when no primitive is enabled, are not accepted for a
    // generated visualisation.
    EXPECT_TRUE(v->bounds.IsValid()) << v->name;
  }
}

}  // namespace
