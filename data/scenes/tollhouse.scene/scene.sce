scene
; file scenes\tollhouse.scene
; version 0.5
; date 2026-12-14 19:00
; user ferryman
scene-id 202600120014001900000000
object-count 6
Format-version 2
template-count 0
terrain
	0
end-terrain
Freespace-map-defined
layer Default 0 0
layer Interior 0 0
object 0
  based-on-template Null
  variables
    Name #SCENE#
  end-variables
object 1
  based-on-template Flag
  parent 0
  variables
    Name arrival
    Position 5020 0 5010 1
    Rotation 0 180 0 1
  end-variables
; The save point a few steps in from the arrival.
object 13
  based-on-template SavePoint
  parent 0
  variables
    Name save_point
    Position 5020 0 5018 1
    Size 3 3 3 1
  end-variables
object 2
  based-on-template GateTrigger
  parent 0
  variables
    Name riverside_door
    Position 5000 0 4990 1
  end-variables
object 3
  based-on-template PointLight
  parent 0
  variables
    Name window_light
    Position 5030 6 5040 1
    Layer 1
    Dynamic_light 1
    Color 0.9 0.85 0.6 1
  end-variables
object 4
  based-on-template TestBox
  parent 0
  variables
    Name lift
    Position 5040 0 5030 1
    Object_movable 1
  end-variables
object 5
  based-on-template Path
  parent 0
  variables
    Name lift_path
    Position 5040 0 5030 1
  end-variables
object 42
  based-on-template Flag
  parent 5
  variables
    Name lift_bottom
    Position 0 0 0 1
  end-variables
object 6
  based-on-template Flag
  parent 5
  variables
    Name lift_top
    Position 0 12 0 1
  end-variables
; The door to the river, hinged beside the way out, and the lift's platform on its box.
object 40
  based-on-template TollDoor
  parent 0
  variables
    Name front_door
    Position 4999.4 0 4990 1
    Layer 1
  end-variables
object 41
  based-on-template TollLift
  parent 4
  variables
    Name lift_platform
    Position 0 0 0 1
  end-variables
object 7
  based-on-template TollBanner
  parent 0
  variables
    Name toll_banner
    Position 5012 14 5030 1
    Rotation 0 45 0 1
  end-variables
object 8
  based-on-template PointLight
  parent 7
  variables
    Name banner_lamp
    Position 0 0 10 1
    Dynamic_light 1
    Color 0.55 0.5 0.4 1
    Start_falloff 4
    End_falloff 30
  end-variables

; The evening light of window_light falling through the back wall's window to the hall's floor:
; a shaft seen from the side, its dust drifting down along it
object 88
  based-on-template Billboard
  parent 0
  variables
    Name window_light_beam
    Position 5030 3 5026 1
    Rotation 90 53.13 -90 1
    Layer 1
    Texture_file window_beam.tga
    Face_camera 0
    Two_sided 1
    Color 1 0.92 0.7 0.6
    Size 5
    Aspect 0.4
    Blend_function 2
    Texture_U_drift 0.04
  end-variables

; The hall's north wall, lightmapped, and the oil lamp before its west end that the lightmaps are
; computed with (a baked light: the game start takes it away)
object 80
  based-on-template HouseWall
  parent 0
  variables
    Name hall_north_wall
    Position 5022 0 5029 1
  end-variables
object 81
  based-on-template PointLight
  parent 0
  variables
    Name wall_lamp
    Position 5019 2 5027.5 1
    Color 1 0.8 0.5 1
    Start_falloff 1
    End_falloff 10
  end-variables

; The rest of the hall, lightmapped as the north wall is: its floor, its back wall with the window
; behind the banner, its west wall (the east side is open to the stairs), the toll collector's
; counter, and the hanging lamp over the hall's south-west that their lightmaps are computed with
; (baked too)
object 82
  based-on-template HallFloor
  parent 0
  variables
    Name hall_floor
    Position 5015 0 5015 1
  end-variables
object 89
  based-on-template SaveStone
  parent 0
  variables
    Name save_stone
    Position 5020 0 5018 1
  end-variables
object 83
  based-on-template HallBackWall
  parent 0
  variables
    Name hall_back_wall
    Position 5015 0 5030.1 1
  end-variables
object 84
  based-on-template HallSideWall
  parent 0
  variables
    Name hall_west_wall
    Position 4994.9 0 5015 1
  end-variables
object 85
  based-on-template TollCounter
  parent 0
  variables
    Name toll_counter
    Position 5006 0 5014 1
  end-variables
object 86
  based-on-template PointLight
  parent 0
  variables
    Name hall_lamp
    Position 5008 14 5012 1
    Color 0.6 0.55 0.45 1
    Start_falloff 4
    End_falloff 36
  end-variables

; The toll collector behind his counter, facing the door from the river, his crossbow loaded from
; the bolts he carries
object 87
  based-on-template TollCollector
  parent 0
  variables
    Name toll_collector
    Position 5013 0 5022 1
    Rotation 0 180 0 1
    Layer 1
  end-variables

; The interior's sectors: the hall, the stairs beside it, the upper room over the hall, and a
; flat box on the upper room's west wall that makes the wall a mirror
object 9
  based-on-template TestBox
  parent 0
  variables
    Name sector_hall
    Position 5015 9 5015 1
    Sector_box 1
    Size 40 20 30 1
  end-variables
object 10
  based-on-template TestBox
  parent 0
  variables
    Name sector_stairs
    Position 5040 17 5015 1
    Sector_box 1
    Size 10 36 30 1
  end-variables
object 11
  based-on-template TestBox
  parent 0
  variables
    Name sector_upper_room
    Position 5015 27 5015 1
    Sector_box 1
    Size 40 16 30 1
  end-variables
object 12
  based-on-template TestBox
  parent 0
  variables
    Name sector_mirror
    Position 4995 27 5015 1
    Sector_box 1
    Size 0 10 20 1
  end-variables

; The view the level opens with when no player arrives: from inside the front door, up the hall
; to its lamp-lit north wall and the banner (an eye 18 units before the point it looks at)
cameras
   camera 0 0 4
    cameraType 4
    camPosition 5018 8 5024 1
    camRotation 10 180 0 1
    camZoom 4.823085
    camFOV 0.523599
  end-variables
end-cameras
settings
    Name Current scene
  end-variables

end-settings
