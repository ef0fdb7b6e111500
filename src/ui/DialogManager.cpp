#include "ui/DialogManager.h"

CDialogManager gDialogManager;

void CDialogManager::Reset() {}
void CDialogManager::Unload() {}
