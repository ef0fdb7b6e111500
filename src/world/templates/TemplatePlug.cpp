/*
 * Fills a placeholder's header values, describes three of them as system fields, and recognises
 * the path that means no file.
 */
#include "world/templates/TemplatePlug.h"

#include "properties/DescribedClassRow.h"

#include <cstdio>

CTemplatePlug::CTemplatePlug(uint32_t kind, const char* internalName, int32_t version,
                             const char* filePath)
    : Type(int32_t(kind)), Version(version), FilePath(filePath ? filePath : "(null)") {
  // Keeps at most 60 characters plus the terminator, so a 70-character name loses its last 10. A
  // null name becomes an empty one, since "%s" must not be given null.
  std::snprintf(Name, sizeof Name, "%s", internalName ? internalName : "");
}

void DescribeTemplatePlug(CSchemaBuilder<CTemplatePlug>& fields) {
  using P = CTemplatePlug;
  fields.Int<&P::Type>("Type", FIELD_SYSTEM);
  fields.Chars<&P::Name>("Name", FIELD_SYSTEM);
  fields.Int<&P::Version>("Version", FIELD_SYSTEM);
}

bool IsNullTemplatePath(const std::string& path) { return path == "(null)"; }

namespace {

// This class's row in the table of described classes.
const CDescribedClassRow<CTemplatePlug, CItem, DescribeTemplatePlug> kTemplatePlugRow(
    "CTemplatePlug", 2);

}  // namespace
