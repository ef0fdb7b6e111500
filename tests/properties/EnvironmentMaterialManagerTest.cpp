/*
 * Checks the text form and the file handling of the environment material list. The text tests feed
 * strings through a CTextReader into Read, then compare the records, the logged lines and the
 * Changed flag. Read appends to what the list holds, and Write gives the total count, the records
 * and an end line. The file test runs Load, Add and Save on one list in turn, so each step rests
 * on what the previous one left in memory and on disk.
 */
#include "properties/EnvironmentMaterialManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GlobalsListTest.h"
#include "core/TextReader.h"

namespace {

using namespace filetest;

struct Material {
  int id;
  std::string name;
  bool operator==(const Material& other) const { return id == other.id && name == other.name; }
};

void PrintTo(const Material& material, std::ostream* out) {
  *out << material.id << " " << material.name;
}

// Copies the records out so that whole lists compare in one EXPECT_EQ; gtest finds PrintTo through
// Material's namespace when it reports a mismatch.
std::vector<Material> Records(const CEnvironmentMaterialManager& list) {
  std::vector<Material> records;
  for (const sEnvironmentMaterial& record : list.Records)
    records.push_back({record.Id, record.Name});
  return records;
}

void ReadText(CEnvironmentMaterialManager& list, const std::string& text) {
  CTextReader reader(text);
  list.Read(reader);
}

// A record needs a number and then a name: "Wood 1" ends the list, so Metal after it is not read
// although the count is 3. A negative or unreadable count gives no records. The NUL case passes
// its length of 19, since a plain literal would end at the NUL.
TEST(EnvironmentMaterialManagerText, ReadStopsAtTheEndLineOrTheCount) {
  const std::string longName(70, 'n');
  struct Case {
    std::string text;
    std::vector<Material> expected;
  } cases[] = {
      {"5\n0 Stone\n1 Wood\n2 Metal\n*end\n", {{0, "Stone"}, {1, "Wood"}, {2, "Metal"}}},
      {"2\r\n0 Stone\r\n1 Wood\r\n2 Metal\r\n*end\r\n", {{0, "Stone"}, {1, "Wood"}}},
      {"3\n0 Stone\n1", {{0, "Stone"}}},  // an id without a name ends the list
      {"3\n0 Stone\nWood 1\n2 Metal\n", {{0, "Stone"}}},
      {"-4\n0 Stone\n", {}},
      {"many\n0 Stone\n", {}},
      {"99999999999\n0 Stone\n*end\n", {{0, "Stone"}}},  // saturates, bounded by the text
      {"", {}},
      {std::string("2\n0 Stone\n1 \0\n*end\n", 19), {{0, "Stone"}}},  // a name of only a NUL
      {"2\n0 " + longName + "\n1 Wood\n", {{0, std::string(59, 'n')}, {1, "Wood"}}},
      {"2\n0 Stone\n7 Wood\n", {{0, "Stone"}, {7, "Wood"}}},  // kept, with an error line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    CEnvironmentMaterialManager list;
    // Starts as true so that the false below shows Read itself cleared it.
    list.Changed = true;
    testing::internal::CaptureStderr();
    ReadText(list, c.text);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Records(list), c.expected);
    EXPECT_FALSE(list.Changed);
    if (c.text.find("7 Wood") != std::string::npos) {
      EXPECT_NE(log.find("\"Wood\" has the id 7 at position 1"), std::string::npos) << log;
    }
    if (c.text.find(longName) != std::string::npos) {
      EXPECT_NE(log.find("cut to 59 characters"), std::string::npos) << log;
    }
  }
}

TEST(EnvironmentMaterialManagerText, ReadAppendsAndWriteReadsBack) {
  CEnvironmentMaterialManager list;
  ReadText(list, "1\n0 Stone\n*end\n");
  ReadText(list, "1\n1 Wood\n*end\n");
  std::string text;
  list.Write(text);
  EXPECT_EQ(text, "2\n0 Stone\n1 Wood\n*end\n");
  CEnvironmentMaterialManager again;
  ReadText(again, text);
  EXPECT_EQ(Records(again), Records(list));
}

// Ids 0, 1 and 3 leave 2 free, while 5 and -1 leave 0, so neither the highest id nor the record
// count decides. The doubled 0 in the last case still gives 2.
TEST(EnvironmentMaterialManagerText, AddTakesTheSmallestUnusedId) {
  struct Case {
    std::string text;
    int expected;
  } cases[] = {
      {"3\n0 a\n1 b\n2 c\n", 3}, {"3\n0 a\n1 b\n3 c\n", 2}, {"0\n", 0},
      {"2\n5 a\n-1 b\n", 0},     {"3\n0 a\n0 b\n1 c\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    CEnvironmentMaterialManager list;
    testing::internal::CaptureStderr();
    ReadText(list, c.text);
    testing::internal::GetCapturedStderr();
    const int before = list.Records.count;
    list.Add("Sand");
    ASSERT_EQ(list.Records.count, before + 1);
    EXPECT_EQ(list.Records[before].Id, c.expected);
    EXPECT_STREQ(list.Records[before].Name, "Sand");
    EXPECT_TRUE(list.Changed);
  }
  CEnvironmentMaterialManager list;
  list.Add(nullptr);
  EXPECT_EQ(list.Records.count, 0);
  EXPECT_FALSE(list.Changed);
  list.Add(std::string(80, 'x').c_str());
  EXPECT_EQ(std::string(list.Records[0].Name), std::string(59, 'x'));
}

// These helpers hide the base class's functions of the same names, so the calls must be qualified
// to reach the versions that take a file name.
class EnvironmentMaterialManagerTest : public GlobalsListTest {
 protected:
  fs::path ListFile() const { return GlobalsListTest::ListFile("Material.set"); }
  std::string ListText() const { return GlobalsListTest::ListText("Material.set"); }
};

TEST_F(EnvironmentMaterialManagerTest, LoadAndSave) {
  CEnvironmentMaterialManager list;
  list.Load();  // no file: an empty list, without a word
  EXPECT_EQ(list.Records.count, 0);
  EXPECT_EQ(list.Path, Data() + "\\Globals\\Material.set");

  WriteText(ListFile(), "2\n0 Stone\n1 Wood\n*end\n");
  // Moves the file's time ten seconds back, so that a rewrite by the Save below would show even on
  // a coarse file clock.
  const auto written = fs::last_write_time(ListFile()) - std::chrono::seconds(10);
  fs::last_write_time(ListFile(), written);
  list.Load();
  ASSERT_EQ(list.Records.count, 2);
  list.Save();  // unchanged: nothing is written
  EXPECT_EQ(fs::last_write_time(ListFile()), written);

  list.Add("Metal");
  testing::internal::CaptureStderr();
  list.Save();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(ListText(), "3\n0 Stone\n1 Wood\n2 Metal\n*end\n");
  EXPECT_TRUE(list.Changed);  // saving does not clear it
  // The old list went to the backup folder.
  const std::vector<uint8_t> backup = ReadBytes(Root / "data/Backup/Globals/Material.set");
  EXPECT_EQ(std::string(backup.begin(), backup.end()), "2\n0 Stone\n1 Wood\n*end\n");

  // Someone else changed the file meanwhile: a warning, then this list wins.
  WriteText(ListFile(), "1\n0 Mud\n*end\n");
  // Sets a time that surely differs from that of the list's own save a moment ago; two quick
  // writes could otherwise share one.
  fs::last_write_time(ListFile(), written);
  list.Add("Water");
  testing::internal::CaptureStderr();
  list.Save();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("No wlasnie!!!! W czasie gdy Ty zmieniales materialy"), std::string::npos)
      << log;
  EXPECT_EQ(ListText(), "4\n0 Stone\n1 Wood\n2 Metal\n3 Water\n*end\n");
}

}  // namespace
