-- The Ferryman's Toll: the global script, run at every game start before the scene's own.

-- The game's end: the host calls this on the object manager as it closes the script state.
function CObjectManager:GameClose()
  print("global.lua: game closing")
end

-- The script class the demo's gate trigger template names.
GateTrigger = GateTrigger or {}

function GateTrigger:OnInit()
  self.Initialised = 1
end

print("global.lua: The Ferryman's Toll scripts loaded")
