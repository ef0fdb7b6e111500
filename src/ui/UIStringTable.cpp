#include "ui/UIStringTable.h"

CUIStringTable gUIStringTable;

void CUIStringTable::Clear() {
  for (sUIString& entry : Entries) {
    delete[] entry.Identifier;
    delete[] entry.Text;
  }
  Entries.Clear();
}
