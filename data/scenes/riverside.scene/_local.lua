
-- scripts for scene scenes\riverside.scene

-- The river runs past the jetty and the torch on the first house crackles (the house carries the
-- sound, since a light answers no script events): each loops on its own object for as long as
-- the level runs, started anew whenever the level is entered.
local ambience = {jetty_post = {"river_loop", 1.0}, house_1 = {"torch_crackle", 0.7}}

function CBaseObject:OnLevelReloaded()
  local sound = ambience[self.Name]
  if sound then
    self.AmbiencePlayId = self:PlayWave(sound[1], 1, sound[2])
  end
end
