
-- scripts for scene scenes\riverside.scene

-- The river runs past the jetty and the torch on the first house crackles (the house carries the
-- sound, since a light answers no script events): each loops on its own object for as long as
-- the level runs, started anew whenever the level is entered.
-- The river is heard in full on the jetty and fades out towards the houses; the torch is heard
-- only near its house.
local ambience = {jetty_post = {"river_loop", 1.0, 30}, house_1 = {"torch_crackle", 0.7, 15}}

-- The level greets the player in the in-game console.
gConsole:gcprint("Riverside: the ferryman waits at the jetty.")

function CBaseObject:OnLevelReloaded()
  local sound = ambience[self.Name]
  if sound then
    self:SetSoundRange(sound[3], 0)
    self.AmbiencePlayId = self:PlayWave(sound[1], 1, sound[2])
  end
end
