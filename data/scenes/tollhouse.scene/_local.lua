-- scripts for scene scenes\tollhouse.scene

-- The toll house: the player arrives at the flag "arrival", inside the door from the river.
print("tollhouse: the toll collector is waiting behind the counter")

-- He takes the crossbow his template gives him in hand, which loads it from the bolts he carries.
local collector = gObjectManager:FindObjectByName("toll_collector")
local crossbow = collector and collector:GetBestCarriedWeapon(nil)
if crossbow then
  collector:SetCurrentWeapon(crossbow)
  local bolts = crossbow.CurrentAmmo
  print(string.format("tollhouse: the toll collector holds his %s with %d bolts loaded",
                      crossbow.Name, bolts and bolts.CurrentBullets or 0))
end

-- Loaded, the crossbow goes on his back (carry place 3), where it hangs from his back mount.
if crossbow then
  crossbow.CarryPlace = 3
  print("tollhouse: the toll collector slings his crossbow on his back")
end

-- The light at the window dies away as the player comes in: over three seconds it
-- fades to black, which switches it off.
local window = gObjectManager:FindObjectByName("window_light")
if window then
  window:Fade(gGlobalTimer:GetUniversalTime(), 3, 0)
  print("tollhouse: the light at the window fades out")
end

-- The veil across the doorway (placed while the door still stands shut) and the plasma panel on
-- the lift.
for name, effect in pairs({front_door = "door-veil", lift_platform = "lift-plasma"}) do
  local object = gObjectManager:FindObjectByName(name)
  if object then
    object:StartSpecialEffect(effect)
  end
end

-- The front door swings shut behind the player; the lift goes up once it has shut.
local door = gObjectManager:FindObjectByName("front_door")
if door then
  door:Shut()
end

-- The Toll House's own music; the river's waits on the music stack, paused where it was.
gSoundEngine:_Music_Play("tollhouse", 0)

-- The save point shines while the level runs: its light column, spot light, star, motes and
-- sparks play for as long as it stands.
local savePoint = gObjectManager:FindObjectByName("save_point")
if savePoint then
  savePoint:StartSpecialEffect("save-light")
  print("tollhouse: the save point shines")
end

-- The toll collector watches the hall before his counter. His frost shot (an additional effect
-- of kind 4, the freeze) locks whoever it strikes in ice for the shot's time; other damage
-- takes Life.
if collector then
  collector:WatchTheCounter()
end

function CBaseCharacterObject:ApplyDamageWrp(kind, amount, b, attacker, text, n)
  if kind == 4 then
    self:StartDamageEffect(4, amount, b)
    print(string.format("tollhouse: %s is frozen for %g s", self.Name, b))
    return 0
  end
  self.Life = (self.Life or 30) - amount
  if self.Life <= 0 then
    if self.Die then
      self:Die()
    elseif KillCharacter then
      KillCharacter(self)
    end
  end
end
