// The demo's ground as the generator shapes it with the editing brushes: the same bytes on
// every build, a river bed below its water and hills above the village.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "support/TestFolder.h"
#include "terrain/Terrain.h"

namespace {

namespace fs = std::filesystem;

// 64-bit FNV-1a: each byte is XORed in before the multiplication, which wraps modulo 2^64. The
// loop variable is unsigned so that bytes above 127 do not sign-extend into the high bits.
uint64_t Fnv1a(const std::string& bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

// Binary mode keeps every byte as stored. A file that cannot be opened gives an empty string, not
// an error, so the test checks for empty data first.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class RiversideGeneratorTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* source = std::getenv("DUNVARROW_SOURCE");
    const char* generator = std::getenv("DUNVARROW_TERRAIN");
    ASSERT_NE(source, nullptr);
    ASSERT_NE(generator, nullptr) << "the tests' environment names the terrain generator";
    Folder = test_support::UniqueTestFolder("dunvarrow-riverside");
    fs::create_directories(Folder / "scenes/riverside.scene");
    fs::create_directories(Folder / "scenes/tollhouse.scene");
    fs::copy_file(fs::path(source) / "data/scenes/riverside.scene/scene.sce",
                  Folder / "scenes/riverside.scene/scene.sce");
    // The single quotes keep a folder path with spaces as one shell argument.
    const std::string command = std::string(generator) + " '" + Folder.string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    Data = ReadAll(Folder / "scenes/riverside.scene/terrain.data");
  }
  // Runs even when an assertion in SetUp fails, so a failed generator run leaves no folder behind.
  void TearDown() override { fs::remove_all(Folder); }

  fs::path Folder;
  std::string Data;
};

TEST_F(RiversideGeneratorTest, TheGeneratedGroundIsTheSameOnEveryBuild) {
  ASSERT_FALSE(Data.empty());
  // One changed byte fails this; the message prints the new hash in hex, the form of the constant.
  EXPECT_EQ(Fnv1a(Data), 0x27feb58b7fb0be60ull) << std::hex << Fnv1a(Data);

  auto terrain = std::make_unique<CTerrain>();
  // An identity table: entry n holds n.
  std::vector<int> table(64);
  for (size_t n = 0; n < table.size(); ++n) table[n] = int(n);
  ASSERT_EQ(terrain->ReadDataFromMemory(reinterpret_cast<const uint8_t*>(Data.data()),
                                        Data.size(), table),
            5);
  // World to lattice: 2.5 world units a vertex.
  auto height = [&](float x, float z) {
    // The casts drop the fraction, so no heights are interpolated: x 3930 gives vertex 1572, z
    // 4000 gives 1600.
    return terrain->GetVertexHeight(CTerrain::MakeVertexName(int(x / 2.5f), int(z / 2.5f)));
  };
  EXPECT_LT(height(3930, 4000), -3);  // the river bed
  EXPECT_GT(height(3860, 4080), 4);   // the west hill
  EXPECT_GT(height(4120, 4120), 3);   // the east rise
  // The cell at the river bed point above, at 10 world units a cell: 3930 / 10 and 4000 / 10.
  const sTerrainCell* river = terrain->GetCell(393, 400);
  ASSERT_NE(river, nullptr);
  EXPECT_NE(river->SecondTexture, 0);
}

}  // namespace
