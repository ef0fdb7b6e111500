-- The Ferryman's Toll: the global script, run at every game start before the scene's own.

-- The game's end: the host calls this on the object manager as it closes the script state.
function CObjectManager:GameClose()
  print("global.lua: game closing")
end

-- The dialogs' font: 13 pixels high whatever the window's width.
if gFontManager then
  gFontManager:AddFont("dialog", "dialog.ttf", 13, 0)
end

-- Every object answers the engine's start-up events; the demo's classes override what they use.
function CBaseObject:GameStart() end
function CBaseObject:OnInit() end
function CBaseObject:OnInitLevel() end
function CBaseObject:OnLevelReloaded() end
function CBaseObject:OnSwitchLevel(scene) end
-- The events of a notification and of a dialog's end, which participants of any kind get.
function CBaseObject:OnNotify(name) end
function CBaseObject:OnDialogEnd() end

-- The characters: the world update asks each of them every frame, their perception spheres
-- report who comes and goes, and a character that reports its movement tells when it starts and
-- stops.
function CBaseCharacterObject:GameUpdate() end
function CBaseCharacterObject:OnEnterAS0(who) end
function CBaseCharacterObject:OnExitAS0(who) end
function CBaseCharacterObject:OnEnterAS1(who) end
function CBaseCharacterObject:OnExitAS1(who) end
function CBaseCharacterObject:OnMoveStart() end
function CBaseCharacterObject:OnMoveStop() end
-- Cutscenes and conversations tell every character as they begin and end.
function CBaseCharacterObject:OnCutsceneBegin() end
function CBaseCharacterObject:OnCutsceneEnd() end
-- What a character's senses raise: sight of the player (with his weapon drawn) and of noticeable
-- objects, crossings of its zone, and the attention that noises and sightings start and end.
function CBaseCharacterObject:OnPlayerSeen() end
function CBaseCharacterObject:OnWeaponDrawn() end
function CBaseCharacterObject:OnObjectSeen(object) end
function CBaseCharacterObject:OnInside() end
function CBaseCharacterObject:OnOutside() end
function CBaseCharacterObject:OnPlayerHeard(kind) end
function CBaseCharacterObject:OnPlayerFled() end
-- What a character's own attacks tell it: one is made, one has been performed, and the weapon in
-- hand has nothing left to load.
function CBaseCharacterObject:OnAttack() end
function CBaseCharacterObject:OnAttackPerformed() end
function CBaseCharacterObject:OnOutOfAmmo() end
-- A noise an object makes, before the characters within its reach hear it.
function CBaseObject:OnGenerateNoise(range) end
-- What an attack tells: the weapon sets its damage as the attack is made; the one attacked hears
-- of it and of each hit (with the hit's record); a targetable object is hit or missed; the
-- attacker learns of a shot that reached nobody (1 when it would have hit) and of a hit that did
-- no damage.
function CBaseObject:OnSetDamage() end
function CBaseObject:OnAttacked(attacker) end
function CBaseObject:OnAttacked2(attacker, hit) end
function CBaseObject:OnHit(hit) end
function CBaseObject:OnMiss(hit) end
function CBaseObject:OnAttackTargetMiss(struck) end
function CBaseObject:OnAttackRollMiss(character) end

-- The torches' fires: their spawning switches raise these.
function CParticleSystemObject:OnStart() end
function CParticleSystemObject:OnStop() end

-- The chest's items: their initializer and their taking and dropping raise these.
function CItemObject:OnItemInit() end
function CItemObject:OnPickedUp(who) end
function CItemObject:OnDropped(who) end
-- A weapon taken in hand, or put away, with everything mounted on it.
function CBaseObject:OnEnable() end
function CBaseObject:OnDisable() end

-- A level switch tells the object manager before the level is left.
function CObjectManager:OnSwitchLevel()
  print("global.lua: leaving the level")
end

-- The scripts' own part of a saved game, run before the engine writes the script state beside
-- the save: the ferryman's ledger notes where the game was last saved.
gSave = gSave or {}
function gSave.Save(path)
  gFerryman = gFerryman or {tolls = 0}
  gFerryman.lastSave = path
end

-- The quick save and its load, bound to F5 and F9.
function QuickSave()
  gSceneLoader:SaveGame("quick")
end
function QuickLoad()
  gSceneLoader:LoadGame("quick")
end

-- The script class the demo's gate trigger template names: a test box, registered once its
-- methods are in place so that it keeps them and answers the rest as a test box does.
GateTrigger = GateTrigger or {}

function GateTrigger:OnInit()
  self.Initialised = 1
  -- What the scripts keep across saved games: the gate by name, and the ferryman's ledger.
  gObjects = gObjects or {}
  gObjects.gate = self
  gFerryman = gFerryman or {tolls = 0}
end

-- The gate sets a mooring post for the ferry from the jetty's template and finds it again by its
-- name; nil when the template cannot be had.
function GateTrigger:PlaceMooringPost()
  local post = gObjectManager:CreateObject("mooring_post", nil, CVector3:instance(12, 0, 4))
  if post == nil then
    return nil
  end
  return gObjectManager:FindObjectByName(post.Name)
end

gLua:RegisterClass("GateTrigger", "CTestBoxObject")

-- The script class of a level's dialog controller: a test box that cutscenes tell when they
-- begin; each level's script answers for its own scenes.
DialogScriptController = DialogScriptController or {}
gLua:RegisterClass("DialogScriptController", "CTestBoxObject")
-- It is a trigger box only to hear the dialogs' events: whoever steps through it starts nothing.
function DialogScriptController:OnEnter(object) end
function DialogScriptController:OnExit(object) end
-- The torch basin's trigger box in Riverside; its level script says what the embers do.
TorchBasin = TorchBasin or {}
gLua:RegisterClass("TorchBasin", "CTestBoxObject")
-- A save point: the player stepping into it saves the game under its own name.
SavePoint = SavePoint or {}
function SavePoint:OnEnter(object)
  if object == nil or object.Name ~= "player" then
    return
  end
  print(string.format("%s: the game is saved", self.Name))
  gSceneLoader:SaveGame("savepoint")
end
gLua:RegisterClass("SavePoint", "CTestBoxObject")

-- The guard of Riverside's gate: he says what his senses tell him, and every frame he weighs what
-- he has heard and seen (a new noise, or a player gone for longer than his attention lasts).
-- Registered once its methods are in place, as the gate is; what it does not answer itself it
-- answers as a character.
Guard = Guard or {}

-- Whoever attacks him becomes his attack target; he strikes back with his sword while the
-- attacker stands within its reach: a blow reaches one cell between the two of them, 5 units.
local kStrikeReach = 5

function Guard:GameUpdate()
  self:ResolveAttention()
  self:StrikeBack()
  self:Walk()
end

-- Where he walks is his level's to say (Riverside's patrol); elsewhere he stands.
function Guard:Walk()
end

function Guard:StrikeBack()
  local target = self.CurrentAttackTarget
  if self.Dead or target == nil or target.Dead or self:GetCurrentWeapon() == nil then
    return
  end
  if self.CurrentActionMode ~= AM_FREE or not self:CanChangeAction(AM_ATTACK) then
    return
  end
  if combatDistance(self, target) > kStrikeReach then
    return
  end
  self.CurrentActionModeRepetition = 0
  self:StartAction(AM_ATTACK)
end

function Guard:OnAttacked(attacker)
  if attacker and self.CurrentAttackTarget ~= attacker then
    self.CurrentAttackTarget = attacker
    print(string.format("Riverside: the %s answers %s's attack", self.Name, attacker.Name))
  end
end

function Guard:OnPlayerSeen()
  print(string.format("Riverside: the %s sees the player", self.Name))
end

function Guard:OnPlayerHeard(kind)
  print(string.format("Riverside: the %s hears a noise (kind %d)", self.Name, kind))
end

function Guard:OnPlayerFled()
  print(string.format("Riverside: the %s has lost the player", self.Name))
end

function Guard:OnEnterAS1(who)
  print(string.format("Riverside: %s comes within the %s's reach", who.Name, self.Name))
end

-- His sword's hit flash tells him when the blow landed.
function Guard:OnNotify(name)
  if name == "HIT-FLASH" then
    print(string.format("Riverside: the %s's blow flashes (%s)", self.Name, name))
  end
end

gLua:RegisterClass("Guard", "CBaseCharacterObject")

-- The sword: the damage of each blow, which the level's ApplyDamageWrp may read.
Sword = Sword or {}

function Sword:OnSetDamage()
  self.Damage = 12
end

gLua:RegisterClass("Sword", "CWeaponObject")

-- The Toll House's toll collector: he keeps his crossbow loaded behind the counter and says when
-- he has run out of bolts. His attacks come with the effects his crossbow shoots.
TollCollector = TollCollector or {}

function TollCollector:OnAttacked(attacker)
  if attacker then
    print(string.format("tollhouse: the %s is attacked by %s", self.Name, attacker.Name))
  end
end

function TollCollector:OnOutOfAmmo()
  print(string.format("tollhouse: the %s has no bolts left", self.Name))
end

gLua:RegisterClass("TollCollector", "CBaseCharacterObject")

-- The Toll House's front door: it shuts behind whoever comes in from the river, stopping on
-- anyone still in its way, and says so once it is shut. Then the lift goes up.
TollDoor = TollDoor or {}

function TollDoor:Shut()
  self:ActivateAnimation("close", 0, "OnShut")
end

function TollDoor:OnShut()
  print(string.format("tollhouse: %s has shut", self.Name))
  local lift = gObjectManager:FindObjectByName("lift_platform")
  if lift then
    lift:Rise()
  end
end

gLua:RegisterClass("TollDoor", "CMeshObject")

-- The Toll House's lift: a platform that carries whoever stands on it up its path to the upper
-- room.
TollLift = TollLift or {}

function TollLift:Rise()
  local path = gObjectManager:FindObjectByName("lift_path")
  if path then
    self:FlyOverPath(path, 12, false, "OnRisen")
  end
end

function TollLift:OnRisen()
  print(string.format("tollhouse: %s is up at the upper room", self.Name))
end

gLua:RegisterClass("TollLift", "CMeshObject")

-- The supply chest: pressed, it opens; what it holds is the level's to say.
SupplyChest = SupplyChest or {}
gLua:RegisterClass("SupplyChest", "CMeshObject")

-- The ferry raft is put back at the jetty, facing across the river, with the ferryman's lantern
-- hung at the raft's first frame marker.
function FerryToJetty(raft)
  raft:TeleportV(Vector:instance(12, 0, 4, 1), Vector:instance(0, 0, 0, 1))
  local lantern = raft:GetMountPosition(SFXM_FRAME1)
  return lantern
end

-- The clock the game starts on, and the kind word of the toll-keeper's crossbow, built from the
-- object kind bits the way the game's scripts test kinds.
local started = gGlobalTimer:GetUniversalTime()
print(string.format("global.lua: universal clock at %.3f s", started:TimeDifference(CGameTime.ZERO)))
local crossbowKind = bor(TYPE_WEAPON, TYPE_ITEM, TYPE_MESH)
print(string.format("global.lua: a weapon's kind word is 0x%X (mesh bit %s)", crossbowKind,
                    band(crossbowKind, TYPE_MESH) ~= 0 and "set" or "clear"))

-- The ferry's crossing from the jetty to the far landing, computed with the engine's vectors.
local jetty, landing = CVector3:instance(12, 0, 4), CVector3:instance(12, 0, 36)
local crossing = landing - jetty
local midstream = jetty + crossing * 0.5
print(string.format("global.lua: the ferry crosses %g m, midstream at (%g, %g, %g)",
                    crossing:length(), midstream.x, midstream.y, midstream.z))

-- The far bank's flag calls this when the raft reaches it.
function CFlagObject:OnFerryLanding(raft)
  print(string.format("global.lua: %s lands at %s", raft.Name, self.Name))
end

print("global.lua: The Ferryman's Toll scripts loaded")
