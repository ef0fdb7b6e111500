// The rows of the template factory: a template kind and what makes a template of it. Each
// template class registers its row from a static object in its own .cpp:
//
//   const CTemplateClassRow<CPointLightTemplate> kKind(OBJ_LIGHT | OBJ_POINT_LIGHT);
//
// The kind asked for must be a row's kind exactly, and no two rows share a kind, so the rows'
// order (the order their static objects were constructed in) never changes an answer. The rows
// live in static libraries whose objects nothing else may reference: the build links those
// libraries whole (see CMakeLists.txt), else a kind would silently make nothing.
#pragma once

#include <cstdint>

class CBaseTemplate;

using TemplateMaker = CBaseTemplate* (*)(int index, const char* internalName, const char* path);

class CTemplateClassRegistration {
 public:
  CTemplateClassRegistration(uint32_t kind, TemplateMaker make);
  CTemplateClassRegistration(const CTemplateClassRegistration&) = delete;
  CTemplateClassRegistration& operator=(const CTemplateClassRegistration&) = delete;

  // The maker of the kind, null when no class registered it.
  static TemplateMaker Find(uint32_t kind);
  // The registered rows, most recently constructed first.
  static const CTemplateClassRegistration* First();

  const uint32_t Kind;
  const TemplateMaker Make;
  const CTemplateClassRegistration* const Next;
};

template <typename T>
class CTemplateClassRow : public CTemplateClassRegistration {
 public:
  explicit CTemplateClassRow(uint32_t kind) : CTemplateClassRegistration(kind, &MakeTemplate) {}

 private:
  static CBaseTemplate* MakeTemplate(int index, const char* internalName, const char* path) {
    return new T(index, internalName, path);
  }
};
