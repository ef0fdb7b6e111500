/*
 * Keeps the global registry pointer and a slot table searched by index or name.
 */
#include "world/TemplateManager.h"

#include <cstring>

#include "world/BaseTemplate.h"

CTemplateManager* gTemplateManager = nullptr;

void CTemplateManager::RegisterBuiltinTemplates() {}
void CTemplateManager::RegisterTemplate(const char* folder, int mode) {}
void CTemplateManager::ReportLoadingDone() {}

// The template must not be null: it is told its slot so that it can be found from either side.
int CTemplateManager::AddTemplate(CBaseTemplate* t) {
  const int index = Slots.Add(t);
  t->SlotIndex = index;
  return index;
}

CBaseTemplate* CTemplateManager::GetTemplate(int index) const {
  return index >= 0 && index < Slots.count ? Slots.data[index] : nullptr;
}

// With duplicate names the lowest slot wins; null slots are stepped over.
int CTemplateManager::FindTemplateByInternalName(const char* name) const {
  for (int i = 0; i < Slots.count; ++i)
    if (Slots.data[i] && std::strcmp(Slots.data[i]->Name, name) == 0) return i;
  return -1;
}
