// Templates that make objects of one engine class under a script class of the test's choice, for
// the binding tests of the object kinds.
#pragma once

#include "world/templates/BaseTemplate.h"

namespace test_support {

// Mesh kinds draw nothing in these tests; the others are left as they are.
template <class T>
class CDrawless : public T {
 public:
  void Draw(int) override {}
};

// Objects of class T under the script class; Base gives the template's own kind and settings.
template <class T, class Base = CBaseTemplate>
class CKindTemplate : public Base {
 public:
  CKindTemplate(const char* name, const char* scriptClass) : Base(-1, name, nullptr) {
    this->Loaded = 1;
    this->LUA_class = scriptClass;
  }
  CBaseObject* CreateObject() override {
    auto* object = new CDrawless<T>;
    object->BindTemplate(this);
    return object;
  }
};

}  // namespace test_support
