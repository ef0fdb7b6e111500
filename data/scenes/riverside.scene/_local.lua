
-- scripts for scene scenes\riverside.scene


-- The level greets the player in the in-game console.
gConsole:gcprint("Riverside: the ferryman waits at the jetty.")
