// Item classes for the property layer's tests, fuzz target and benchmark: one field of every type,
// a parent whose field the child shadows, and an embedded record.
#pragma once

#include <cstdint>
#include <string>

#include "core/Dynarray.h"
#include "properties/GridLists.h"
#include "properties/Item.h"

namespace test_support {

struct sTestVector {
  float x, y, z, w;
};

// Embedded by value in CTestItem.
class CTestRecord : public CItem {
  ITEM_CLASS(CTestRecord)
  int32_t Depth = 0;
  char Label[17] = "";  // a text field of 16
};

class CTestBase : public CItem {
  ITEM_CLASS(CTestBase)
  int32_t Count = 0;
  char Name[61] = "";  // a text field of 60
  float Speed = 0;
};

class CTestItem : public CTestBase {
  ITEM_CLASS(CTestItem)
  int GetItemType() const override { return ITEM_OBJECT; }
  void UpdateProperties() override { ++Updates; }

  int32_t BlockBegin = 0;
  sTestVector Position{0, 0, 0, 0};
  int32_t Count = 0;  // shadows CTestBase's "Count"
  int32_t Hidden = 0;
  int32_t Mode = 0;
  uint32_t Mask = 0;
  Dynarray<float> Factors;
  std::string Script;
  CGridLists Animations;
  CTestRecord Record;

  int Updates = 0;  // not described

  CTestItem() {
    Factors.Grow(3, true);
    Animations.Resize(5, 3);
  }
};

// Another class with some of the same names, for copies between classes.
class CTestOther : public CItem {
  ITEM_CLASS(CTestOther)
  float Speed = 0;
  char Name[61] = "";
  int32_t Hidden = 0;
  Dynarray<float> Factors;
  int32_t Depth = 0;
};

inline const char* const kTestModeNames[] = {"Standard", "Unique (1 instance)", nullptr};

inline void DescribeTestRecord(CSchemaBuilder<CTestRecord>& fields) {
  fields.Int<&CTestRecord::Depth>("Depth");
  fields.Chars<&CTestRecord::Label>("Label");
}

inline void DescribeTestBase(CSchemaBuilder<CTestBase>& fields) {
  fields.Int<&CTestBase::Count>("Count");
  fields.Chars<&CTestBase::Name>("Name");
  fields.Float<&CTestBase::Speed>("Speed");
}

inline void DescribeTestItem(CSchemaBuilder<CTestItem>& fields) {
  fields.Int<&CTestItem::BlockBegin>("s_testitem_blk1_begin", FIELD_BLOCK_MARKER);
  fields.Section("Test_properties");
  fields.Vector4<&CTestItem::Position>("Position");
  fields.Int<&CTestItem::Count>("Count");
  fields.Bool<&CTestItem::Hidden>("Hidden", FIELD_EDITOR);
  fields.Enum<&CTestItem::Mode>("Mode", kTestModeNames);
  fields.UInt<&CTestItem::Mask>("Mask", 2);
  fields.FloatArray<&CTestItem::Factors>("Factors");
  fields.String<&CTestItem::Script>("Script", FIELD_PLAIN, 1);
  fields.GridLists<&CTestItem::Animations>("Animations", FIELD_EDITOR);
  fields.SubRecord<&CTestItem::Record>("Record");
}

inline void DescribeTestOther(CSchemaBuilder<CTestOther>& fields) {
  fields.Float<&CTestOther::Speed>("Speed");
  fields.Chars<&CTestOther::Name>("Name");
  fields.Int<&CTestOther::Hidden>("Hidden");
  fields.FloatArray<&CTestOther::Factors>("Factors");
  fields.Int<&CTestOther::Depth>("Depth");
}

// The engine's schemas and the test classes', parents first.
inline void BuildTestSchemas() {
  BuildAllPropertySchemas();
  BuildItemSchema<CTestRecord, CItem>(DescribeTestRecord);
  BuildItemSchema<CTestBase, CItem>(DescribeTestBase);
  BuildItemSchema<CTestItem, CTestBase>(DescribeTestItem);
  BuildItemSchema<CTestOther, CItem>(DescribeTestOther);
}

}  // namespace test_support
