// A template of the test's own that makes objects of one probe class, bound to it.
#pragma once

#include "world/templates/BaseTemplate.h"

namespace test_support {

template <class T>
class CMaker : public CBaseTemplate {
 public:
  explicit CMaker(const char* name) : CBaseTemplate(-1, name, nullptr) { Loaded = 1; }
  CBaseObject* CreateObject() override {
    auto* object = new T;
    object->BindTemplate(this);
    return object;
  }
};

}  // namespace test_support
