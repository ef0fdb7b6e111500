// The registry's cheap stand-in for a template whose file has not been read: the four header
// values of the file and nothing else. Every real template begins with the same values, so the
// registry reads them from whatever a slot holds and tells the two apart only by IsTemplate.
#pragma once

#include <cstdint>
#include <string>

#include "properties/Item.h"

class CTemplatePlug : public CItem {
  ITEM_CLASS(CTemplatePlug)

  static constexpr int kNameLength = 60;

  CTemplatePlug() = default;
  // The name is cut to its field; the registry refuses longer names before it gets here.
  CTemplatePlug(uint32_t kind, const char* internalName, int32_t version, const char* filePath);

  virtual bool IsTemplate() const { return false; }

  int32_t Type = 0;  // eObjectKind bits, as the file writes them
  char Name[kNameLength + 1] = "";  // internal name: the template's key
  int32_t Version = 0;
  // The ".tmpdata" file the slot was registered from, "(null)" for a built-in template.
  std::string FilePath = "(null)";
};

void DescribeTemplatePlug(CSchemaBuilder<CTemplatePlug>& fields);

// Whether the path is the "(null)" of a template that has no file.
bool IsNullTemplatePath(const std::string& path);
