/*
 * Ties a section's lifetime to the manager's list, joining it on construction and leaving it on
 * destruction, and describes its name as a key.
 */
#include "properties/Feel.h"

#include <cstdio>

#include "properties/DescribedClassRow.h"
#include "properties/FeelManager.h"

CFeel::CFeel(eFeelFileKind kind, const char* name) : FileKind(kind) {
  if (gFeelManager) gFeelManager->Add(this);
  // A name longer than 60 characters is cut.
  std::snprintf(Name, sizeof Name, "%s", name);
}

CFeel::~CFeel() {
  if (Manager) Manager->Remove(this);
}

void DescribeFeel(CSchemaBuilder<CFeel>& fields) { fields.Chars<&CFeel::Name>("Name", FIELD_EDITOR); }

namespace {

// This class's row in the table of described classes.
const CDescribedClassRow<CFeel, CItem, DescribeFeel> kFeelRow("CFeel", 12);

}  // namespace
