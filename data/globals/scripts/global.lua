-- The Ferryman's Toll: the global script, run at every game start before the scene's own.

-- The game's end: the host calls this on the object manager as it closes the script state.
function CObjectManager:GameClose()
  print("global.lua: game closing")
  -- The scripts' own screen goes with them; the game forgets it as its current screen.
  if titleScreen then
    titleScreen:delete()
    titleScreen = nil
  end
  if pauseScreen then
    pauseScreen:delete()
    pauseScreen = nil
  end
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
-- A save point: the column of light it plays ("save-light") tells it when the player steps into
-- it, and it saves the game under its own name. Its box only marks the place.
SavePoint = SavePoint or {}
function SavePoint:OnEnter(object) end
function SavePoint:OnExit(object) end
function SavePoint:OnNotify(name)
  if name == "SAVE-LIGHT" then
    print(string.format("%s: the game is saved", self.Name))
    gSceneLoader:SaveGame("savepoint")
  end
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
  if self.AnswerWithStaff then self:AnswerWithStaff(attacker) end
end

function TollCollector:OnOutOfAmmo()
  print(string.format("tollhouse: the %s has no bolts left", self.Name))
end

gLua:RegisterClass("TollCollector", "CBaseCharacterObject")

-- The toll collector's spells, each a weapon of its own that he carries unseen: the charged
-- blast ("spell_blast": a ball gathers between his hands, then the beam leaves them), the
-- hypnosis train ("spell_hypnosis"), the frost shot ("spell_frost": whom it strikes freezes) and
-- the bloody eagle ("spell_eagle": a ball that flies and
-- bursts where it lands). He casts the one named at the target (the player when none is named)
-- and keeps his crossbow in hand.
local kTollSpells = {blast = "spell_blast", hypnosis = "spell_hypnosis", eagle = "spell_eagle",
                    frost = "spell_frost"}
local tollSpells = {}

function TollCollector:CastSpell(spell, target)
  local file = kTollSpells[spell]
  target = target or gObjectManager:FindObjectByName("player")
  if file == nil or target == nil then
    print(string.format("tollhouse: the %s has no spell %s to cast", self.Name, tostring(spell)))
    return false
  end
  -- A spell once taken up is used again while its object lives (the same id).
  local held = tollSpells[spell]
  local weapon = held and gObjectManager:IsObjectPointerValid(held.weapon) and
                 held.weapon.id == held.id and held.weapon or nil
  if weapon == nil then
    weapon = gObjectManager:CreateObject(file, nil, self:GetPosition())
    if weapon == nil or not self:TakeItem(weapon, false) then
      print(string.format("tollhouse: the %s cannot take up his %s spell", self.Name, spell))
      return false
    end
    tollSpells[spell] = {weapon = weapon, id = weapon.id}
  end
  -- He turns to face the one he casts at, or the spell goes where he looked.
  local from, to = self:GetPosition(), target:GetPosition()
  local heading = math.deg(math.atan2(to.x - from.x, to.z - from.z))
  self:TeleportV(Vector:instance(from.x, from.y, from.z, 1), Vector:instance(0, heading, 0, 1))
  print(string.format("tollhouse: the %s casts his %s spell at %s", self.Name, spell, target.Name))
  weapon:StartAttackEffect(target)
  return true
end

-- The player's crossbow burns with a blue fire while he holds it: the fire is the player's own
-- endless effect, which shows only while the weapon in his hand is a crossbow (category 2).
function LightThePlayersCrossbow(player)
  player = player or gObjectManager:FindObjectByName("player")
  if player then
    player:StartSpecialEffect("Light-sword-fire")
  end
end

-- A blow that stuns the player: for three seconds he cannot attack, and stars circle his head.
local kForbidAttack, kStunSeconds = 5, 3

function StunThePlayer()
  local player = gObjectManager:FindObjectByName("player")
  if player then
    player:StartDamageEffect(kForbidAttack, 1, kStunSeconds)
    player:StartSpecialEffect("Knock-stars")
    print(string.format("the player is stunned for %g s", kStunSeconds))
  end
end

-- The toll collector's banana: he takes it from what he carries, holds it between his hands
-- under its arcs while his attack swings, and throws it at the target when the swing lets go.
function TollCollector:FindBanana()
  local item = self.objfirst
  while item do
    if item.Name and string.find(string.lower(item.Name), "banana", 1, true) then return item end
    item = item.next
  end
  return nil
end

function TollCollector:ThrowBanana(target)
  local banana = self:FindBanana()
  if not banana then return false end
  self:SetCurrentWeapon(banana)
  self.CurrentAttackTarget = target
  self:StartAction(AM_ATTACK)
  print(string.format("tollhouse: the %s throws a banana at %s", self.Name,
                      target and target.Name or "nobody"))
  return true
end

-- Before he teleports he leaves a ghost of himself where he stood, in the pose he had, and
-- stays unseen until he reappears; the ghost follows him while he is still seen moving.
function TollCollector:TeleportLeavingGhost(position, rotation)
  -- His template's "Ghost" effect: the copy of his own mesh in the pose he had.
  self:StartSpecialEffect("Ghost")
  self:Hide(true)
  self:TeleportV(position, rotation)
  print(string.format("tollhouse: the %s teleports, leaving his ghost", self.Name))
end

function TollCollector:Reappear()
  self:Hide(false)
end

-- The toll collector's death: he falls where he stands, and his template's "Death" throws chunks
-- of him that land with a wet thud.
function TollCollector:Die()
  if self.Dead then
    return
  end
  self:StartSpecialEffect("Death")
  self:StartMovement(MM_DEAD, CVector3:instance(0, 0, 0))
  print(string.format("tollhouse: the %s dies and falls to pieces", self.Name))
end

-- The toll collector's staff, his second weapon: he takes it up when he first needs it, faces the
-- one he strikes (the player when none is named) and lets its arcs crackle from its head before
-- the lightning leaves his hands; the lightning stops where it strikes. While he casts he glows
-- and the staff's head flares. He answers an attack with it, once every few seconds.
local kStaffRest = 3
local tollStaff = {}

local function StaffClock()
  return gGlobalTimer:GetUniversalTime():TimeDifference(CGameTime.ZERO)
end

function TollCollector:StrikeWithStaff(target)
  target = target or gObjectManager:FindObjectByName("player")
  if target == nil then return false end
  local staff = tollStaff.weapon
  if not (staff and gObjectManager:IsObjectPointerValid(staff) and staff.id == tollStaff.id) then
    staff = gObjectManager:CreateObject("toll_staff", nil, self:GetPosition())
    if staff == nil or not self:TakeItem(staff, false) then
      print(string.format("tollhouse: the %s cannot take up his staff", self.Name))
      return false
    end
    tollStaff = {weapon = staff, id = staff.id}
  end
  self:SetCurrentWeapon(staff)
  local from, to = self:GetPosition(), target:GetPosition()
  local heading = math.deg(math.atan2(to.x - from.x, to.z - from.z))
  self:TeleportV(Vector:instance(from.x, from.y, from.z, 1), Vector:instance(0, heading, 0, 1))
  tollStaff.last = StaffClock()
  print(string.format("tollhouse: the %s strikes at %s with his staff", self.Name, target.Name))
  staff:StartAttackEffect(target)
  return true
end

function TollCollector:AnswerWithStaff(attacker)
  local now = StaffClock()
  if attacker and (tollStaff.last == nil or now - tollStaff.last >= kStaffRest) then
    self:StrikeWithStaff(attacker)
  end
end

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

-- The veil across the doorway ("door-veil") tells the door whenever someone passes through.
function TollDoor:OnNotify(name)
  if name == "DOOR-CROSSED" then
    print(string.format("tollhouse: someone passes through %s", self.Name))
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

-- Every screen answers the events the game raises on the current screen each frame and as
-- dialogs and cutscenes run; the demo's screens override what they use.
function CLEUserInterfaceScreen:OnProcessInput() end
function CLEUserInterfaceScreen:IsStandardInputDisabled() end
-- A screen that draws no fade of its own has always finished it: a dialog's fade waits for none.
function CLEUserInterfaceScreen:IsFadingComplete()
  self:ReturnBool(1)
end
function CLEUserInterfaceScreen:OnBecomeActive(previous) end
function CLEUserInterfaceScreen:OnBecomeInactive(next) end
function CLEUserInterfaceScreen:OnObjectDeleted(object) end
function CLEUserInterfaceScreen:OnBeforeRender() end
function CLEUserInterfaceScreen:OnAfterRender() end
function CLEUserInterfaceScreen:OnRefresh() end
function CLEUserInterfaceScreen:OnCutsceneBegin() end
function CLEUserInterfaceScreen:OnCutsceneEnd() end
function CLEUserInterfaceScreen:OnSetDialogText(object) end
function CLEUserInterfaceScreen:OnFade() end
function CLEUserInterfaceScreen:OnEndScheme() end
function CLEUserInterfaceScreen:FlashScreen(colour, a, b, c) end

-- The toll collector watches the hall in front of his counter along a line of sight; whoever
-- crosses it makes him call up a phantom guard beside him, who stays for ten seconds (one at a
-- time).
local kPhantomGuardSeconds = 10

function TollCollector:WatchTheCounter()
  self:StartSpecialEffect('#WATCH(line-of-sight) useObjPos 1 posvec -22 1 10 length 37' ..
                          ' enterEvent "COUNTER-CROSSED" leaveEvent "COUNTER-LEFT"')
end

function TollCollector:SummonPhantomGuard()
  local now = gGlobalTimer:GetUniversalTime():TimeDifference(CGameTime.ZERO)
  if self.phantomUntil and now < self.phantomUntil then
    return false
  end
  self.phantomUntil = now + kPhantomGuardSeconds
  self:StartSpecialEffect(string.format('#SUMMON(phantom-character) name "guard" life %d',
                                        kPhantomGuardSeconds))
  print(string.format("tollhouse: the %s summons a phantom guard", self.Name))
  return true
end

function TollCollector:OnNotify(name)
  if name == "COUNTER-CROSSED" then
    print(string.format("tollhouse: the %s sees someone cross before his counter", self.Name))
    self:SummonPhantomGuard()
  end
end

-- Every element answers the events the interface raises on it; the demo's elements override
-- what they use. A click nobody answers passes on to the parent.
function CLEUserInterfaceElement:OnBeforeShow() end
function CLEUserInterfaceElement:OnBeforeHide() end
function CLEUserInterfaceElement:OnGetFocus() end
function CLEUserInterfaceElement:OnLooseFocus() end
function CLEUserInterfaceElement:OnLClick() end
function CLEUserInterfaceElement:OnLDblClick() end
function CLEUserInterfaceElement:OnRClick() end
function CLEUserInterfaceElement:OnBeginDrag() end
function CLEUserInterfaceElement:OnEndDrag(target) end
function CLEUserInterfaceElement:OnScreenResolutionChanged() end
function CLEUserInterfaceElement:OnObjectDeleted(object) end
function CLEUserInterfaceElement:OnBeforeRender() end
function CLEUserInterfaceElement:OnAfterRender() end

-- A new game on the first level, from the title screen's "start".
function StartNewGame()
  print("global.lua: a new game starts")
  ShowLoadingScreen()
  gSceneLoader:SwitchLevel(gDebug:GetStringFeelAttribute("Game", "First_level_scene"), "", 1)
end

-- The title screen: the dusk over the river across the whole view and the "start" plate, whose
-- click begins the new game. Made once for the script state and made current at its first
-- game start (not again at level switches); runs that go straight to the world skip it.
TitleScreen = TitleScreen or {}
TitleStart = TitleStart or {}

function TitleScreen:OnBecomeActive(previous)
  print("global.lua: the title screen is up")
end

function TitleStart:OnLClick()
  print("global.lua: start clicked")
  self:ReturnBool(1)
  StartNewGame()
end

gLua:RegisterClass("TitleScreen", "CLEUserInterfaceScreen")
gLua:RegisterClass("TitleStart", "CLEUserInterfacePicture")

-- A text centred on a plate of the size: the text centres on its pivot, put at the plate's
-- middle.
function MakeLabel(text, width, height)
  local label = CLEUserInterfaceText:new(text)
  label:SetFont("dialog")
  label:SetSize(width, height)
  label:SetCenter(width / 2, height / 2)
  label:SetPosition(width / 2, height / 2)
  label:SetAlignment(UITEXTALIGN_CENTER, UITEXTALIGN_CENTER)
  return label
end

function MakeTitleScreen()
  local screen = CLEUserInterfaceScreen:new()
  screen:SetTag("TitleScreen")
  screen:SetFullScreen(1)
  local background = CLEUserInterfacePicture:new("title_background.tga")
  background:SetSize(1024, 768)
  background:SetFocusable(0)
  screen:Add(background)
  local start = CLEUserInterfacePicture:new("title_start.tga", 448, 560)
  start:SetTag("TitleStart")
  screen:Add(start)
  start:AddChild(MakeLabel("Start", 128, 32))
  screen:EnableMouse(1)
  FadeInTitleScreen(screen)
  return screen
end

-- The title comes up out of the dark as it is first drawn: the picture brightens from black,
-- then the "start" plate and its label fade in. On the real clock, so the fade runs whether the
-- game behind it does or not.
function FadeInTitleScreen(screen)
  screen:PauseAware(0)
  local background = screen:GetElementByIndex(0)
  background:SetColor(0, 0, 0, 1)
  background:AddUIAction(CLEUIActionColor:new(2.5, 1, 1, 1, 1, 1, UIACTION_SINE))
  local start = screen:GetElementByIndex(1)
  FadeInAfter(start, 1.5, 1)
  FadeInAfter(start:GetElementByIndex(0), 1.5, 1)
end

-- The element waits, transparent, for the delay, then fades in to its own colour.
function FadeInAfter(element, delay, duration)
  local c = element:GetColor()
  local r, g, b, a = c.x, c.y, c.z, c.w
  element:SetColor(r, g, b, 0)
  element:AddUIAction(CLEUIAction:new(delay))
  element:AddUIAction(CLEUIActionColor:new(duration, r, g, b, a, 1, UIACTION_HALFSINE))
end

-- The pause screen: the game stops under it; "save" and "load" keep and bring back the game
-- through the scene loader as the quick keys do, "resume" goes back to play.
PauseScreen = PauseScreen or {}
PauseSave = PauseSave or {}
PauseLoad = PauseLoad or {}
PauseResume = PauseResume or {}

-- A save keeps whether the game was paused: it is written running, so that its load never
-- comes back stopped without this screen over it.
function PauseSave:OnLClick()
  self:ReturnBool(1)
  gGame:PauseGame(0)
  gSceneLoader:SaveGame("pause")
  gGame:PauseGame(1)
end

function PauseLoad:OnLClick()
  self:ReturnBool(1)
  HidePauseScreen()
  gSceneLoader:LoadGame("pause")
end

function PauseResume:OnLClick()
  self:ReturnBool(1)
  HidePauseScreen()
end

gLua:RegisterClass("PauseScreen", "CLEUserInterfaceScreen")
gLua:RegisterClass("PauseSave", "CLEUserInterfaceElement")
gLua:RegisterClass("PauseLoad", "CLEUserInterfaceElement")
gLua:RegisterClass("PauseResume", "CLEUserInterfaceElement")

function MakePauseScreen()
  local screen = CLEUserInterfaceScreen:new()
  screen:SetTag("PauseScreen")
  screen:PauseAware(0)
  local shade = CLEUserInterfaceElement:new(0, 0, 1024, 768)
  shade:SetColor(0, 0, 0, 0.5)
  shade:SetFocusable(0)
  screen:Add(shade)
  local rows = { { "PauseResume", "Resume" }, { "PauseSave", "Save" }, { "PauseLoad", "Load" } }
  for i = 1, 3 do
    local row = CLEUserInterfaceElement:new(412, 280 + (i - 1) * 64, 200, 40)
    row:SetTag(rows[i][1])
    row:SetColor(0.12, 0.1, 0.08, 0.9)
    row:AddChild(MakeLabel(rows[i][2], 200, 40))
    screen:Add(row)
  end
  screen:EnableMouse(1)
  return screen
end

function ShowPauseScreen()
  if pauseScreen == nil then
    pauseScreen = MakePauseScreen()
  end
  gGame:PauseGame(1)
  gGame:AddInterfaceScreen(pauseScreen)
end

function HidePauseScreen()
  gGame:AddInterfaceScreen(hudScreen)
  gGame:PauseGame(0)
end

-- A line of the UI string table at a point, in the dialog font.
function MakeGameTextLabel(identifier, x, y)
  local label = CLEUserInterfaceText:new()
  label:SetFont("dialog")
  label:SetGameText(identifier)
  label:SetPosition(x, y)
  return label
end

-- The HUD over the running game: the player's life bar, the weapon in hand with its bolts, a bio
-- radar that tracks the level's characters, and the panel that shows a dialog's spoken line.
-- Made once for the script state, like the title; it follows the player the scene loader gives.
-- A level switch or a save draws it alone, with a loading bar that follows the work.
HudScreen = HudScreen or {}
gLua:RegisterClass("HudScreen", "CLEUserInterfaceScreen")

-- The radar covers this many metres round the point where it starts tracking.
local kRadarReach = 40

function MakeHudScreen()
  local screen = CLEUserInterfaceScreen:new()
  screen:SetTag("HudScreen")
  screen.supportsProgress = 1
  local frame = CLEUserInterfacePicture:new("hud_frame.tga", 12, 12)
  frame:SetFocusable(0)
  screen:Add(frame)
  hudLife = CLEUserInterfaceProgressBar:new("lifebar.tga", "lifebar_background.tga", 28, 26, 0, 100)
  hudLife:SetScale(0.875)
  hudLife:SetCurrentValue(100)
  screen:Add(hudLife)
  hudWeapon = CLEUserInterfacePicture:new(nil, 28, 66)
  screen:Add(hudWeapon)
  hudAmmunition = CLEUserInterfaceText:new()
  hudAmmunition:SetFont("dialog")
  hudAmmunition:SetPosition(96, 92)
  screen:Add(hudAmmunition)
  local backdrop = CLEUserInterfaceElement:new(852, 12, 160, 160)
  backdrop:SetColor(0.05, 0.05, 0.08, 0.6)
  backdrop:SetFocusable(0)
  screen:Add(backdrop)
  hudRadar = CLEUserInterfaceBioRadar:new()
  hudRadar:SetPosition(852, 12)
  hudRadar:SetMapSize(160, 160)
  hudRadar:SetObjectTexture("radar_dot.tga")
  hudRadar.pixelSize = 10
  screen:Add(hudRadar)
  hudDialog = CLEUserInterfaceTextWindow:new()
  hudDialog:SetFont("dialog")
  hudDialog:SetPosition(112, 640)
  hudDialog:SetSize(800, 96)
  hudDialog:SetColor(1, 0.92, 0.75, 1)
  hudDialog:Hide()
  screen:Add(hudDialog)
  hudLoading = MakeLoadingBar(screen)
  hudLoading:Hide()
  return screen
end

-- The radar starts over whenever the level's characters are others than those it tracks.
function HudTrackCharacters(player)
  local first, count = gObjectManager.Characters_first, 0
  local c = first
  while c ~= nil do
    count = count + 1
    c = c.Characters_next
  end
  if first == hudTrackedFirst and count == hudTrackedCount then
    return
  end
  hudTrackedFirst, hudTrackedCount = first, count
  hudRadar:Clear()
  local p = player:GetPosition()
  hudRadar:SetMapExtents(CVector2:instance(p.x - kRadarReach, p.z - kRadarReach),
                         CVector2:instance(p.x + kRadarReach, p.z + kRadarReach))
  c = first
  while c ~= nil do
    hudRadar:AddObject(c)
    c = c.Characters_next
  end
end

function HudScreen:OnBeforeRender()
  local progress = getLoadSaveProgress()
  if progress > 0 then
    hudLoading:SetCurrentValue(progress)
    hudLoading:Show()
  else
    hudLoading:Hide()
  end
  -- While a level switch replaces the world there is none to read.
  if gObjectManager == nil then
    return
  end
  local player = gObjectManager.PlayerCharacters_first
  if player == nil then
    return
  end
  hudLife:SetMaxValue(player.MaxLife or 100)
  hudLife:SetCurrentValue(player.Life or player.MaxLife or 100)
  local weapon = player:GetCurrentWeapon()
  hudWeapon:SetItemIcon(weapon)
  hudWeapon:SetScale(0.75)
  local clip = weapon and weapon.CurrentAmmo
  if clip then
    hudAmmunition:SetGameText("hud_ammunition")
    hudAmmunition:AppendText(" " .. clip.CurrentBullets)
  elseif weapon then
    hudAmmunition:SetGameText("hud_no_ammunition")
  else
    hudAmmunition:SetText()
  end
  HudTrackCharacters(player)
end

-- A spoken line shows as "speaker: text" until the line ends (a call without a speaker).
function HudScreen:OnSetDialogText(object)
  hudDialog:SetText()
  self:AppendSpeakerName(hudDialog)
  if hudDialog:SizeX() == 0 then
    hudDialog:Hide()
    return
  end
  hudDialog:AppendText(": ")
  self:AppendDialogText(hudDialog)
  hudDialog:Show()
end

-- "I" opens the inventory over the HUD.
function HudScreen:OnProcessInput()
  if self:KeyPressedForTheFirstTime(STDKEY_I) then
    ShowInventoryScreen()
  end
end

function ShowHudScreen()
  if hudScreen == nil then
    hudScreen = MakeHudScreen()
  end
  gGame:AddInterfaceScreen(hudScreen)
end

-- The inventory: the game stops under a panel that shows the player turning in a character
-- window lit from the front.
InventoryScreen = InventoryScreen or {}
gLua:RegisterClass("InventoryScreen", "CLEUserInterfaceScreen")

function MakeInventoryScreen()
  local screen = CLEUserInterfaceScreen:new()
  screen:SetTag("InventoryScreen")
  screen:PauseAware(0)
  local panel = CLEUserInterfaceElement:new(262, 134, 500, 500)
  panel:SetColor(0.1, 0.08, 0.06, 0.85)
  panel:SetFocusable(0)
  screen:Add(panel)
  screen:Add(MakeGameTextLabel("inventory_title", 282, 150))
  screen:Add(MakeGameTextLabel("inventory_close", 282, 600))
  inventoryWindow = CLEUserInterfaceCharacterWindow:new()
  inventoryWindow:SetPosition(362, 190)
  inventoryWindow:SetSize(300, 400)
  inventoryWindow:SetAmbient(0.45, 0.45, 0.5)
  inventoryWindow:SetLightColor(1, 0.95, 0.85)
  inventoryWindow:SetLightDir(30, 200, 0)
  screen:Add(inventoryWindow)
  return screen
end

function InventoryScreen:OnProcessInput()
  if self:KeyPressedForTheFirstTime(STDKEY_I) or self:KeyPressedForTheFirstTime(STDKEY_ESCAPE) then
    HideInventoryScreen()
  end
end

function ShowInventoryScreen()
  if inventoryScreen == nil then
    inventoryScreen = MakeInventoryScreen()
  end
  inventoryWindow:SetCharacter(gObjectManager.PlayerCharacters_first)
  inventoryWindow:SetAssociatedCamera("portrait")
  gGame:PauseGame(1)
  gGame:AddInterfaceScreen(inventoryScreen)
end

function HideInventoryScreen()
  inventoryWindow:SetCharacter(nil)
  gGame:AddInterfaceScreen(hudScreen)
  gGame:PauseGame(0)
end

-- The loading screen: the dusk picture with a bar that follows the running load, drawn alone
-- while the scene loader works; the HUD takes over when the load is done.
LoadingScreen = LoadingScreen or {}
gLua:RegisterClass("LoadingScreen", "CLEUserInterfaceScreen")

-- The bar of a load's share done, 0 to 1, under its label.
function MakeLoadingBar(screen)
  local bar = CLEUserInterfaceProgressBar:new("lifebar.tga", "lifebar_background.tga", 384, 660, 0, 1)
  bar:SetCurrentValue(0)
  screen:Add(bar)
  bar:ClipChildren(0)
  bar:AddChild(MakeGameTextLabel("loading_level", 0, -30))
  return bar
end

function MakeLoadingScreen()
  local screen = CLEUserInterfaceScreen:new()
  screen:SetTag("LoadingScreen")
  screen:SetFullScreen(1)
  screen.supportsProgress = 1
  local background = CLEUserInterfacePicture:new("title_background.tga")
  background:SetSize(1024, 768)
  background:SetFocusable(0)
  screen:Add(background)
  loadingBar = MakeLoadingBar(screen)
  return screen
end

function LoadingScreen:OnBeforeRender()
  loadingBar:SetCurrentValue(getLoadSaveProgress())
end

function LoadingScreen:OnEndScheme()
  print("global.lua: the level is loaded")
  ShowHudScreen()
end

function ShowLoadingScreen()
  if loadingScreen == nil then
    loadingScreen = MakeLoadingScreen()
  end
  loadingBar:SetCurrentValue(0)
  gGame:AddInterfaceScreen(loadingScreen)
end

-- Kept under names saved games leave alone: a screen is not part of a save.
-- The title shows at the first start of the script state that does not skip it; level switches
-- and loads start the game again without it.
if gGame and titleScreen == nil then
  titleScreen = MakeTitleScreen()
end
if gGame and titleScreen and not skipTitleScreen and not titleScreenShown then
  titleScreenShown = true
  gGame:AddInterfaceScreen(titleScreen)
end

print("global.lua: The Ferryman's Toll scripts loaded")
