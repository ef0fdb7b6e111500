// Property schemas: every described item class has one static CPropertySchema, the ordered list
// of its own field descriptors with a link to its parent class's schema. Everything that reads,
// writes, copies or edits a field by name goes through them: the text form, CopyItemProperties,
// the settings sections, the console's settings commands and the scripts' attribute access.
//
// A class is described by a function that adds one line per field, in member order, naming the
// member itself; the member's type must match the field's storage:
//
//   void DescribeCamera(CSchemaBuilder<CCamera>& fields) {
//     fields.Int<&CCamera::cameraType>("cameraType");
//     fields.Vector4<&CCamera::camPosition>("camPosition");
//     fields.Float<&CCamera::camZoom>("camZoom");
//   }
//
// and the row CDescribedClassRow<CCamera, CItem, DescribeCamera> kRow("CCamera", 1) that the
// class's own file registers (DescribedClassRow.h) has BuildAllPropertySchemas link it in, in the
// table's order.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/Dynarray.h"
#include "properties/GridLists.h"
#include "properties/PropertyField.h"

class CItem;
class CTextReader;

class CPropertySchema {
 public:
  constexpr CPropertySchema() = default;
  ~CPropertySchema();  // frees the descriptors
  CPropertySchema(const CPropertySchema&) = delete;
  CPropertySchema& operator=(const CPropertySchema&) = delete;

  // Links a descriptor at the end of the list; the schema owns it from then on.
  void Append(CPropertyField* field);

  // Searches this schema's fields in order, entering sub-records where they stand (their own
  // fields only). On a hit `record` becomes the record that holds the field (the embedded record
  // for a field of a sub-record); on a miss it is left as it was and the result is null.
  const CPropertyField* FindField(std::string_view name, CItem*& record) const;
  const CPropertyField* FindField(std::string_view name, const CItem*& record) const;
  // The same search in this schema alone, without regard to case. Only the template files read
  // their inherited keys so; every other lookup compares exactly.
  const CPropertyField* FindFieldIgnoringCase(std::string_view name, CItem*& record) const;
  // The same search in this schema, then in each parent schema in turn; the first hit wins.
  const CPropertyField* FindFieldInChain(std::string_view name, CItem*& record) const;
  const CPropertyField* FindFieldInChain(std::string_view name, const CItem*& record) const;

  // Appends the field lines of the parent schemas and then of this one for the record:
  // "    <name> <value>\n" per field; sub-records give their own fields' lines, section headers
  // and block markers none. The closing "end-variables" is the caller's.
  void WriteFields(const CItem* record, std::string& text) const;
  void WriteFields(const CItem* record, std::FILE* file) const;

  // Reads field lines into the item, up to "end-variables" or the end of the text; a word that
  // names no field of the item is skipped. The caller runs UpdateProperties once the item is
  // complete.
  static void ReadFields(CItem* item, CTextReader& reader);

  CPropertyField* FirstField = nullptr;
  CPropertyField* LastField = nullptr;
  const CPropertySchema* Parent = nullptr;
  bool Built = false;  // the class's builder has added its fields
};

// Decomposes a pointer to a data member into its class and its type.
template <typename Pointer>
struct MemberPointerTraits;
template <typename Class, typename Type>
struct MemberPointerTraits<Type Class::*> {
  using ClassType = Class;
  using MemberType = Type;
};

template <auto Member>
void* LocateMember(CItem* record) {
  using Class = typename MemberPointerTraits<decltype(Member)>::ClassType;
  return &(static_cast<Class*>(record)->*Member);
}

template <auto Member>
CItem* LocateRecord(CItem* record) {
  using Class = typename MemberPointerTraits<decltype(Member)>::ClassType;
  return &(static_cast<Class*>(record)->*Member);
}

// Adds the descriptors of class C's own fields to its schema. Each call takes the member as a
// template argument (a member of C or of one of its bases) and checks at compile time that its
// storage fits the field type. The flag word is FIELD_PLAIN unless given.
template <typename C>
class CSchemaBuilder {
 public:
  explicit CSchemaBuilder(CPropertySchema& schema) : Schema(schema) {}

  // From here on, choices (Enum) refuse a number outside their value names and unsigned fields
  // (UInt) one at or past their category row's name count. Objects and templates index tables
  // with such values; the settings sections keep their own decoding and do not call this.
  void CheckChoiceRanges() { ChoicesChecked = true; }

  // Any record of four floats: a vector, a colour, float[4].
  template <auto Member>
  void Vector4(const char* name, int flag = FIELD_PLAIN) {
    using T = Storage<Member>;
    static_assert(sizeof(T) == 4 * sizeof(float) && std::is_trivially_copyable<T>::value,
                  "a four-float field needs a record of four floats");
    Add(new CVector4Field(name, Locate<Member>()), flag);
  }
  template <auto Member>
  void Int(const char* name, int flag = FIELD_PLAIN) {
    CheckStorage<Member, int32_t>();
    Add(new CIntField(name, Locate<Member>()), flag);
  }
  template <auto Member>
  void Float(const char* name, int flag = FIELD_PLAIN) {
    CheckStorage<Member, float>();
    Add(new CFloatField(name, Locate<Member>()), flag);
  }
  // A char[N + 1] member holds a text field of length N: its last byte stays 0.
  template <auto Member>
  void Chars(const char* name, int flag = FIELD_PLAIN) {
    using T = Storage<Member>;
    static_assert(std::is_array<T>::value && std::is_same<std::remove_extent_t<T>, char>::value &&
                      std::extent<T>::value >= 2,
                  "a text field needs a char array member");
    Add(new CCharsField(name, Locate<Member>(), int(std::extent<T>::value - 1)), flag);
  }
  template <auto Member>
  void Bool(const char* name, int flag = FIELD_PLAIN) {
    CheckStorage<Member, int32_t>();
    Add(new CBoolField(name, Locate<Member>()), flag);
  }
  template <auto Member>
  void Enum(const char* name, const char* const* valueNames, int flag = FIELD_PLAIN) {
    CheckStorage<Member, int32_t>();
    auto* field = new CEnumField(name, Locate<Member>(), valueNames);
    field->RangeChecked = ChoicesChecked;
    Add(field, flag);
  }
  void Section(const char* name) { Add(new CSectionField(name), FIELD_PLAIN); }
  template <auto Member>
  void UInt(const char* name, int categoryRow, int flag = FIELD_PLAIN) {
    CheckStorage<Member, uint32_t>();
    auto* field = new CUIntField(name, Locate<Member>(), categoryRow);
    field->RangeChecked = ChoicesChecked;
    Add(field, flag);
  }
  template <auto Member>
  void FloatArray(const char* name, int flag = FIELD_PLAIN) {
    CheckStorage<Member, Dynarray<float>>();
    Add(new CFloatArrayField(name, Locate<Member>()), flag);
  }
  template <auto Member>
  void String(const char* name, int flag = FIELD_PLAIN, int mark = 0) {
    CheckStorage<Member, std::string>();
    Add(new CStringField(name, Locate<Member>(), mark), flag);
  }
  template <auto Member>
  void GridLists(const char* name, int flag = FIELD_PLAIN) {
    CheckStorage<Member, CGridLists>();
    Add(new CGridListsField(name, Locate<Member>()), flag);
  }
  // An embedded item whose class has a schema of its own (T::Schema).
  template <auto Member>
  void SubRecord(const char* name, int flag = FIELD_PLAIN) {
    using T = Storage<Member>;
    static_assert(std::is_base_of<CItem, T>::value, "a sub-record is an item");
    Add(new CSubRecordField(name, Locate<Member>(), &LocateRecord<Member>, &T::Schema), flag);
  }

 private:
  template <auto Member>
  using Storage = typename MemberPointerTraits<decltype(Member)>::MemberType;

  template <auto Member>
  static CPropertyField::Locator Locate() {
    using Owner = typename MemberPointerTraits<decltype(Member)>::ClassType;
    static_assert(std::is_base_of<Owner, C>::value, "the member belongs to another class");
    return &LocateMember<Member>;
  }

  template <auto Member, typename Expected>
  static constexpr void CheckStorage() {
    static_assert(std::is_same<Storage<Member>, Expected>::value,
                  "the member's type does not match the field type");
  }

  void Add(CPropertyField* field, int flag) {
    static_assert(std::is_base_of<CItem, C>::value, "only items have schemas");
    assert(field->Name.size() <= 255 && "a name longer than a word is never read");
    field->Flag = flag;
    Schema.Append(field);
  }

  CPropertySchema& Schema;
  bool ChoicesChecked = false;
};

// Links class C's schema to its parent class's and, the first time only, adds C's own fields with
// `describe` (none for a class that describes no field of its own).
template <typename C, typename Parent>
void BuildItemSchema(void (*describe)(CSchemaBuilder<C>&) = nullptr) {
  static_assert(std::is_base_of<Parent, C>::value && !std::is_same<Parent, C>::value,
                "a schema's parent is a base class");
  C::Schema.Parent = &Parent::Schema;
  if (C::Schema.Built) return;
  C::Schema.Built = true;
  if (describe) {
    CSchemaBuilder<C> fields(C::Schema);
    describe(fields);
  }
}

// Fills every described class's schema; run once at start-up, before any settings, template or
// scene is read. A second run links the same parents again and adds nothing.
void BuildAllPropertySchemas();

// One row of the table of described classes that BuildAllPropertySchemas runs through, in its
// order: the class's name, its schema and what links and fills that schema. Each class registers
// its own row (DescribedClassRow.h).
struct sDescribedClass {
  const char* ClassName;
  CPropertySchema* Schema;
  void (*Build)();
};
// The table, parents before their children.
const sDescribedClass* GetDescribedClasses(int* count);
