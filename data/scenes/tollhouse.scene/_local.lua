-- scripts for scene scenes\tollhouse.scene

-- The toll house: the player arrives at the flag "arrival", inside the door from the river.
print("tollhouse: the toll collector is waiting behind the counter")
