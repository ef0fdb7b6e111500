/*
 * Keeps sectors as a singly linked list that is searched and extended by walking Next.
 */
#include "world/Sector.h"

#include "world/SectorPortal.h"

// Filled in by sector compilation.
CSector::CSector(CTestBoxObject* boxObject, bool fill) : BoxObject(boxObject) {}

CSector::~CSector() {
  delete Portals;
  delete Next;
}

void CSector::Refile(CBaseObject* object) {}
void CSector::RemoveObject(CBaseObject* object) {}
CSector* CSector::FindContaining(const CVector3& point) { return nullptr; }

CSector* CSector::FindByBoxObject(CSector* chain, const CTestBoxObject* box) {
  for (CSector* s = chain; s; s = s->Next)
    if (s->BoxObject == box) return s;
  return nullptr;
}

// Appends at the tail. A sector that heads a chain brings its followers along; one already in this
// chain would close a loop.
void CSector::Link(CSector* sector) {
  CSector* last = this;
  while (last->Next) last = last->Next;
  last->Next = sector;
}
