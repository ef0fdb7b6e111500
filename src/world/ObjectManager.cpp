#include "world/ObjectManager.h"

CObjectManager* gObjectManager = nullptr;

void CObjectManager::Init() {}
void CObjectManager::Destroy() {}
void CObjectManager::GameUpdate(float stepSeconds, const CGameTime& frameTime) {
  GameUpdateCount++;
}
// An empty scene has nothing to start and starts.
bool CObjectManager::BeginGame(const CGameTime& t, int loaderMode) { return true; }
void CObjectManager::BeginGameForObjects(const CGameTime& t) {}
void CObjectManager::RenderPass(int view, int passKind) {}
