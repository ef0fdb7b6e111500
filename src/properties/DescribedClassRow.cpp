/*
 * Static registration objects chain themselves into a linked list, and the first request for the
 * table copies their rows into a sorted vector that serves all later calls.
 */
#include "properties/DescribedClassRow.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Constant-initialised, so it is null before the first row's static object is constructed,
// whichever file's objects start first.
const CDescribedClassRegistration* gFirstRow = nullptr;

// The table is built once, on the first call. A row registered after that joins the list but not
// the table, so nothing should ask for it while static objects are still being constructed.
const std::vector<sDescribedClass>& OrderedRows() {
  static const std::vector<sDescribedClass> rows = [] {
    std::vector<const CDescribedClassRegistration*> registered;
    for (auto* r = CDescribedClassRegistration::First(); r; r = r->Next) registered.push_back(r);
    // Equal orders fall back to the class name, so the result never depends on construction order.
    std::sort(registered.begin(), registered.end(), [](auto* a, auto* b) {
      return a->Order != b->Order ? a->Order < b->Order
                                  : std::strcmp(a->Row.ClassName, b->Row.ClassName) < 0;
    });
    std::vector<sDescribedClass> table;
    for (auto* r : registered) table.push_back(r->Row);
    return table;
  }();
  return rows;
}

}  // namespace

CDescribedClassRegistration::CDescribedClassRegistration(const sDescribedClass& row, int order)
    : Row(row), Order(order), Next(gFirstRow) {
  gFirstRow = this;
}

const CDescribedClassRegistration* CDescribedClassRegistration::First() { return gFirstRow; }

const sDescribedClass* GetDescribedClasses(int* count) {
  const std::vector<sDescribedClass>& rows = OrderedRows();
  *count = int(rows.size());
  // The vector is static and no longer changes, so the pointer stays valid between calls.
  return rows.data();
}

void BuildAllPropertySchemas() {
  for (const sDescribedClass& described : OrderedRows()) described.Build();
}
