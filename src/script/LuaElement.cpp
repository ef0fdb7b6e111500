#include "script/LuaElement.h"

#include <cstring>

#include "core/Stopwatch.h"
#include "script/LuaSystem.h"

CStopwatch* CLuaElement::EventWatch = nullptr;

namespace {

char* CopyTag(const char* tag) {
  if (!tag || !tag[0]) return nullptr;
  const size_t size = std::strlen(tag) + 1;
  char* copy = new char[size];
  std::memcpy(copy, tag, size);
  return copy;
}

}  // namespace

CLuaElement::CLuaElement(const CLuaElement& other) : Tag(CopyTag(other.Tag)) {}

CLuaElement& CLuaElement::operator=(const CLuaElement& other) {
  if (this != &other) SetTag(other.Tag);
  return *this;
}

CLuaElement::~CLuaElement() {
  gLua.RemoveMate(this, Tag);
  delete[] Tag;
}

void CLuaElement::SetTag(const char* tag) {
  char* copy = CopyTag(tag);
  delete[] Tag;
  Tag = copy;
}

void CLuaElement::CallScriptDelete() {
  if (EventWatch) EventWatch->Start();
  gLua.CallElementMethod(this, "delete");
  if (EventWatch) EventWatch->Stop();
}
