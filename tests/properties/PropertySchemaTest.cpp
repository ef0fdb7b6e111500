// Schemas: building, lookup by name through parents and sub-records.
#include "properties/PropertySchema.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

#include "properties/Feel.h"
#include "properties/Item.h"
#include "support/TestItems.h"

using namespace test_support;

namespace {

// Lookups start at the test item's own schema and may go on to parents and into sub-records. Each
// test gets a fresh item, while the schemas are static and shared by the tests, so a test must not
// change them.
class PropertySchemaTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { BuildTestSchemas(); }

  // The field of that name and the record that holds it, as the text reader finds them.
  const CPropertyField* Find(const char* name, CItem*& record) {
    // The record is set back to the whole item on each call, since an earlier lookup may have left
    // it pointing at a sub-record. Pass the updated record to GetAddress together with the field
    // found; the two belong together.
    record = &item;
    return item.GetSchema()->FindFieldInChain(name, record);
  }

  CTestItem item;
};

// Counts the fields a schema describes itself by following Next until null. Parents are not
// visited, and a sub-record counts as one field.
int FieldCount(const CPropertySchema& schema) {
  int count = 0;
  for (const CPropertyField* field = schema.FirstField; field; field = field->Next) ++count;
  return count;
}

TEST_F(PropertySchemaTest, ItemAnswersItsClassAndSchema) {
  CItem plain;
  EXPECT_STREQ("CItem", plain.GetClassName());
  EXPECT_EQ(&CItem::Schema, plain.GetSchema());
  EXPECT_EQ(ITEM_PLAIN, plain.GetItemType());
  EXPECT_EQ(nullptr, CItem::Schema.FirstField);
  EXPECT_EQ(nullptr, CItem::Schema.Parent);

  EXPECT_STREQ("CTestItem", item.GetClassName());
  EXPECT_EQ(&CTestItem::Schema, item.GetSchema());
  // The links run from CTestItem through CTestBase to CItem, whose null parent ends a lookup that
  // finds nothing.
  EXPECT_EQ(&CTestBase::Schema, CTestItem::Schema.Parent);
  EXPECT_EQ(&CItem::Schema, CTestBase::Schema.Parent);
}

TEST_F(PropertySchemaTest, SecondBuildAddsNothing) {
  const int own = FieldCount(CTestItem::Schema);
  const int base = FieldCount(CTestBase::Schema);
  // Nine of these are the rows of the descriptor table below that CTestItem describes itself;
  // "Count" and "Record" make eleven. "Name" and "Speed" belong to the parent. A new field in
  // CTestItem changes this number.
  ASSERT_EQ(11, own);
  BuildTestSchemas();
  // Both ways of building run again, and a build that appended the fields once more would raise
  // the eleven to twenty-two.
  BuildAllPropertySchemas();
  EXPECT_EQ(own, FieldCount(CTestItem::Schema));
  EXPECT_EQ(base, FieldCount(CTestBase::Schema));
  EXPECT_EQ(0, FieldCount(CItem::Schema));
  EXPECT_EQ(&CTestBase::Schema, CTestItem::Schema.Parent);
  // The list is linked both ways.
  EXPECT_EQ(nullptr, CTestItem::Schema.FirstField->Previous);
  // Going one step back from the last field and forward again must return to it, which needs a
  // list of at least two fields.
  EXPECT_EQ(CTestItem::Schema.LastField->Previous->Next, CTestItem::Schema.LastField);
}

TEST_F(PropertySchemaTest, OwnFieldWinsOverParents) {
  CItem* record = nullptr;
  const CPropertyField* count = Find("Count", record);
  ASSERT_NE(nullptr, count);
  EXPECT_EQ(&item, record);
  EXPECT_EQ(&item.Count, count->GetAddress(record));
  // The object holds two members called Count, one from each class. Comparing addresses tells them
  // apart even while their values are equal.
  EXPECT_NE(static_cast<void*>(&static_cast<CTestBase&>(item).Count), count->GetAddress(record));

  // A field only the parent describes is found in the same object.
  const CPropertyField* speed = Find("Speed", record);
  ASSERT_NE(nullptr, speed);
  EXPECT_EQ(&item, record);
  EXPECT_EQ(&item.Speed, speed->GetAddress(record));
}

TEST_F(PropertySchemaTest, SubRecordFieldIsFoundWithTheRecordAdvanced) {
  CItem* record = nullptr;
  const CPropertyField* depth = Find("Depth", record);
  ASSERT_NE(nullptr, depth);
  // The record now points at the embedded Record, so the field's address is worked out from there;
  // with the outer item it would point at the wrong memory.
  EXPECT_EQ(static_cast<CItem*>(&item.Record), record);
  EXPECT_EQ(&item.Record.Depth, depth->GetAddress(record));

  // The sub-record's own name is found only because its record has no field of that name.
  const CPropertyField* sub = Find("Record", record);
  ASSERT_NE(nullptr, sub);
  EXPECT_EQ(PT_SUBRECORD, sub->GetType());
  EXPECT_EQ(&item, record);
}

TEST_F(PropertySchemaTest, NamesCompareExactly) {
  CItem* record = nullptr;
  EXPECT_NE(nullptr, Find("Name", record));
  for (const char* name : {"name", "NAME", "Name ", "Nam", "", "Names"}) {
    // Reset by hand because this loop calls the schema directly, without the helper. "Nam" and
    // "Names" catch a comparison of beginnings only, and "Name " one that trims blanks.
    record = &item;
    EXPECT_EQ(nullptr, item.GetSchema()->FindFieldInChain(name, record)) << name;
    EXPECT_EQ(&item, record) << "a miss leaves the record as it was";
  }
}

TEST_F(PropertySchemaTest, FindFieldSearchesOneSchemaOnly) {
  CItem* record = &item;
  // "Speed" is described by the parent, which this call does not visit, yet "Depth" is found
  // because sub-records are searched as part of the schema itself.
  EXPECT_EQ(nullptr, CTestItem::Schema.FindField("Speed", record));
  EXPECT_NE(nullptr, CTestItem::Schema.FindField("Depth", record));
  EXPECT_EQ(static_cast<CItem*>(&item.Record), record);
}

TEST_F(PropertySchemaTest, DescriptorsCarryTypeFlagAndExtra) {
  struct Expected {
    const char* name;
    ePropertyType type;
    int flag;
  };
  const Expected table[] = {
      {"s_testitem_blk1_begin", PT_INT, FIELD_BLOCK_MARKER},
      {"Test_properties", PT_SECTION, FIELD_PLAIN},
      {"Position", PT_VECTOR4, FIELD_PLAIN},
      {"Hidden", PT_BOOL, FIELD_EDITOR},
      {"Mode", PT_ENUM, FIELD_PLAIN},
      {"Mask", PT_UINT, FIELD_PLAIN},
      {"Factors", PT_FLOAT_ARRAY, FIELD_PLAIN},
      {"Script", PT_STRING, FIELD_PLAIN},
      {"Animations", PT_GRID_LISTS, FIELD_EDITOR},
      {"Name", PT_CHARS, FIELD_PLAIN},
      {"Speed", PT_FLOAT, FIELD_PLAIN},
  };
  for (const Expected& expected : table) {
    CItem* record = nullptr;
    const CPropertyField* field = Find(expected.name, record);
    ASSERT_NE(nullptr, field) << expected.name;
    EXPECT_EQ(expected.type, field->GetType()) << expected.name;
    EXPECT_EQ(expected.flag, field->Flag) << expected.name;
  }
  CItem* record = nullptr;
  // These casts are unchecked, so each holds only while the field keeps its descriptor class; a
  // field whose type changes needs its cast changed here too.
  EXPECT_EQ(60, static_cast<const CCharsField*>(Find("Name", record))->Length);
  EXPECT_EQ(16, static_cast<const CCharsField*>(Find("Label", record))->Length);
  EXPECT_STREQ("Unique (1 instance)",
               static_cast<const CEnumField*>(Find("Mode", record))->ValueNames[1]);
  EXPECT_EQ(2, static_cast<const CUIntField*>(Find("Mask", record))->CategoryRow);
  EXPECT_EQ(1, static_cast<const CStringField*>(Find("Script", record))->Mark);
  EXPECT_EQ(&CTestRecord::Schema,
            static_cast<const CSubRecordField*>(Find("Record", record))->GetSchema());
  // A section heading stands for no stored value, so it has no address. Code that walks the fields
  // must allow for null here.
  EXPECT_EQ(nullptr, Find("Test_properties", record)->GetAddress(record));
}

// This floor's own rows, registered from files nothing else in this program references: the item
// root and the settings sections, in the table's order, each built and linked to its parent.
TEST(DescribedClassesTest, TheSettingsSectionsRegisterThemselvesInTheTablesOrder) {
  BuildAllPropertySchemas();
  const struct {
    const char* name;
    const char* parent;
  } expected[] = {{"CItem", nullptr},           {"CFeel", "CItem"},
                  {"CMainFeel", "CFeel"},       {"CEngineFeel", "CFeel"},
                  {"CRenderingFeel", "CFeel"},  {"CEditFeel", "CFeel"},
                  {"CSceneMainFeel", "CFeel"},  {"CGameFeel", "CFeel"},
                  {"CGameDebugFeel", "CFeel"},  {"CGlobalFeel", "CFeel"},
                  {"CUserInterfaceFeel", "CFeel"}};
  int count = 0;
  const sDescribedClass* classes = GetDescribedClasses(&count);
  // Must stop the test on a mismatch, because the loop below indexes the expected rows with the
  // table's count.
  ASSERT_EQ(count, int(std::size(expected)));
  // Finds a schema by class name in the registered table itself, and gives null when no row has
  // that name.
  auto schemaOf = [&](const char* name) -> const CPropertySchema* {
    for (int i = 0; i < count; ++i)
      if (std::strcmp(classes[i].ClassName, name) == 0) return classes[i].Schema;
    return nullptr;
  };
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_STREQ(classes[i].ClassName, expected[i].name);
    EXPECT_TRUE(classes[i].Schema->Built);
    // Parents are compared as pointers, so a link to a second schema object with the same fields
    // would fail. CItem, the root, expects null.
    EXPECT_EQ(classes[i].Schema->Parent, expected[i].parent ? schemaOf(expected[i].parent) : nullptr);
  }
  EXPECT_EQ(schemaOf("CFeel"), &CFeel::Schema);
}

}  // namespace
