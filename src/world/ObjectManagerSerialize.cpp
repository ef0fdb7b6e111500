#include "core/ChunkFile.h"
#include "world/ObjectManager.h"

// The objects' own items come with the objects' saving; until then a saved game keeps no
// objects and a loaded one starts with the scene root alone.
void CObjectManager::Serialize(CChunkFile& file) {}
