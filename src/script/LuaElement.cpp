/*
 * Stamps each element, keeps its own copy of a tag and passes its events to gLua, timed when a
 * stopwatch is set. Constructors enter address and stamp in a map, and the destructor removes
 * them. IsAlive looks there.
 */
#include "script/LuaElement.h"

#include <cstring>
#include <unordered_map>

#include "core/Stopwatch.h"
#include "script/BindingRuntime.h"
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

// Every live element with its stamp. Built on first use: elements may be made by static objects.
std::unordered_map<const CLuaElement*, uint64_t>& LiveElements() {
  // Never freed, so static elements destroyed at exit can still remove themselves.
  static auto* live = new std::unordered_map<const CLuaElement*, uint64_t>;
  return *live;
}

uint64_t NextLifeStamp = 1;

}  // namespace

CLuaElement::CLuaElement() : LifeStamp(NextLifeStamp++) { LiveElements()[this] = LifeStamp; }

CLuaElement::CLuaElement(const CLuaElement& other)
    : Tag(CopyTag(other.Tag)), LifeStamp(NextLifeStamp++) {
  LiveElements()[this] = LifeStamp;
}

// The pointer is only a key here and may dangle. If an element with stamp 5 dies and its address
// is reused with stamp 9, asking for 5 gives false.
bool CLuaElement::IsAlive(const CLuaElement* element, uint64_t stamp) {
  if (!element) return false;
  const auto& live = LiveElements();
  const auto found = live.find(element);
  return found != live.end() && found->second == stamp;
}

CLuaElement& CLuaElement::operator=(const CLuaElement& other) {
  // The target keeps its own stamp, so it stays alive for those who noted it.
  if (this != &other) SetTag(other.Tag);
  return *this;
}

CLuaElement::~CLuaElement() {
  LiveElements().erase(this);
  ++DepartureCount;
  // Tag is passed on here, so it is freed only afterwards.
  gLua.RemoveMate(this, Tag);
  delete[] Tag;
}

void CLuaElement::SetTag(const char* tag) {
  // Copied before the old text is freed, since the argument may be this element's own Tag.
  char* copy = CopyTag(tag);
  delete[] Tag;
  Tag = copy;
}

namespace {

// The event stopwatch around one script call.
class CEventTiming {
 public:
  explicit CEventTiming(CStopwatch* watch) : Watch(watch) {
    if (Watch) Watch->Start();
  }
  ~CEventTiming() {
    if (Watch) Watch->Stop();
  }
  CEventTiming(const CEventTiming&) = delete;
  CEventTiming& operator=(const CEventTiming&) = delete;

 private:
  CStopwatch* Watch;
};

}  // namespace

void CLuaElement::CallScriptDelete() { RaiseEvent("delete"); }

void CLuaElement::RaiseEvent(const char* name) {
  CEventTiming timing(EventWatch);
  gLua.CallElementMethod(this, name);
}

void CLuaElement::RaiseEventElement(const char* name, CLuaElement* other) {
  // RaiseEvent makes its own timing, so returning first keeps the watch from starting twice.
  if (!other) {
    RaiseEvent(name);
    return;
  }
  CEventTiming timing(EventWatch);
  gLua.CallElementMethodElement(this, name, other);
}

void CLuaElement::RaiseEventObject(const char* name, CBaseObject* object) {
  if (!object) {
    RaiseEvent(name);
    return;
  }
  CEventTiming timing(EventWatch);
  gLua.CallElementMethodObject(this, name, object);
}

void PushScriptElement(lua_State* L, CLuaElement* element) {
  const char* tag = element ? element->GetTag() : nullptr;
  PushScriptObjectWithTag(L, element, tag ? FindScriptTag(L, tag) : 0);
}
