// The carried items of a character template: the description's reading, the chance roll, and the
// items of its three sections: spawned on the character at the start, handed over, or dropped
// where it died.
#include "characters/CarriedItems.h"

#include <climits>
#include <cmath>
#include <string>

#include "characters/BaseCharacterObject.h"
#include "core/Console.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "core/ThreadMessage.h"
#include "script/LuaSystem.h"
#include "world/templates/BaseTemplate.h"
#include "world/objects/ItemObject.h"
#include "world/manager/ObjectManager.h"
#include "world/templates/TemplateManager.h"

namespace {

// Turns a text description of carried items into template slots or into real objects. The text is
// split into lines, section headers choose which lines count, and one roll picks at most one entry
// from each opened section. Items of section s are spawned and started at once, while those of p
// and d are queued with a message that CompleteCarriedItem unpacks when the object exists. That
// message is the contract between the two methods: values must be read in the order they were put.
constexpr int kPlaceHandedOver = 9;
constexpr int kPlaceDroppedAtDeath = 8;
// Each queued item of one call is turned this much further around the character: 0, 32, 64 and so
// on. The thirteenth comes to 384, which is 24 past a full circle, so it does not fall on the
// first.
constexpr float kDegreesPerQueuedItem = 32.0f;
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

// A whole number as the description's numbers are read: an optional sign and the digits that
// follow, saturated at the int range; anything else reads as 0.
int32_t ReadSaturatedInt(const std::string& token) {
  size_t i = 0;
  bool negative = false;
  // The sign is stepped over whether it is plus or minus; a sign with no digits after it gives 0.
  if (i < token.size() && (token[i] == '-' || token[i] == '+')) negative = token[i++] == '-';
  int64_t value = 0;
  for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
    value = value * 10 + (token[i] - '0');
    // Capping at each digit keeps the next multiplication by ten far inside 64 bits, however long
    // the number is. The cap is one above INT_MAX so that -2147483648 still comes out exactly.
    // Reading stops at the first other character: "12abc" gives 12.
    if (value > int64_t(INT_MAX) + 1) value = int64_t(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return int32_t(value);
}

int64_t GameTicks() { return CBaseObject::GetGameTicks(); }

// The s section's spawn: the object and its subtree, started as a scene start would start them,
// unless a game start is running, whose own passes give them the rest.
void StartSpawnedItems(CObjectManager& manager, CBaseObject* spawned) {
  Dynarray<CBaseObject*> tree;
  spawned->ListMeAndChildren(tree, false);
  Dynarray<sHeldObject> held;
  // The stamps are taken before any handler runs. A status or script call may delete objects of
  // this same tree, and the stamp tells whether a pointer still means the object that was listed.
  for (CBaseObject* o : tree) held.Add(sHeldObject{o, manager.Registry.GetStamp(o)}, true);
  const int64_t now = GameTicks();
  auto alive = [&](const sHeldObject& h) { return manager.Registry.IsAlive(h.object, h.stamp); };
  for (const sHeldObject& h : held)
    if (alive(h)) manager.AddObjectToTemporaryList(h.object);
  // Status is the outer loop, so the whole tree has had -3 before any object gets -2, and a
  // handler can count on the others having reached the previous stage.
  for (int status = -3; status <= -1; ++status)
    for (const sHeldObject& h : held)
      if (alive(h)) h.object->OnStatus(now, status, 0);
  if (manager.BeginGameRunning) return;
  for (int status = 0; status <= 1; ++status)
    for (const sHeldObject& h : held)
      if (alive(h)) h.object->OnStatus(now, status, 0);
  // Scripts run between status 1 and status 2, again one event at a time over the whole tree.
  // Whether an object is on the update list is tested at each call, since an earlier event may
  // have changed it.
  for (const char* event : {"OnInit", "OnInitLevel", "OnLevelReloaded"}) {
    for (const sHeldObject& h : held)
      if (alive(h) && manager.IsOnUpdateList(h.object) && manager.ScriptHost)
        manager.ScriptHost->CallMethod(h.object, event);
  }
  for (const sHeldObject& h : held)
    if (alive(h)) h.object->OnStatus(now, 2, 0);
}

}  // namespace

// A line ends at the two characters backslash and n; a real line break merely separates tokens,
// like a space. So #S\nsword 50 2 gives the lines {"#S"} and {"sword", "50", "2"}. A name
// therefore cannot contain a backslash followed by n.
std::vector<CarriedItemsLine> SplitCarriedItemsLines(std::string_view text) {
  std::vector<CarriedItemsLine> lines;
  CTextReader reader(text);
  CarriedItemsLine line;
  std::string token;
  auto endToken = [&] {
    if (!token.empty()) line.push_back(std::move(token));
    // A moved-from string holds an unspecified value, so it is cleared before the next token is
    // built; the line below is treated the same way.
    token.clear();
  };
  auto endLine = [&] {
    endToken();
    // Blank lines are dropped, so each returned line has at least one token.
    if (!line.empty()) lines.push_back(std::move(line));
    line.clear();
  };
  for (int c = reader.PeekChar(); c >= 0; c = reader.PeekChar()) {
    reader.SkipChar();
    if (c == '\\' && reader.PeekChar() == 'n') {
      reader.SkipChar();
      endLine();
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      endToken();
    } else {
      token.push_back(char(c));
    }
  }
  // The last line needs no closing mark.
  endLine();
  return lines;
}

// Returns the lower-case section letter, or 0 for a line that opens no section. A header such as
// "#X" also gives 0 and is then treated as an ordinary entry line.
char CarriedItemsSectionOf(const CarriedItemsLine& line) {
  if (line.empty()) return 0;
  const std::string& first = line[0];
  if (first.size() != 2 || first[0] != '#') return 0;
  switch (first[1]) {
    case 'P': case 'p': return 'p';
    case 'D': case 'd': return 'd';
    case 'S': case 's': return 's';
    default: return 0;
  }
}

// The tokens are name, chance, count and extra, the last two optional. An entry is refused if it
// has no chance or if count or extra is negative; a count of 0 means 1.
sCarriedItemEntry ReadCarriedItemEntry(const CarriedItemsLine& line) {
  sCarriedItemEntry entry;
  if (line.size() < 2) return entry;
  entry.name = line[0];
  entry.chance = ReadSaturatedInt(line[1]);
  if (line.size() > 2) entry.count = ReadSaturatedInt(line[2]);
  if (line.size() > 3) entry.extra = ReadSaturatedInt(line[3]);
  if (entry.count < 0 || entry.extra < 0) return entry;
  if (entry.count == 0) entry.count = 1;
  entry.valid = true;
  return entry;
}

// Gives between half and all of count plus extra. For 10 and 0, half is 5: a draw of 0 gives 5,
// 16383 gives 7 and 32767 gives 10. The half is rounded down, so a total of 5 gives 2 to 4.
// Multiplying before dividing keeps the fraction, and 64 bits hold the product.
int64_t CarriedItemsNumber(const sCarriedItemEntry& entry, int draw) {
  const int64_t n = int64_t(entry.count) + int64_t(entry.extra);
  if (n <= 1) return 1;
  const int64_t half = n / 2;
  return half + half * int64_t(draw) / 32767;
}

// With outList the entries' slots are gathered and nothing is created. Without it, one entry per
// opened section is picked and made. False means a bad entry or an unknown template; items made
// before that point stay.
bool CBaseCharacterObject::CreateCarriedItems(CBaseCharacterObject* character, const char* text,
                                              char section, Dynarray<int>* outList, int roll) {
  if (section >= 'A' && section <= 'Z') section = char(section - 'A' + 'a');
  if (section == 'd' && character) {
    // A character's death items are handled once. The mark is set before the text is looked at, so
    // an empty or faulty description uses it up too, and later calls return true at once.
    if (character->DeathItemsCreated) return true;
    character->DeathItemsCreated = true;
  }
  if (!text || !text[0]) return true;
  // A negative roll asks for one to be drawn here. The same roll then serves all sections in the
  // call.
  if (roll < 0) roll = RandomInt(RANDOM_VISUAL, 100);
  CObjectManager* manager = gObjectManager;
  CTemplateManager* templates = gTemplateManager;
  const std::string owner =
      character && character->Template ? character->Template->GetTemplateName() : "";

  char current = 0;
  bool open = false;
  int64_t sum = 0;
  float angle = 0;
  for (const CarriedItemsLine& line : SplitCarriedItemsLines(text)) {
    if (const char opened = CarriedItemsSectionOf(line)) {
      current = opened;
      open = true;
      // A repeated header starts a new group with its own running sum, so a second "#D" can yield
      // a second item.
      sum = 0;
      continue;
    }
    if (current != section || !open) continue;
    const sCarriedItemEntry entry = ReadCarriedItemEntry(line);
    if (!entry.valid) {
      if (character)
        CConsole::print(1, "Bad carried items description in template %s", owner.c_str());
      return false;
    }
    if (!outList) {
      sum += entry.chance;
      // Chances add up within a group: with 30 and 50, a roll below 30 takes the first entry, 30
      // to 79 the second, and 80 or more neither.
      if (!(roll < sum)) continue;
      // Closing the group skips its remaining lines until the next header.
      open = false;
    }
    const int slot = templates ? templates->FindTemplateByFileName(entry.name.c_str()) : -1;
    if (slot < 0) {
      if (character)
        CConsole::print(1, "Bad carried items description in template %s: cannot find template %s\n",
                        owner.c_str(), entry.name.c_str());
      return false;
    }
    CBaseTemplate* t = templates->GetTemplate(slot);
    if (outList) {
      outList->Add(slot, true);
      continue;
    }
    if (!character || !manager || !t) continue;
    const int64_t number = CarriedItemsNumber(entry, RandomNext(RANDOM_VISUAL));
    if (section == 's') {
      CBaseObject* spawned = manager->SpawnObjectByTemplateIndex(slot, character);
      if (!spawned) continue;
      // Group members have to exist before StartSpawnedItems, which lists the subtree once at its
      // beginning.
      spawned->CreateGroupMembers();
      StartSpawnedItems(*manager, spawned);
      continue;
    }
    sThreadMessage message;
    // Section p names the character as holder; section d sends null, because its items need just
    // the place. Box and position are copied now, as the character may have moved or gone when the
    // request is completed.
    message.PutObject(section == 'p' ? character : nullptr);
    const CBoundingBox& box = character->TileForm;
    for (float v : {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z})
      message.PutFloat(v);
    const Vector& at = character->renderMatrix[3];
    message.PutFloat(at.x);
    message.PutFloat(at.y);
    message.PutFloat(at.z);
    message.PutByte(uint8_t(section));
    message.PutInt(section == 'p' ? kPlaceHandedOver : kPlaceDroppedAtDeath);
    message.PutFloat(float(number));
    message.PutFloat(angle);
    angle += kDegreesPerQueuedItem;
    manager->QueueCreateObject(t, CompleteCarriedItem, &message);
  }
  return true;
}

// Everything is unpacked first, in the order CreateCarriedItems wrote it, and a null object then
// ends the work.
void CBaseCharacterObject::CompleteCarriedItem(CBaseObject* object, sThreadMessage& message) {
  CBaseObject* holder = nullptr;
  message.GetObject(holder);
  float box[6];
  for (float& v : box) v = message.GetFloat();
  const float x = message.GetFloat(), y = message.GetFloat(), z = message.GetFloat();
  const char section = char(message.GetByte());
  const int place = message.GetInt();
  const float number = message.GetFloat();
  const float angle = message.GetFloat();
  if (!object) return;
  // An object that is not an item gets no count or carry place, but is still placed or handed
  // over.
  auto* item = (object->kind & OBJ_ITEM) ? dynamic_cast<CItemObject*>(object) : nullptr;
  if (item) {
    item->Item_count = number;
    item->CarryPlace = place;
  }
  CObjectManager* manager = gObjectManager;
  if (section == 'd') {
    Vector world(x, y, z, 1);
    // The first item lies exactly where the character was. Later ones lie on a circle whose radius
    // is half the diagonal of the box's floor: a box of 6 by 8 gives 5, so the item at 32 degrees
    // is shifted by about 4.24 in x and 2.65 in z.
    if (angle != 0) {
      const float dx = box[3] - box[0], dz = box[5] - box[2];
      float r = std::sqrt(dx * dx + dz * dz) / 2;
      if (!std::isfinite(r)) r = 0;  // a character without a box yet
      world.x += r * float(std::cos(angle * kRadiansPerDegree));
      world.z += r * float(std::sin(angle * kRadiansPerDegree));
    }
    // The position was sent in world space, while the object's own position is relative to its
    // parent.
    object->SetPosition(object->WorldToParentSpace(world));
    object->PlaceItem();
    if (manager && manager->ScriptHost) manager->ScriptHost->CallMethodNumber(object, "OnInitInGame", 1);
  } else if (section == 'p') {
    // A holder deleted before the request ran gets nothing.
    if (holder) {
      object->ChangeParent(holder);
      if (item) item->flags |= CItemObject::FLAG_CARRIED;
    }
    // Called after the change of parent, so the script sees the final holder; the argument is 2
    // for handed over and 1 for dropped.
    if (manager && manager->ScriptHost) manager->ScriptHost->CallMethodNumber(object, "OnInitInGame", 2);
  }
}
