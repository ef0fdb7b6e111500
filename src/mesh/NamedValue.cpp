/*
 * Copies the name within its limit; the zeroed array supplies the terminator.
 */
#include "mesh/NamedValue.h"

#include <cstring>

CNamedValue::CNamedValue(const char* valueName, int32_t valueId) : id(valueId) {
  if (valueName) std::strncpy(name, valueName, kNameSize - 1);
}
