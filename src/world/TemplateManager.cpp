#include "world/TemplateManager.h"

CTemplateManager* gTemplateManager = nullptr;

void CTemplateManager::RegisterBuiltinTemplates() {}
void CTemplateManager::RegisterTemplate(const char* folder, int mode) {}
void CTemplateManager::ReportLoadingDone() {}
