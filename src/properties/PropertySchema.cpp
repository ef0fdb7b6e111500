/*
 * Keeps a class's field descriptors in a doubly linked list and uses it to find a field by name,
 * to write a record as text and to read one in. A lookup yields the descriptor and the record to
 * apply it to, since a sub-record's field lives in an embedded item. Chain searches go from a
 * schema up through its parents, while writing starts with the parents. Reading looks each word up
 * in the item's chain and hands the rest of the line to the descriptor found.
 */
#include "properties/PropertySchema.h"

#include "core/Console.h"
#include "core/TextReader.h"
#include "platform/Ascii.h"
#include "properties/Item.h"

namespace {

// The reader's bounds: a name is one word of at most 255 characters, a value the rest of its line
// up to 65,534 characters.
constexpr size_t kWordSize = 256;
constexpr size_t kMaxValueLength = 65534;

bool SameName(std::string_view a, std::string_view b) { return a == b; }

// The inner search works on a local copy of the record, so a miss inside a sub-record leaves the
// caller's pointer alone. Equal is passed down so that nested names are compared in the same way.
template <typename Record, bool (*Equal)(std::string_view, std::string_view) = SameName>
const CPropertyField* Find(const CPropertySchema& schema, std::string_view name, Record*& record) {
  for (const CPropertyField* field = schema.FirstField; field; field = field->Next) {
    if (field->GetType() == PT_SUBRECORD) {
      const auto* subRecord = static_cast<const CSubRecordField*>(field);
      Record* inner = subRecord->GetRecord(record);
      if (const CPropertyField* found = Find<Record, Equal>(*subRecord->GetSchema(), name, inner)) {
        record = inner;
        return found;
      }
    }
    if (Equal(field->Name, name)) return field;
  }
  return nullptr;
}

template <typename Record>
const CPropertyField* FindInChain(const CPropertySchema* schema, std::string_view name,
                                  Record*& record) {
  // Starting with the schema itself lets its field hide a parent's field of the same name.
  for (; schema; schema = schema->Parent) {
    if (const CPropertyField* found = Find(*schema, name, record)) return found;
  }
  return nullptr;
}

}  // namespace

CPropertySchema::~CPropertySchema() {
  while (FirstField) {
    // The link has to be read before the delete frees the descriptor that holds it.
    CPropertyField* next = FirstField->Next;
    delete FirstField;
    FirstField = next;
  }
}

// Both links are overwritten, so the descriptor must not be in another list.
void CPropertySchema::Append(CPropertyField* field) {
  field->Previous = LastField;
  field->Next = nullptr;
  if (LastField) {
    LastField->Next = field;
  } else {
    FirstField = field;
  }
  LastField = field;
}

const CPropertyField* CPropertySchema::FindField(std::string_view name, CItem*& record) const {
  return Find(*this, name, record);
}

const CPropertyField* CPropertySchema::FindField(std::string_view name,
                                                 const CItem*& record) const {
  return Find(*this, name, record);
}

const CPropertyField* CPropertySchema::FindFieldIgnoringCase(std::string_view name,
                                                             CItem*& record) const {
  return Find<CItem, EqualsNoCase>(*this, name, record);
}

const CPropertyField* CPropertySchema::FindFieldInChain(std::string_view name,
                                                        CItem*& record) const {
  return FindInChain(this, name, record);
}

const CPropertyField* CPropertySchema::FindFieldInChain(std::string_view name,
                                                        const CItem*& record) const {
  return FindInChain(this, name, record);
}

void CPropertySchema::WriteFields(const CItem* record, std::string& text) const {
  // Parents go first: the lines of CFeel's schema come before those of CRenderingFeel's.
  if (Parent) Parent->WriteFields(record, text);
  for (const CPropertyField* field = FirstField; field; field = field->Next) {
    const ePropertyType type = field->GetType();
    if (type == PT_SUBRECORD) {
      const auto* subRecord = static_cast<const CSubRecordField*>(field);
      subRecord->GetSchema()->WriteFields(subRecord->GetRecord(record), text);
      continue;
    }
    // The flag is compared as a whole, so a block marker must carry exactly this value to be left
    // out.
    if (type == PT_SECTION || field->Flag == FIELD_BLOCK_MARKER) continue;
    text += "    ";
    text += field->Name;
    text += ' ';
    field->Format(record, text);
    text += '\n';
  }
}

void CPropertySchema::WriteFields(const CItem* record, std::FILE* file) const {
  std::string text;
  WriteFields(record, text);
  std::fwrite(text.data(), 1, text.size(), file);
}

void CPropertySchema::ReadFields(CItem* item, CTextReader& reader) {
  const CPropertySchema* schema = item->GetSchema();
  char word[kWordSize];
  std::string value;  // grows to the longest value of the block, up to the bound
  for (;;) {
    bool wordCut = false;
    if (!reader.ReadWord(word, sizeof word, &wordCut)) return;
    // A word longer than any name names no field.
    if (wordCut) continue;
    const std::string_view name(word);
    if (name == "end-variables") return;
    // Words that name no field are skipped one at a time, so the words of such a line's value are
    // looked up as names in turn.
    CItem* record = item;
    // A hit in a sub-record moves the record pointer into the embedded item, so each word starts
    // again from the item itself.
    const CPropertyField* field = schema->FindFieldInChain(name, record);
    if (!field) continue;
    bool valueCut = false;
    reader.ReadRestOfLine(value, kMaxValueLength, &valueCut);
    if (valueCut) {
      CConsole::print(2, "The value of %s is longer than %d characters; the rest is dropped",
                      field->Name.c_str(), int(kMaxValueLength));
    }
    // A cut value is still parsed, from the part that was kept.
    field->Parse(record, value);
  }
}
