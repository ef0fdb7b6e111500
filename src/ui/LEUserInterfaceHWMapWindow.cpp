/*
 * Draws one shared indicator picture again and again, once for each listed character that passes
 * the filters. Each turn overwrites the picture's position, rotation, colour and scale and draws
 * it at once through RenderFreeChild, so nothing is kept per character.
 */
#include "ui/LEUserInterfaceHWMapWindow.h"

#include <cmath>

#include "characters/BaseCharacterObject.h"
#include "ui/LEUserInterfaceBioRadar.h"
#include "ui/LEUserInterfacePicture.h"
#include "world/manager/ObjectManager.h"

CLEUserInterfaceHWMapWindow::CLEUserInterfaceHWMapWindow() {
  SetTag("CLEUserInterfaceHWMapWindow");
}

void CLEUserInterfaceHWMapWindow::RenderEnemyIndicators(const CVector2& centre, float cosA,
                                                        float sinA, float s,
                                                        CLEUserInterfacePicture* indicator,
                                                        const CVector2& mapSize,
                                                        float rotationOffset) {
  CObjectManager* manager = gObjectManager;
  if (!indicator || !manager || !manager->PlayerCharacters.first) return;
  const CListedCharacter* player = manager->PlayerCharacters.first;
  const float px = player->GetPosition().x;
  const float pz = player->GetPosition().z;
  // Read before the loop because the pulse below rescales the picture; the margin h likewise stays
  // that of the unpulsed size.
  const float remembered = indicator->GetScale();
  const float h = indicator->SizeX() / 2;
  const CGameTime now = CLEUserInterfaceBioRadar::FrameTime();
  constexpr float kPi = 3.14159265358979f;
  for (CBaseCharacterObject* c = AsCharacter(manager->Characters.first); c;
       c = AsCharacter(c->CharactersNode.next)) {
    // A totally disabled character has left the Update list.
    if (c == player || !manager->IsOnUpdateList(c) || c->Hidden) continue;
    const float dx = c->GetPosition().x - px;
    const float dz = c->GetPosition().z - pz;
    // With cosA 1, sinA 0, s 2 and centre (100, 100), an offset of (10, 5) lands on (120, 110).
    const float x = s * (dx * cosA + dz * sinA) + centre.x;
    const float y = s * (dz * cosA - dx * sinA) + centre.y;
    if (!(-h < x && -h < y && x < h + mapSize.x && y < h + mapSize.y)) continue;
    indicator->SetPosition(x, y);
    indicator->SetRotation(rotationOffset + (180 - c->GetRotation().y));
    indicator->SetColorV(c->MapColor);
    const float t = float(now.TimeDifference(c->LastTimeNotificated));
    // Half a sine wave: t = 0.18 gives 90 degrees and double scale; from t = 0.36 the cap of 180
    // leaves the remembered scale.
    const float v = 500 * t > 180 ? 180 : 500 * t;
    indicator->SetScale((std::sin(v * kPi / 180) + 1) * remembered);
    RenderFreeChild(indicator);
  }
  indicator->SetScale(remembered);
}
