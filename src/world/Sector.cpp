#include "world/Sector.h"

CSector::~CSector() { delete Next; }
void CSector::Refile(CBaseObject* object) {}
void CSector::RemoveObject(CBaseObject* object) {}

CSector* CSector::FindByBoxObject(CSector* chain, const CTestBoxObject* box) {
  for (CSector* s = chain; s; s = s->Next)
    if (s->BoxObject == box) return s;
  return nullptr;
}
