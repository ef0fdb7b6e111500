#include "properties/Item.h"

#include "properties/DescribedClassRow.h"

namespace {

// Copies the fields of one schema (its own list only), entering sub-records depth first.
void CopyFields(const CPropertySchema& schema, CItem* destination, const CItem* sourceRecord,
                std::string& text) {
  for (const CPropertyField* field = schema.FirstField; field; field = field->Next) {
    if (field->GetType() == PT_SUBRECORD) {
      const auto* subRecord = static_cast<const CSubRecordField*>(field);
      CopyFields(*subRecord->GetSchema(), destination, subRecord->GetRecord(sourceRecord), text);
      continue;
    }
    if (field->Name == "Name") continue;
    CItem* destinationRecord = destination;
    const CPropertyField* target =
        destination->GetSchema()->FindFieldInChain(field->Name, destinationRecord);
    if (!target) continue;
    text.clear();
    field->Format(sourceRecord, text);
    target->Parse(destinationRecord, text);
  }
}

}  // namespace

void CopyItemProperties(CItem* destination, const CItem* source) {
  std::string text;  // grows to the longest value: arrays and grids have no fixed bound
  for (const CPropertySchema* schema = source->GetSchema(); schema; schema = schema->Parent)
    CopyFields(*schema, destination, source, text);
}

std::string IncrementNameNumber(std::string_view name) {
  size_t digits = name.size();
  while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
  std::string result(name.substr(0, digits));
  if (digits == name.size()) return result + "-0";
  // The number is counted on as text, so a number of any length goes on growing.
  std::string_view number = name.substr(digits);
  const size_t significant = number.find_first_not_of('0');
  std::string next(significant == std::string_view::npos ? "0" : number.substr(significant));
  size_t i = next.size();
  while (i > 0 && next[i - 1] == '9') next[--i] = '0';
  if (i == 0) {
    next.insert(next.begin(), '1');
  } else {
    ++next[i - 1];
  }
  return result + next;
}

namespace {

// CItem is the root of the table of described classes: its schema has no parent and no field.
void BuildItem() {
  CItem::Schema.Parent = nullptr;
  CItem::Schema.Built = true;
}

const CDescribedClassRegistration kItemRow({"CItem", &CItem::Schema, &BuildItem}, 0);

}  // namespace
