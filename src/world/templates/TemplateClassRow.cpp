#include "world/templates/TemplateClassRow.h"

namespace {

// Constant-initialised, so it is null before the first row's static object is constructed,
// whichever file's objects start first.
const CTemplateClassRegistration* gFirstRow = nullptr;

}  // namespace

CTemplateClassRegistration::CTemplateClassRegistration(uint32_t kind, TemplateMaker make)
    : Kind(kind), Make(make), Next(gFirstRow) {
  gFirstRow = this;
}

TemplateMaker CTemplateClassRegistration::Find(uint32_t kind) {
  for (const CTemplateClassRegistration* row = gFirstRow; row; row = row->Next)
    if (row->Kind == kind) return row->Make;
  return nullptr;
}

const CTemplateClassRegistration* CTemplateClassRegistration::First() { return gFirstRow; }
