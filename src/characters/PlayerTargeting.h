// The object manager's steps that read the characters: the player's aim and its accuracy, the
// automatic selection of target and usable object, the target marker's test and the characters'
// extra drawing. The manager reaches them through the character hooks.
#pragma once

class CBaseObject;
class CGameTime;
class CObjectManager;

// The aim ray along the game camera, the targetter's record and the accuracy built up on the
// aimed object, for the player's weapon (CObjectManager::UpdateTarget, once per frame).
void UpdateTarget(CObjectManager& m);
// The automatic selection of CObjectManager::UpdateAutoSelection, for the manager's player.
void UpdateAutoSelection(CObjectManager& m, const CGameTime& time);
// Whether the player may have the selected object marked: automatic targeting, a weapon with
// ammunition in hand, and a living character or a template that makes the object targetable.
bool IsMarkable(const CBaseObject& player, CBaseObject& candidate);
// The extra drawing of the characters that are on the Visible list.
void DrawCharacterExtras(CObjectManager& m, int stage);
