-- scripts for scene scenes\tollhouse.scene

-- The toll house: the player arrives at the flag "arrival", inside the door from the river.
print("tollhouse: the toll collector is waiting behind the counter")

-- The Toll House's own music; the river's waits on the music stack, paused where it was.
gSoundEngine:_Music_Play("tollhouse", 0)
