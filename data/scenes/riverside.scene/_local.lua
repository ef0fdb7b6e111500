
-- scripts for scene scenes\riverside.scene

-- The river runs past the jetty and the torch on the first house crackles (the house carries the
-- sound, since a light answers no script events): each loops on its own object for as long as
-- the level runs, started anew whenever the level is entered.
-- The river is heard in full on the jetty and fades out towards the houses; the torch is heard
-- only near its house.
local ambience = {jetty_post = {"river_loop", 1.0, 30}, house_1 = {"torch_crackle", 0.7, 15}}

-- The level takes stock once its objects are in place: it walks every object of the scene, asks
-- the gate's trigger box what it holds, and turns the torch down to a warm evening glow over two
-- seconds (colours on a scale of 256).
local function SurveyLevel()
  local count, found = 0, {}
  local walk = CSceneIterator:instance(GS_ALLNODES)
  local object = walk:Next()
  while object do
    count = count + 1
    found[object.Name] = object
    object = walk:Next()
  end
  print(string.format("Riverside: %d objects in the level", count))
  local gate, post, torch = found.gate_trigger, found.jetty_post, found.torch_1
  if gate and post then
    local centre = gate:GetPosition()
    print(string.format("Riverside: the gate holds its centre: %s, the jetty post: %s",
                        gate:IsInsideV(centre) and "yes" or "no",
                        gate:IsInsideV(post:GetPosition()) and "yes" or "no"))
  end
  if torch then
    torch:FadeV(gGlobalTimer:GetUniversalTime(), 2, Vector:instance(255, 160, 64, 256))
    print("Riverside: the torch turns down to a warm glow")
  end
end
SurveyLevel()

-- The guard keeps watch through the spheres of its action ranges, which the game start hangs
-- under it: the level names them in the log.
local function ReportGuardSpheres()
  local guard = gObjectManager:FindObjectByName("guard")
  if not guard then
    print("Riverside: no guard in the level")
    return
  end
  local names, child = {}, guard.objfirst
  while child do
    if string.sub(child.Name, 1, 11) == "SYS:TSHEAR:" then names[#names + 1] = child.Name end
    child = child.next
  end
  print("Riverside: the guard watches through " .. table.concat(names, ", "))
end
ReportGuardSpheres()

-- The level's dialogs: the ferryman's meeting and later word, and the guard's.
gGame:SetDialogFile("riverside")

-- The ferryman's name as players read it, from the user-interface string tables.
local names = CLEUIUnicodeHelper:new()
if names:OpenGameString("ferryman") then
  print("Riverside: the ferryman is " .. names:NextToken())
else
  print("Riverside: the ferryman has no name in the string tables")
end
names:delete()

-- The level greets the player in the in-game console.
gConsole:gcprint("Riverside: the ferryman waits at the jetty.")

function CBaseObject:OnLevelReloaded()
  local sound = ambience[self.Name]
  if sound then
    self:SetSoundRange(sound[3], 0)
    self.AmbiencePlayId = self:PlayWave(sound[1], 1, sound[2])
  end
end

-- The ferryman's meeting: his cutscene from the level's dialog file turns the camera to him,
-- speaks his three lines over its own tune and marks him met. The level's dialog controller
-- readies the scene while the screen is dark and tells the dialog when it is done.
function MeetTheFerryman()
  if gObjectManager:FindObjectByName("ferryman") == nil then
    return
  end
  gGame:PlayDialog("ferryman", "meeting")
  print("Riverside: the ferryman's cutscene begins")
end

-- When his meeting ends, the ferryman's spirit rises from him and waves farewell.
function CBaseObject:OnDialogEnd()
  if self.Name == "ferryman" then
    self:StartSpecialEffect("ferry-spirit")
    print("Riverside: the ferryman's spirit rises and waves")
  end
end

function DialogScriptController:OnNotify(name)
  if name == "DLG-START-BEGIN" then
    print("Riverside: the dialog controller readies the meeting")
    self:SendEvent("DLG-START-END")
  end
end

-- Music: the title music (or the Toll House's, coming back from there) leaves, and the river's
-- tune plays, pushed on the music stack so that its calmer loop follows it for as long as the
-- player stays in the level. Coming back, the river's music resumes where it was left.
gSoundEngine:_Music_Pop()
gSoundEngine:_Music_Play("riverside", 0)
gSoundEngine:_Music_Push()
gSoundEngine:_Music_SetLoopFile(0, "riverside_loop")

-- The gate leads on to the Toll House: whatever passes through it takes the road there and
-- arrives at the flag inside its door (without an entry point the player would arrive at the
-- world's origin, far outside the house).
function GateTrigger:OnEnter(object)
  if object == nil then
    return
  end
  print("Riverside: through the gate to the Toll House")
  gSceneLoader:SwitchLevel("tollhouse", "arrival", 0)
end

-- The ferryman waits at the jetty breathing and shifting his weight, his idle played looped
-- (flag 1) for as long as the level runs.
local ferryman = gObjectManager:FindObjectByName("ferryman")
if ferryman then
  ferryman:ActivateAnimation("idle", 1)
end

-- The guard draws the sword his template gives him ("#S" of his carried items) as the level
-- begins. A level without him says so and goes on.
local guard = gObjectManager:FindObjectByName("guard")
if guard then
  local sword = guard:GetBestCarriedWeapon(nil)
  if sword then
    guard:SetCurrentWeapon(sword)
    print("Riverside: the guard takes his sword in hand")
  else
    print("Riverside: the guard carries no sword")
  end
else
  print("Riverside: there is no guard to take a sword in hand")
end

-- Opening the supply chest: the sword, the crossbow, its bolts and the two potions lying in it
-- go into the opener's backpack, the player's when nobody is named.
function OpenSupplyChest(opener)
  local taker = opener or gObjectManager:FindObjectByName("player")
  if taker == nil then
    print("Riverside: there is no player to open the supply chest")
    return 0
  end
  local taken = 0
  for _, name in ipairs({"chest_sword", "chest_crossbow", "chest_bolts", "chest_potion_1",
                         "chest_potion_2"}) do
    local item = gObjectManager:FindObjectByName(name)
    if item and taker:TakeItem(item, false) then
      taken = taken + 1
    end
  end
  print(string.format("Riverside: %d things from the supply chest go into the backpack", taken))
  return taken
end

-- The player pressing the supply chest opens it.
function SupplyChest:OnUse()
  OpenSupplyChest(nil)
end

-- The guard at the gate: at the start of the level he turns on the spot to face the gate, over a
-- second and a half and the short way round, and says so once he has turned. Without a guard in
-- the level the turn is skipped.
local kGuardTurnSeconds = 1.5

function CBaseCharacterObject:OnFacingGate()
  print(string.format("Riverside: the %s faces the gate (heading %.0f)", self.Name,
                      self:GetRotation().y))
end

local function GuardFacesTheGate()
  local guard = gObjectManager:FindObjectByName("guard")
  local gate = gObjectManager:FindObjectByName("gate_trigger")
  if guard == nil or gate == nil then
    print("Riverside: no guard at the gate, he does not turn")
    return
  end
  local from, to = guard:GetPosition(), gate:GetPosition()
  local phase = guard.CurrentMovementModePhaseTime
  phase:Set(kGuardTurnSeconds)
  guard.CurrentMovementModePhaseTime = phase
  guard.CurrentMovementModeEndDir = CVector3:instance(from.x, from.y, from.z)
  guard.CurrentMovementModeEndHeight = math.deg(math.atan2(to.x - from.x, to.z - from.z))
  guard:StartMovement(MM_ALIGN, CVector3:instance(0, 0, 0))
  -- Set after the start: a start runs the end script of the mode it leaves.
  guard:SetCurrentMovementModeEndScript("OnFacingGate")
  print("Riverside: the guard turns towards the gate")
end
GuardFacesTheGate()

-- A character the level's script kills falls where he stands and plays his death. Damage takes
-- from the character's life (Life, 30 unless set); with none left he dies.
function KillCharacter(character)
  if character == nil or character.Dead then
    return
  end
  character:StartMovement(MM_DEAD, CVector3:instance(0, 0, 0))
  print(string.format("Riverside: %s dies", character.Name))
end

-- A damage modifier (fire, poison, drowning) drains the character's Life (30 unless set, from its
-- start on) through SetLife; with none left he dies. Its start and stop are told in the log with
-- the damage type's number.
function CBaseCharacterObject:SetLife(life)
  self.Life = life
  if life <= 0 then
    KillCharacter(self)
  end
end

function CBaseCharacterObject:OnDamageStart(kind)
  self.Life = self.Life or 30
  print(string.format("Riverside: %s's damage %d starts, Life %g", self.Name, kind, self.Life))
end

function CBaseCharacterObject:OnDamageStop(kind)
  print(string.format("Riverside: %s's damage %d stops, Life %g", self.Name, kind,
                      self.Life or 30))
end

-- The embers of the torch basin set whoever steps in on fire for 3 seconds, 5 Life a second.
function TorchBasin:OnEnter(object)
  if object == nil or object.StartDamageEffect == nil then
    return
  end
  print(string.format("Riverside: %s steps into the torch basin", object.Name))
  object:StartDamageEffect(3, 5, 3)
end

-- Stepping out does nothing: the fire burns on for its time.
function TorchBasin:OnExit(object)
end

function CBaseCharacterObject:ApplyDamageWrp(kind, amount, b, attacker, text, n)
  self.Life = (self.Life or 30) - amount
  if self.IsOnPlayerCharactersList then
    print(string.format("Riverside: the player's Life is %g", self.Life))
  end
  if self.Life <= 0 then
    KillCharacter(self)
  end
end

-- Until the player's own controls strike, the level strikes for him: he takes the supply chest's
-- sword when he carries no weapon, turns to the one named (the guard unless another is named) and
-- strikes at him, who answers as his script has it.
function StrikeForThePlayer(name)
  local player = gObjectManager:FindObjectByName("player")
  local target = gObjectManager:FindObjectByName(name or "guard")
  if player == nil or target == nil then
    print("Riverside: there is nobody for the player to strike")
    return
  end
  local weapon = player:GetCurrentWeapon()
  if weapon == nil then
    local sword = gObjectManager:FindObjectByName("chest_sword")
    if sword and player:TakeItem(sword, false) then
      weapon = sword
    end
  end
  if weapon == nil then
    print("Riverside: the player has nothing to strike with")
    return
  end
  -- He turns to face the one he strikes at, or the blow goes wide.
  local from, to = player:GetPosition(), target:GetPosition()
  local heading = math.deg(math.atan2(to.x - from.x, to.z - from.z))
  player:TeleportV(Vector:instance(from.x, from.y, from.z, 1), Vector:instance(0, heading, 0, 1))
  print(string.format("Riverside: the player strikes at the %s", target.Name))
  weapon:StartAttackEffect(target)
end

-- The guard's watch, which the level plays when asked: the player steps up in front of the
-- guard, who sees him; a noise the player makes beside the guard is heard; then the player steps
-- back where he stood, behind the guard and out of his sight. Once the guard's attention has run
-- out with nothing new seen or heard, he takes the player for fled (his script says each of it).
local kPlayerNoise, kNoiseReach, kStepAhead = 3, 8, 10

function WatchTheGuard()
  local guard = gObjectManager:FindObjectByName("guard")
  local player = gObjectManager:FindObjectByName("player")
  if guard == nil or player == nil then
    print("Riverside: nobody keeps watch at the gate")
    return
  end
  player:SetPlayerCharacter(true)
  local stood, turned = player:GetPosition(), player:GetRotation()
  local home = Vector:instance(stood.x, stood.y, stood.z, 1)
  local facing = Vector:instance(turned.x, turned.y, turned.z, 1)
  local at, heading = guard:GetPosition(), math.rad(guard:GetRotation().y)
  local ahead = Vector:instance(at.x + kStepAhead * math.sin(heading), at.y,
                                at.z + kStepAhead * math.cos(heading), 1)
  player:TeleportV(ahead, facing)
  guard:ResolveSee(true)
  player:GenerateNoiseV(kPlayerNoise, CVector3:instance(at.x + 2, at.y, at.z), kNoiseReach)
  player:TeleportV(home, facing)
  print("Riverside: the player steps back out of the guard's sight")
end

-- The ferry: the raft's deck is a platform, and whoever stands on it rides along when it is flown
-- over the ferry path from the jetty to the far bank's jetty (speed in units a second).
function FerryAcross(speed)
  local deck = gObjectManager:FindObjectByName("ferry_raft_deck")
  local path = gObjectManager:FindObjectByName("ferry_path")
  if deck == nil or path == nil then
    print("Riverside: there is no ferry to cross the river")
    return
  end
  deck:FlyOverPath(path, speed or 20, false, nil)
  print("Riverside: the ferry casts off")
end

-- The ferryman boards: from the near edge of the raft, facing it, he strides up onto its deck with
-- the animation-movement controller on, and once the stride ends he stands where it took him.
local kRaftEdge = {x = 3984, z = 4015.5}

function StepOntoTheRaft()
  local ferryman = gObjectManager:FindObjectByName("ferryman")
  local deck = gObjectManager:FindObjectByName("ferry_raft_deck")
  if ferryman == nil or deck == nil then
    print("Riverside: there is no ferryman to board the raft")
    return
  end
  ferryman:TeleportV(Vector:instance(kRaftEdge.x, 0, kRaftEdge.z, 1), Vector:instance(0, 0, 0, 1))
  ferryman:StartAnimationMovementController()
  ferryman:ActivateAnimation("step", 2, "EndRaftStep")
  print("Riverside: the ferryman steps onto the raft")
end

function CBaseObject:EndRaftStep()
  self:StopAnimationMovementController()
  self:ActivateAnimation("idle", 1)
  local at = self:GetPosition()
  print(string.format("Riverside: the ferryman stands on the raft's deck at %.1f %.1f %.1f",
                      at.x, at.y, at.z))
end

-- The player's crossbow burns with its blue fire whenever he holds it.
LightThePlayersCrossbow()

-- The guard's patrol, which the level starts when asked (PatrolTheGuard(), from the console too):
-- he walks between his two posts on either side of the first house and finds his way round it,
-- saying where he is every fifth of a second and when he reaches a post. Once provoked (an attacker
-- is his attack target) he leaves the patrol and goes for the attacker until his sword reaches
-- him. PatrolTheGuard(false) sends him back to standing.
local kPatrolPosts = {CVector3:instance(4016, 0, 3986), CVector3:instance(4044, 0, 3986)}
local kPostRange, kSwordReach, kLogEvery = 2, 5, 0.2

function PatrolTheGuard(on)
  local guard = gObjectManager:FindObjectByName("guard")
  if guard == nil then
    print("Riverside: there is no guard to patrol")
    return
  end
  guard.Patrolling = on ~= false
  guard.PatrolPost = guard.PatrolPost or 1
  print(string.format("Riverside: the guard %s his patrol", guard.Patrolling and "begins" or "ends"))
end

local function Seconds()
  return gGlobalTimer:GetUniversalTime():TimeDifference(CGameTime.ZERO)
end

function Guard:Walk()
  if self.Dead then
    return
  end
  local target = self.CurrentAttackTarget
  if target and not target.Dead then
    -- Provoked: to the attacker, a character target, until the sword reaches him.
    if combatDistance(self, target) <= kSwordReach then
      self.Chasing = nil
      return
    end
    if not self.Chasing then
      self.Chasing = true
      print(string.format("Riverside: the %s goes for %s", self.Name, target.Name))
    end
    local at = target:GetPosition()
    self:TryToMoveTowardsPoint(CVector3:instance(at.x, at.y, at.z), target, kSwordReach, 10,
                               bor(MOVE_RUN, MOVE_CLOSE_COMBAT))
    return
  end
  if not self.Patrolling then
    return
  end
  local now = Seconds()
  if now >= (self.PatrolLogAt or 0) then
    self.PatrolLogAt = now + kLogEvery
    local p = self:GetPosition()
    print(string.format("Riverside: the %s patrols at %.1f %.1f", self.Name, p.x, p.z))
  end
  local post = kPatrolPosts[self.PatrolPost]
  local result = self:TryToMoveTowardsPoint(post, nil, kPostRange, 10, MOVE_WALK)
  if result == TTMTP_FULFILLED then
    local p = self:GetPosition()
    print(string.format("Riverside: the %s reaches post %d at %.1f %.1f", self.Name,
                        self.PatrolPost, p.x, p.z))
    self.PatrolPost = 3 - self.PatrolPost
  elseif result == TTMTP_NO_PATH_OBSTACLE and not self.PatrolBlocked then
    -- Said once; he asks again each frame.
    self.PatrolBlocked = true
    print(string.format("Riverside: the %s finds no way to post %d", self.Name, self.PatrolPost))
  end
end
