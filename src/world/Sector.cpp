#include "world/Sector.h"

CSector::~CSector() { delete Next; }
void CSector::Refile(CBaseObject* object) {}
void CSector::RemoveObject(CBaseObject* object) {}
