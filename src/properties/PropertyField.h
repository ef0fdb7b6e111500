// Field descriptors: one per described member of an item class, each of one of twelve types. The
// type decides how the member's value is written as text and read back; these rules are the whole
// text form of values, shared by settings files, templates, scenes, copies and console edits.
//
// A descriptor reaches its member through a locator made from the member itself (see
// PropertySchema.h), never by adding sizes to a class start. The record handed to a descriptor is
// the item that holds the member, or the embedded record that holds it for sub-record fields.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class CItem;
class CPropertySchema;

enum ePropertyType {
  PT_VECTOR4 = 0,
  PT_INT = 2,
  PT_FLOAT = 3,
  PT_CHARS = 5,
  PT_BOOL = 7,
  PT_ENUM = 9,
  PT_SECTION = 11,
  PT_UINT = 12,
  PT_FLOAT_ARRAY = 13,
  PT_STRING = 16,
  PT_GRID_LISTS = 18,
  PT_SUBRECORD = 19,
};

// Flag words. Only the block markers change anything: the text writer leaves them out.
enum : int {
  FIELD_PLAIN = 0,
  FIELD_SYSTEM = 1,        // values the system itself sets
  FIELD_EDITOR = 2,        // editor, window and start-up state
  FIELD_BLOCK_MARKER = 3,  // brackets members that a saved game stores as one block
};

// The first number of a grid-of-lists text; a text that does not begin with it leaves the grid
// as it was.
constexpr int kGridListsMarker = -2561;

class CPropertyField {
 public:
  // The address of the field's member within a record.
  using Locator = void* (*)(CItem* record);

  CPropertyField(const char* name, Locator locate);
  virtual ~CPropertyField() = default;
  CPropertyField(const CPropertyField&) = delete;
  CPropertyField& operator=(const CPropertyField&) = delete;

  virtual ePropertyType GetType() const = 0;
  // Sets the record's member from text: the rest of a line after the field's name, leading blanks
  // included. Text that is not a value of the type gives the type's fallback (0 for numbers).
  virtual void Parse(CItem* record, std::string_view text) const = 0;
  // Appends the record's member as text.
  virtual void Format(const CItem* record, std::string& text) const = 0;
  // The member's address (null for a section header, which has no member).
  void* GetAddress(CItem* record) const { return Locate ? Locate(record) : nullptr; }
  const void* GetAddress(const CItem* record) const {
    return GetAddress(const_cast<CItem*>(record));
  }

  std::string Name;  // compared exactly, case included
  int Flag = FIELD_PLAIN;
  CPropertyField* Next = nullptr;
  CPropertyField* Previous = nullptr;

 protected:
  template <typename T>
  T& Member(CItem* record) const {
    return *static_cast<T*>(Locate(record));
  }
  template <typename T>
  const T& Member(const CItem* record) const {
    return *static_cast<const T*>(Locate(const_cast<CItem*>(record)));
  }

 private:
  Locator Locate;
};

// Four floats: "%.16g %.16g %.16g %.16g" out, every value that cannot be read in is 0.
class CVector4Field : public CPropertyField {
 public:
  using CPropertyField::CPropertyField;
  ePropertyType GetType() const override { return PT_VECTOR4; }
  void Parse(CItem* record, std::string_view text) const override;
  void Format(const CItem* record, std::string& text) const override;
};

// A signed 32-bit integer, "%d" both ways; 0 when the text holds no number.
class CIntField : public CPropertyField {
 public:
  using CPropertyField::CPropertyField;
  ePropertyType GetType() const override { return PT_INT; }
  void Parse(CItem* record, std::string_view text) const override;
  void Format(const CItem* record, std::string& text) const override;
};

// An integer used as a flag: any integer read is kept, not only 0 and 1.
class CBoolField : public CIntField {
 public:
  using CIntField::CIntField;
  ePropertyType GetType() const override { return PT_BOOL; }
};

// An integer choice. The value names only label the values for the eye; the text holds the number.
// A range-checked choice refuses a number that names none of its values: code indexes tables with
// it, so it keeps what it held and the console says so.
class CEnumField : public CIntField {
 public:
  CEnumField(const char* name, Locator locate, const char* const* valueNames)
      : CIntField(name, locate), ValueNames(valueNames) {}
  ePropertyType GetType() const override { return PT_ENUM; }
  void Parse(CItem* record, std::string_view text) const override;

  // How many value names the field has.
  int GetValueCount() const;
  // The name of the value, null when the value names none.
  const char* GetValueName(int32_t value) const;

  const char* const* ValueNames;  // in value order, ended by a null entry
  bool RangeChecked = false;
};

// A float: "%.6f" out; in, the leading number of the text, 0 when there is none.
class CFloatField : public CPropertyField {
 public:
  using CPropertyField::CPropertyField;
  ePropertyType GetType() const override { return PT_FLOAT; }
  void Parse(CItem* record, std::string_view text) const override;
  void Format(const CItem* record, std::string& text) const override;
};

// Text of at most Length characters in a char[Length + 1] member whose last byte always stays 0,
// so the member is always a terminated string. Reading drops leading spaces (only the space
// itself), keeps at most Length characters and pads the rest with zeros.
class CCharsField : public CPropertyField {
 public:
  CCharsField(const char* name, Locator locate, int length)
      : CPropertyField(name, locate), Length(length) {}
  ePropertyType GetType() const override { return PT_CHARS; }
  void Parse(CItem* record, std::string_view text) const override;
  void Format(const CItem* record, std::string& text) const override;

  int Length;
};

// A header that opens a group of fields: no member, no text.
class CSectionField : public CPropertyField {
 public:
  explicit CSectionField(const char* name) : CPropertyField(name, nullptr) {}
  ePropertyType GetType() const override { return PT_SECTION; }
  void Parse(CItem*, std::string_view) const override {}
  void Format(const CItem*, std::string&) const override {}
};

// An unsigned 32-bit integer, "%u" both ways: "-1" reads as 4294967295. A range-checked one
// refuses a number at or past the current name count of its category row (the row's names are
// its values: code picks rows of other tables with it), keeps what it held and says so.
class CUIntField : public CPropertyField {
 public:
  CUIntField(const char* name, Locator locate, int categoryRow)
      : CPropertyField(name, locate), CategoryRow(categoryRow) {}
  ePropertyType GetType() const override { return PT_UINT; }
  void Parse(CItem* record, std::string_view text) const override;
  void Format(const CItem* record, std::string& text) const override;

  int CategoryRow;  // the category row whose names label the values
  bool RangeChecked = false;
};

// A Dynarray<float> whose size its owner sets: " %d %.16g" per element (index, value) out; in,
// the values of the index-value pairs fill the elements in order, the indexes serving only the
// reader's eye. The element count never changes; elements beyond the pairs keep their values.
class CFloatArrayField : public CPropertyField {
 public:
  using CPropertyField::CPropertyField;
  ePropertyType GetType() const override { return PT_FLOAT_ARRAY; }
  void Parse(CItem* record, std::string_view text) const override;
  void Format(const CItem* record, std::string& text) const override;
};

// A heap text in a std::string, empty when there is none. Reading drops leading spaces and keeps
// the rest of the line as it is.
class CStringField : public CPropertyField {
 public:
  CStringField(const char* name, Locator locate, int mark)
      : CPropertyField(name, locate), Mark(mark) {}
  ePropertyType GetType() const override { return PT_STRING; }
  void Parse(CItem* record, std::string_view text) const override;
  void Format(const CItem* record, std::string& text) const override;

  int Mark;  // a one-byte mark carried with the descriptor; nothing reads it
};

// A CGridLists whose size its owner sets: "-2561 " and then " row column count" and the values of
// every cell that holds a list. Reading fills the named cells inside the grid and keeps the
// others; the values of a cell outside it are read and dropped.
class CGridListsField : public CPropertyField {
 public:
  using CPropertyField::CPropertyField;
  ePropertyType GetType() const override { return PT_GRID_LISTS; }
  void Parse(CItem* record, std::string_view text) const override;
  void Format(const CItem* record, std::string& text) const override;
};

// An item embedded by value whose fields stand among those of the item that embeds it: it has no
// text of its own; the text form and the copy enter its schema instead.
class CSubRecordField : public CPropertyField {
 public:
  using RecordLocator = CItem* (*)(CItem* record);

  CSubRecordField(const char* name, Locator locate, RecordLocator locateRecord,
                  const CPropertySchema* schema)
      : CPropertyField(name, locate), LocateRecord(locateRecord), Schema(schema) {}
  ePropertyType GetType() const override { return PT_SUBRECORD; }
  void Parse(CItem*, std::string_view) const override {}
  void Format(const CItem*, std::string&) const override {}

  // The embedded record within the record that holds it.
  CItem* GetRecord(CItem* record) const { return LocateRecord(record); }
  const CItem* GetRecord(const CItem* record) const {
    return LocateRecord(const_cast<CItem*>(record));
  }

  const CPropertySchema* GetSchema() const { return Schema; }

 private:
  RecordLocator LocateRecord;
  const CPropertySchema* Schema;
};
