scene
; file scenes\riverside.scene
; version 0.5
; date 2026-12-14 17:30
; user ferryman
scene-id 202600120014001700300000
object-count 9
Format-version 2
template-count 0
terrain
	5
	grass.tga
	sand.tga
	riverbed.tga
	rock.tga
	water.tga
end-terrain
Freespace-map-defined
layer Default 0 0
layer Village 0 0
object 0
  based-on-template Null
  variables
    Name #SCENE#
  end-variables
; The far bank's wall: an invisible wall path along the river's west bank that keeps walkers out
; of the water on that side
object 60
  based-on-template Path
  parent 0
  variables
    Name river_bank_wall
    Position 0 0 0 1
    Wall_path 1
  end-variables
object 61
  based-on-template Flag
  parent 60
  variables
    Name river_bank_wall_1
    Position 3905 0 3850 1
  end-variables
object 62
  based-on-template Flag
  parent 60
  variables
    Name river_bank_wall_2
    Position 3909.5 0 3900 1
  end-variables
object 63
  based-on-template Flag
  parent 60
  variables
    Name river_bank_wall_3
    Position 3911.8 0 3950 1
  end-variables
object 64
  based-on-template Flag
  parent 60
  variables
    Name river_bank_wall_4
    Position 3911.3 0 4000 1
  end-variables
object 65
  based-on-template Flag
  parent 60
  variables
    Name river_bank_wall_5
    Position 3908 0 4050 1
  end-variables
object 66
  based-on-template Flag
  parent 60
  variables
    Name river_bank_wall_6
    Position 3903.1 0 4100 1
  end-variables
object 67
  based-on-template Flag
  parent 60
  variables
    Name river_bank_wall_7
    Position 3898.6 0 4150 1
  end-variables
object 1
  based-on-template MooringPost
  parent 0
  variables
    Name jetty_post
    Position 3990 0 4010 1
  end-variables
object 2
  based-on-template RiversideHouse
  parent 0
  variables
    Name house_1
    Position 4030 0 3980 1
    Layer 1
  end-variables
object 3
  based-on-template GateTrigger
  parent 0
  variables
    Name gate_trigger
    Position 4080 0 4000 1
  end-variables
; The gate's wing: a box nested in the gate trigger that widens it towards the river
object 21
  based-on-template TestBox
  parent 3
  variables
    Name gate_wing
    Position 0 0 20 1
  end-variables
object 20
  based-on-template Camera
  parent 0
  variables
    Name ferryman_camera
    Position 3986 0.9 4004 1
    Rotation -10 270 0 1
    Camera_zoom 6.6
  end-variables
object 4
  based-on-template PointLight
  parent 0
  variables
    Name torch_1
    Position 3995 3 4012 1
    Layer 1
    Dynamic_light 1
  end-variables
; The ferry raft's box holds whoever rides the deck: stepping into it starts nothing
object 5
  based-on-template TestBox
  parent 0
  variables
    Name ferry_raft
    Position 3980 0 4020 1
    Object_movable 1
    Enter_event_handler 
    Exit_event_handler 
  end-variables
object 6
  based-on-template Path
  parent 0
  variables
    Name ferry_path
    Position 3980 0 4020 1
  end-variables
object 7
  based-on-template Flag
  parent 6
  variables
    Name ferry_flag_1
    Position 0 0 0 1
  end-variables
object 8
  based-on-template Flag
  parent 6
  variables
    Name ferry_flag_2
    Position -20 0 15 1
  end-variables
object 9
  based-on-template Flag
  parent 6
  variables
    Name ferry_flag_3
    Position -40 0 30 1
  end-variables
object 10
  based-on-template SunFlare
  parent 0
  variables
    Name sun_flare
    Position 4070 70 4150 1
  end-variables
object 11
  based-on-template Flag
  parent 6
  variables
    Name ferry_landing
    Position -50 0 40 1
    Play_script OnFerryLanding
    Play_script_for_flag 1
  end-variables
object 12
  based-on-template CameraPath
  parent 0
  variables
    Name ferryman_track
    Position 3990 6 4000 1
    Path_type 1
    Path_looped 1
    Camera_path 1
  end-variables
object 13
  based-on-template Camera
  parent 12
  variables
    Name ferryman_view_1
    Position 0 4 -20 1
    Rotation 10 0 0 1
  end-variables
object 14
  based-on-template Camera
  parent 12
  variables
    Name ferryman_view_2
    Position 20 4 0 1
    Rotation 10 270 0 1
  end-variables
object 15
  based-on-template Camera
  parent 12
  variables
    Name ferryman_view_3
    Position 0 6 20 1
    Rotation 15 180 0 1
  end-variables
object 21
  based-on-template TorchFire
  parent 0
  variables
    Name torch_1_fire
    Position 3995 3.5 4012 1
    Layer 1
  end-variables
object 73
  based-on-template TorchSparks
  parent 0
  variables
    Name torch_1_sparks
    Position 3995 3.6 4012 1
    Layer 1
  end-variables
object 74
  based-on-template TorchGlow
  parent 0
  variables
    Name torch_1_glow
    Position 3995 3.9 4012 1
    Layer 1
  end-variables
; The torch's basin, a little along from it past the dialog controller's box: whoever steps into
; the embers catches fire.
object 122
  based-on-template TorchBasin
  parent 0
  variables
    Name torch_basin
    Position 3995 0 4023 1
    Size 3 3 3 1
  end-variables

; Lights of the evening: a torch flickering on the first house, one pulsing by the gate, a lamp
; shining down on the jetty and the low sun over the river.
object 21
  based-on-template PointLight
  parent 0
  variables
    Name torch_flicker
    Position 4025 4 3992 1
    Layer 1
    Dynamic_light 1
    Color 1 0.6 0.2 1
    Start_falloff 4
    End_falloff 25
    Light_animation_mode 2
    Light_animation_cycle_time 0.1
    Light_secondary_color 0.55 0.3 0.1 1
  end-variables
object 22
  based-on-template PointLight
  parent 0
  variables
    Name torch_pulse
    Position 4072 4 4006 1
    Layer 1
    Dynamic_light 1
    Color 1 0.7 0.3 1
    Start_falloff 4
    End_falloff 25
    Light_animation_mode 1
    Light_animation_cycle_time 1.5
    Light_delay_time_after_cycle 0.25
    Light_secondary_color 0.5 0.3 0.15 1
  end-variables
object 23
  based-on-template SpotLight
  parent 0
  variables
    Name jetty_lamp
    Position 3990 12 4010 1
    Rotation 90 0 0 1
    Dynamic_light 1
    Color 0.9 0.9 0.7 1
    Start_falloff 8
    End_falloff 30
    Spread_angle 35
    Spot_exponent 4
  end-variables
object 24
  based-on-template DirectionalLight
  parent 0
  variables
    Name evening_sun
    Position 4040 200 3930 1
    Dynamic_light 1
    Color 1 0.85 0.65 1
  end-variables

; The static sun of the lightmaps, high in the south-west: the editor's lightmap computation
; lights the ground with it and leaves it out of the game. The lamp on its tall pole north of
; the first house, twenty units up, is the village's shadow light: the houses cast their dynamic
; shadows away from it.
object 100
  based-on-template DirectionalLight
  parent 0
  variables
    Name static_sun
    Position 3700 300 3900 1
    Dynamic_light 0
    Color 0.85 0.8 0.7 1
    Cast_shadows 1
  end-variables
object 101
  based-on-template PointLight
  parent 0
  variables
    Name house_lamp
    Position 4022 20 4004 1
    Layer 1
    Dynamic_light 1
    Casts_dynamic_shadows 1
    Cast_shadows 0
    Color 0.7 0.62 0.5 1
    Start_falloff 40
    End_falloff 90
  end-variables

; The village of boxes: the first house's cottage, a second house raised from its walls and roof
; on its back wall (the build merges them into one object, "~house_2"), a third cottage by the
; gate, the jetty reaching out over the river from its post, the raft's deck riding on the ferry
; and the chest beside the first house, with a sword, a crossbow, its bolts and two potions
; floating by it at the items' height.
object 30
  based-on-template Cottage
  parent 0
  variables
    Name house_1_cottage
    Position 4030 0 3980 1
    Layer 1
  end-variables
object 31
  based-on-template HouseWall
  parent 0
  variables
    Name house_2
    Position 4050 0 4023.8 1
    Layer 1
  end-variables
object 33
  based-on-template HouseWall
  parent 31
  variables
    Name house_2_front
    Position 0 0 -7.6 1
  end-variables
object 34
  based-on-template HouseWall
  parent 31
  variables
    Name house_2_left
    Position -3.8 0 -3.8 1
    Rotation 0 90 0 1
  end-variables
object 35
  based-on-template HouseWall
  parent 31
  variables
    Name house_2_right
    Position 3.8 0 -3.8 1
    Rotation 0 90 0 1
  end-variables
object 36
  based-on-template HouseRoof
  parent 31
  variables
    Name house_2_roof
    Position 0 4 -3.8 1
  end-variables
object 37
  based-on-template Cottage
  parent 0
  variables
    Name house_3
    Position 4060 0 3975 1
    Rotation 0 180 0 1
    Layer 1
  end-variables
object 38
  based-on-template Jetty
  parent 0
  variables
    Name jetty
    Position 3978 0 4010 1
    Rotation 0 90 0 1
  end-variables
object 39
  based-on-template FerryRaft
  parent 5
  variables
    Name ferry_raft_deck
    Position 0 0 0 1
  end-variables
; The far bank's jetty, where the ferry path ends: the raft's deck carries its riders across the
; river between the two jetties
object 120
  based-on-template Jetty
  parent 0
  variables
    Name far_jetty
    Position 3924 0 4062 1
    Rotation 0 90 0 1
  end-variables
object 40
  based-on-template Chest
  parent 0
  variables
    Name supply_chest
    Position 4024 0 3986 1
    Rotation 0 30 0 1
    Layer 1
  end-variables
object 50
  based-on-template Sword
  parent 0
  variables
    Name chest_sword
    Position 4026.5 0.3 3985 1
    Layer 1
  end-variables
object 51
  based-on-template Crossbow
  parent 0
  variables
    Name chest_crossbow
    Position 4026.5 0.3 3987 1
    Layer 1
  end-variables
object 52
  based-on-template CrossbowBolts
  parent 0
  variables
    Name chest_bolts
    Position 4027.5 0.3 3987 1
    Layer 1
  end-variables
object 53
  based-on-template Potion
  parent 0
  variables
    Name chest_potion_1
    Position 4022 0.3 3984.5 1
    Layer 1
  end-variables
object 54
  based-on-template Potion
  parent 0
  variables
    Name chest_potion_2
    Position 4022.5 0.3 3983.5 1
    Layer 1
  end-variables
object 70
  based-on-template Player
  parent 0
  variables
    Name player
    Position 3975 0 3985 1
    Rotation 0 45 0 1
    Layer 1
  end-variables
object 71
  based-on-template FerrymanCharacter
  parent 0
  variables
    Name ferryman
    Position 3986 0 4002 1
    Rotation 0 -90 0 1
    Layer 1
  end-variables
; The level's dialog controller, which readies the ferryman's cutscene
object 121
  based-on-template DialogScriptController
  parent 0
  variables
    Name dialog_controller
    Position 3990 0 4010 1
  end-variables
object 72
  based-on-template Guard
  parent 0
  variables
    Name guard
    Position 4010 0 3995 1
    Rotation 0 180 0 1
    Layer 1
  end-variables

cameras
   camera 0 0 4
    cameraType 4
    cameraKind -1
    camPosition 4012 1 3996 1
    camRotation -25 40 0 1
    camZoom 10.000000
    width 0
    height 0
    aspect 1.000000
    renderMode 4
    drawMode 35
    camFOV 0.523599
end-variables
end-cameras
settings
    Name Current scene
    Fog_mode 1
    Fog_color 0.55 0.7 0.85 1
    Linear_fog_start 100
    Linear_fog_end 450
    Visibility_end 1500
    Water_alpha_scale 24.000000
    Water_alpha_bias 96.000000
    Water_pass2_texture sfx/water_spec1.tga
    Water_animation_speed 0.8
    Water_amplitude 0.3
    Wave_x_period 2
    Wave_z_period 3
    Render_clouds_shadow 1
    Clouds_shadow_texture sfx/clouds_shadow.tga
    Clouds_shadow_texture_tiling 0.5
    Clouds_shadow_u_drift 0.004
    Clouds_shadow_v_drift 0.002
    Render_sky 1
    Fog_start 1.5
    Fog_end 7
    Eye_radius 30
    Dome_radius 31
    Sky0_texture sky_clouds.tga
    Sky0_texture_tiling 2
    Sky0_u_drift 0.01
    Sky0_v_drift 0.004
    Sky1_texture sky_haze.tga
    Sky1_texture_tiling 1
    Sky1_u_drift 0.002
    Sky1_v_drift 0
    Lightmap_terrain_shadowing 1
    Water_damage 1
  end-variables

end-settings
