scene
; file /work/t8/build/data\scenes\tollhouse.scene
; version 0.5
; date 2026-12-16 0:55
; user root
scene-id 202600120016000000550012
object-count 17
Format-version 2
template-count 10
using-template Null 2 0 root
using-template PointLight 129 0 root
using-template TestBox 512 0 root
using-template Flag 2050 0 root
using-template Path 16386 0 root
using-template TollDoor 8 1 ferryman
using-template HouseWall 8 1 ferryman
using-template TollLift 8 1 ferryman
using-template TollBanner 65536 1 ferryman
using-template GateTrigger 512 1 ferryman
terrain
	0
end-terrain
Freespace-map-defined
layer Default 0 0
layer Interior 0 0
object 0
  based-on-template Null
  variables
    Rendered 0
    Name #SCENE#
    Position 0 0 0 1
    Rotation 0 0 0 1
    Scale 1 1 1 1
    Hidden 0
    Fog_enabled 1
    Object_movable 0
    Object_usable 0
    Always_visible 0
    Difficulty_levels 0123456789
    Frozen 0
    Optimized 0
    Optimized_source 0
    Layer 0
    Fixed 0
    Schematic_collapsed 0
    Schematic_position_X 0.000000
    Schematic_position_Y 0.000000
    Object_class_modifier 
    LUA_class CScene
    LUA_initializer 
    Render_text 
  end-variables
object 1
  based-on-template Flag
  parent 0
  variables
    Rendered 0
    Name arrival
    Position 5020 0 5010 1
    Rotation 0 180 0 1
    Scale 1 1 1 1
    Hidden 0
    Fog_enabled 1
    Object_movable 0
    Object_usable 0
    Always_visible 0
    Difficulty_levels 0123456789
    Frozen 0
    Optimized 0
    Optimized_source 0
    Layer 0
    Fixed 0
    Schematic_collapsed 0
    Schematic_position_X 0.000000
    Schematic_position_Y 0.000000
    Object_class_modifier 
    LUA_class 
    LUA_initializer 
    Render_text 
    Play_script 
    Play_script_for_flag 0
  end-variables
object 2
  based-on-template GateTrigger
  parent 0
  variables
    Rendered 0
    Name riverside_door
    Position 5000 0 4990 1
    Rotation 0 0 0 1
    Scale 1 1 1 1
    Hidden 0
    Fog_enabled 1
    Object_movable 0
    Object_usable 0
    Always_visible 0
    Difficulty_levels 0123456789
    Frozen 0
    Optimized 0
    Optimized_source 0
    Layer 0
    Fixed 0
    Schematic_collapsed 0
    Schematic_position_X 60.000000
    Schematic_position_Y 0.000000
    Object_class_modifier 
    LUA_class 
    LUA_initializer 
    Boundingbox_epsilon 0.000000
    Sector_box 0
    Size 20 10 20 1
    Moveable 0
    Send_events_to_parent_object 0
    Check_for_player_only 1
    Integrate_with_parent 1
    Enter_event_handler OnEnter
    Exit_event_handler OnExit
  end-variables
object 3
  based-on-template PointLight
  parent 0
  variables
    Rendered 0
    Name window_light
    Position 5030 6 5040 1
    Rotation 0 0 0 1
    Scale 1 1 1 1
    Hidden 0
    Fog_enabled 1
    Object_movable 0
    Object_usable 0
    Always_visible 0
    Difficulty_levels 0123456789
    Frozen 0
    Optimized 0
    Optimized_source 0
    Layer 1
    Fixed 0
    Schematic_collapsed 0
    Schematic_position_X 120.000000
    Schematic_position_Y 0.000000
    Object_class_modifier 
    LUA_class 
    LUA_initializer 
    Dynamic_light 1
    Prioritize_light 0
    Affects_characters 0
    Casts_dynamic_shadows 0
    Color 0.8999999761581421 0.8500000238418579 0.6000000238418579 1
    Lightmap_specular_color 0
    Specular_light_model 0
    Specular_color 1 1 1 1
    Cast_shadows 1
    Light_model_mode 0
    Start_falloff 5.000000
    End_falloff 20.000000
    Light_animation_mode 0
    Light_animation_square_fill 0.500000
    Light_animation_cycle_time 1.000000
    Light_delay_time_after_cycle 0.000000
    Light_delay_time_after_cycle_rnd 0.000000
    Light_animation_time_offset 0.000000
    Light_secondary_color 1 1 1 0.1000000014901161
    Flare_color 1 1 1 0.1000000014901161
    Flare_size 1.000000
    Flare_offset 0.000000
    Flare_texture_file 
    Flare_animation_mode 0
    Flare_animation_square_fill 0.500000
    Flare_animation_cycle_time 1.000000
    Flare_delay_time_after_cycle 0.000000
    Flare_delay_time_after_cycle_rnd 0.000000
    Flare_animation_time_offset 0.000000
    Flare_secondary_color 1 1 1 0.1000000014901161
  end-variables
object 4
  based-on-template TestBox
  parent 0
  variables
    Rendered 0
    Name lift
    Position 5040 0 5030 1
    Rotation 0 0 0 1
    Scale 1 1 1 1
    Hidden 0
    Fog_enabled 1
    Object_movable 1
    Object_usable 0
    Always_visible 0
    Difficulty_levels 0123456789
    Frozen 0
    Optimized 0
    Optimized_source 0
    Layer 0
    Fixed 0
    Schematic_collapsed 0
    Schematic_position_X 180.000000
    Schematic_position_Y 0.000000
    Object_class_modifier 
    LUA_class 
    LUA_initializer 
    Boundingbox_epsilon 0.000000
    Sector_box 0
    Size 20 10 20 1
    Moveable 0
    Send_events_to_parent_object 0
    Check_for_player_only 1
    Integrate_with_parent 1
    Enter_event_handler OnEnter
    Exit_event_handler OnExit
  end-variables
object 41
  based-on-template TollLift
  parent 4
  variables
    Rendered 0
    Name lift_platform
    Position 0 0 0 1
    Rotation 0 0 0 1
    Scale 1 1 1 1
    Hidden 0
    Fog_enabled 1
    Object_movable 0
    Object_usable 0
    Always_visible 0
    Difficulty_levels 0123456789
    Frozen 0
    Optimized 0
    Optimized_source 0
    Layer 0
    Fixed 0
    Schematic_collapsed 0
    Schematic_position_X 120.000000
    Schematic_position_Y -30.000000
    Object_class_modifier 
    LUA_class 
    LUA_initializer 
    Cast_shadow 1
    Receive_shadow 1
    Obstacle 2
    collidesWithOtherObject 0
    Pak_lightmap_offset -1
    Pak_texture_offset -1
    Pak_colors_offset -1
  end-variables
object 5
  based-on-template Path
  parent 0
  variables
    Rendered 0
    Name lift_path
    Position 5040 0 5030 1
    Rotation 0 0 0 1
    Scale 1 1 1 1
    Hidden 0
    Fog_enabled 1
    Object_movable 0
    Object_usable 0
    Always_visible 0
    Difficulty_levels 0123456789
    Frozen 0
    Optimized 0
    Optimized_source 0
    Layer 0
    Fixed 0
    Schematic_collapsed 0
    Schematic_position_X 240.000000
    Schematic_position_Y 0.000000
    Object_class_modifier 
    LUA_class 
    LUA_initializer 
    Render_text 
    Path_type 0
    Path_looped 0
    Wall_path 0
    Camera_path 0
  end-variables
object 42
  based-on-template Flag
  parent 5
  variables
    Rendered 0
    Name lift_bottom
    Position 0 0 0 1
    Rotation 0 0 0 1
    Scale 1 1 1 1
    Hidden 0
    Fog_enabled 1
    Object_movable 0
    Object_usable 0
    Always_visible 0
    Difficulty_levels 0123456789
    Frozen 0
    Optimized 0
    Optimized_source 0
    Layer 0
    Fixed 0
    Schematic_collapsed 0
    Schematic_position_X 210.000000
    Schematic_position_Y -30.000000
    Object_class_modifier 
    LUA_class 
    LUA_initializer 
    Render_text 
    Play_script 
    Play_script_for_flag 0
  end-variables
object 6
  based-on-template Flag
  parent 5
  variables
    Rendered 0
    Name lift_top
    Position 0 12 0 1
    Rotation 0 0 0 1
    Scale 1 1 1 1
    Hidden 0
    Fog_enabled 1
    Object_movable 0
    Object_usable 0
    Always_visible 0
    Difficulty_levels 0123456789
    Frozen 0
    Optimized 0
    Optimized_source 0
    Layer 0
    Fixed 0
    Schematic_collapsed 0
    Schematic_position_X 0.000000
    Schematic_position_Y -30.000000
    Object_class_modifier 
    LUA_class 
    LUA_initializer 
    Render_text 
    Play_script 
    Play_script_for_flag 0
  end-variables
object 40
  based-on-template TollDoor
  parent 0
  variables
    Rendered 0
    Name front_door
    Position 4999.39990234375 0 4990 1
    Rotation 0 0 0 1
    Scale 1 1 1 1
    Hidden 0
    Fog_enabled 1
    Object_movable 0
    Object_usable 0
    Always_visible 0
    Difficulty_levels 0123456789
    Frozen 0
    Optimized 0
    Optimized_source 0
    Layer 1
    Fixed 0
    Schematic_collapsed 0
    Schematic_position_X 60.000000
    Schematic_position_Y -30.000000
    Object_class_modifier 
    LUA_class 
    LUA_initializer 
    Cast_shadow 1
    Receive_shadow 1
    Obstacle 2
    collidesWithOtherObject 0
    Pak_lightmap_offset -1
    Pak_texture_offset -1
    Pak_colors_offset -1
  end-variables
object 7
  based-on-template TollBanner
  parent 0
  variables
    Rendered 0
    Name toll_banner
    Position 5012 14 5030 1
    Rotation 0 45 0 1
    Scale 1 1 1 1
    Hidden 0
    Fog_enabled 1
    Object_movable 0
    Object_usable 0
    Always_visible 0
    Difficulty_levels 0123456789
    Frozen 0
    Optimized 0
    Optimized_source 0
    Layer 0
    Fixed 0
    Schematic_collapsed 0
    Schematic_position_X 180.000000
    Schematic_position_Y -30.000000
    Object_class_modifier 
    LUA_class 
    LUA_initializer 
  end-variables
object 8
  based-on-template PointLight
  parent 7
  variables
    Rendered 0
    Name banner_lamp
    Position 0 0 10 1
    Rotation 0 0 0 1
    Scale 1 1 1 1
    Hidden 0
    Fog_enabled 1
    Object_movable 0
    Object_usable 0
    Always_visible 0
    Difficulty_levels 0123456789
    Frozen 0
    Optimized 0
    Optimized_source 0
    Layer 0
    Fixed 0
    Schematic_collapsed 0
    Schematic_position_X 240.000000
    Schematic_position_Y -30.000000
    Object_class_modifier 
    LUA_class 
    LUA_initializer 
    Dynamic_light 1
    Prioritize_light 0
    Affects_characters 0
    Casts_dynamic_shadows 0
    Color 1 1 1 1
    Lightmap_specular_color 0
    Specular_light_model 0
    Specular_color 1 1 1 1
    Cast_shadows 1
    Light_model_mode 0
    Start_falloff 20.000000
    End_falloff 60.000000
    Light_animation_mode 0
    Light_animation_square_fill 0.500000
    Light_animation_cycle_time 1.000000
    Light_delay_time_after_cycle 0.000000
    Light_delay_time_after_cycle_rnd 0.000000
    Light_animation_time_offset 0.000000
    Light_secondary_color 1 1 1 0.1000000014901161
    Flare_color 1 1 1 0.1000000014901161
    Flare_size 1.000000
    Flare_offset 0.000000
    Flare_texture_file 
    Flare_animation_mode 0
    Flare_animation_square_fill 0.500000
    Flare_animation_cycle_time 1.000000
    Flare_delay_time_after_cycle 0.000000
    Flare_delay_time_after_cycle_rnd 0.000000
    Flare_animation_time_offset 0.000000
    Flare_secondary_color 1 1 1 0.1000000014901161
  end-variables
object 80
  based-on-template HouseWall
  parent 0
  variables
    Rendered 0
    Name hall_north_wall
    Position 5022 0 5029 1
    Rotation 0 0 0 1
    Scale 1 1 1 1
    Hidden 0
    Fog_enabled 1
    Object_movable 0
    Object_usable 0
    Always_visible 0
    Difficulty_levels 0123456789
    Frozen 0
    Optimized 0
    Optimized_source 0
    Layer 0
    Fixed 0
    Schematic_collapsed 0
    Schematic_position_X 300.000000
    Schematic_position_Y -30.000000
    Object_class_modifier 
    LUA_class 
    LUA_initializer 
    Cast_shadow 1
    Receive_shadow 1
    Obstacle 2
    collidesWithOtherObject 0
    Pak_lightmap_offset -1
    Pak_texture_offset -1
    Pak_colors_offset -1
  end-variables
object 81
  based-on-template PointLight
  parent 0
  variables
    Rendered 0
    Name wall_lamp
    Position 5019 2 5027.5 1
    Rotation 0 0 0 1
    Scale 1 1 1 1
    Hidden 0
    Fog_enabled 1
    Object_movable 0
    Object_usable 0
    Always_visible 0
    Difficulty_levels 0123456789
    Frozen 0
    Optimized 0
    Optimized_source 0
    Layer 0
    Fixed 0
    Schematic_collapsed 0
    Schematic_position_X 0.000000
    Schematic_position_Y -60.000000
    Object_class_modifier 
    LUA_class 
    LUA_initializer 
    Dynamic_light 0
    Prioritize_light 0
    Affects_characters 0
    Casts_dynamic_shadows 0
    Color 1 0.800000011920929 0.5 1
    Lightmap_specular_color 0
    Specular_light_model 0
    Specular_color 1 1 1 1
    Cast_shadows 1
    Light_model_mode 0
    Start_falloff 1.000000
    End_falloff 10.000000
    Light_animation_mode 0
    Light_animation_square_fill 0.500000
    Light_animation_cycle_time 1.000000
    Light_delay_time_after_cycle 0.000000
    Light_delay_time_after_cycle_rnd 0.000000
    Light_animation_time_offset 0.000000
    Light_secondary_color 1 1 1 0.1000000014901161
    Flare_color 1 1 1 0.1000000014901161
    Flare_size 1.000000
    Flare_offset 0.000000
    Flare_texture_file 
    Flare_animation_mode 0
    Flare_animation_square_fill 0.500000
    Flare_animation_cycle_time 1.000000
    Flare_delay_time_after_cycle 0.000000
    Flare_delay_time_after_cycle_rnd 0.000000
    Flare_animation_time_offset 0.000000
    Flare_secondary_color 1 1 1 0.1000000014901161
  end-variables
object 9
  based-on-template TestBox
  parent 0
  variables
    Rendered 0
    Name sector_hall
    Position 5015 9 5015 1
    Rotation 0 0 0 1
    Scale 1 1 1 1
    Hidden 0
    Fog_enabled 1
    Object_movable 0
    Object_usable 0
    Always_visible 0
    Difficulty_levels 0123456789
    Frozen 0
    Optimized 0
    Optimized_source 0
    Layer 0
    Fixed 0
    Schematic_collapsed 0
    Schematic_position_X 60.000000
    Schematic_position_Y -60.000000
    Object_class_modifier 
    LUA_class 
    LUA_initializer 
    Boundingbox_epsilon 0.000000
    Sector_box 1
    Size 40 20 30 1
    Moveable 0
    Send_events_to_parent_object 0
    Check_for_player_only 1
    Integrate_with_parent 1
    Enter_event_handler OnEnter
    Exit_event_handler OnExit
  end-variables
object 10
  based-on-template TestBox
  parent 0
  variables
    Rendered 0
    Name sector_stairs
    Position 5040 17 5015 1
    Rotation 0 0 0 1
    Scale 1 1 1 1
    Hidden 0
    Fog_enabled 1
    Object_movable 0
    Object_usable 0
    Always_visible 0
    Difficulty_levels 0123456789
    Frozen 0
    Optimized 0
    Optimized_source 0
    Layer 0
    Fixed 0
    Schematic_collapsed 0
    Schematic_position_X 120.000000
    Schematic_position_Y -60.000000
    Object_class_modifier 
    LUA_class 
    LUA_initializer 
    Boundingbox_epsilon 0.000000
    Sector_box 1
    Size 10 36 30 1
    Moveable 0
    Send_events_to_parent_object 0
    Check_for_player_only 1
    Integrate_with_parent 1
    Enter_event_handler OnEnter
    Exit_event_handler OnExit
  end-variables
object 11
  based-on-template TestBox
  parent 0
  variables
    Rendered 0
    Name sector_upper_room
    Position 5015 27 5015 1
    Rotation 0 0 0 1
    Scale 1 1 1 1
    Hidden 0
    Fog_enabled 1
    Object_movable 0
    Object_usable 0
    Always_visible 0
    Difficulty_levels 0123456789
    Frozen 0
    Optimized 0
    Optimized_source 0
    Layer 0
    Fixed 0
    Schematic_collapsed 0
    Schematic_position_X 180.000000
    Schematic_position_Y -60.000000
    Object_class_modifier 
    LUA_class 
    LUA_initializer 
    Boundingbox_epsilon 0.000000
    Sector_box 1
    Size 40 16 30 1
    Moveable 0
    Send_events_to_parent_object 0
    Check_for_player_only 1
    Integrate_with_parent 1
    Enter_event_handler OnEnter
    Exit_event_handler OnExit
  end-variables
object 12
  based-on-template TestBox
  parent 0
  variables
    Rendered 0
    Name sector_mirror
    Position 4995 27 5015 1
    Rotation 0 0 0 1
    Scale 1 1 1 1
    Hidden 0
    Fog_enabled 1
    Object_movable 0
    Object_usable 0
    Always_visible 0
    Difficulty_levels 0123456789
    Frozen 0
    Optimized 0
    Optimized_source 0
    Layer 0
    Fixed 0
    Schematic_collapsed 0
    Schematic_position_X 240.000000
    Schematic_position_Y -60.000000
    Object_class_modifier 
    LUA_class 
    LUA_initializer 
    Boundingbox_epsilon 0.000000
    Sector_box 1
    Size 0 10 20 1
    Moveable 0
    Send_events_to_parent_object 0
    Check_for_player_only 1
    Integrate_with_parent 1
    Enter_event_handler OnEnter
    Exit_event_handler OnExit
  end-variables


cameras
   camera 0 0 4
    cameraType 4
    cameraKind -1
    camPosition 4990 10 4990 1
    camRotation 10 45 0 1
    camZoom 100.000000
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
    Terrain_angle_detection 0
    Water_level_detection 0
    In_game_mesh_wireframe_color 0 1 1 1
    In_game_terrain_wireframe_color 0 0.5 1 1
    Water_damage 1
    Fire_time 1000.000000
    Fire_strength 500.000000
    Scene_ambient_color 0.2000000029802322 0.2000000029802322 0.2000000029802322 1
    Game_ambient_color 0.2000000029802322 0.2000000029802322 0.2000000029802322 1
    Fog_mode 0
    Fog_color 0 0 0 1
    Linear_fog_start 10.000000
    Linear_fog_end 500.000000
    Visibility_end 500.000000
    Aiming_limit 1000.000000
    Exponential_fog_density 0.000400
    Initial_X_position_on_Schematic_View 300.000000
    Initial_Y_position_on_Schematic_View -60.000000
    Visible_terrain_size 1
    Terrain_LOD_distance_Q0 160.000000
    Terrain_LOD_distance_Q1 320.000000
    Terrain_LOD_distance_Q2 480.000000
    Water_pass2_texture sfx/water_spec1.tga
    Water_alpha_scale 5.000000
    Water_alpha_bias 64.000000
    Water_animation_speed 1.000000
    Water_amplitude 1.000000
    Wave_x_period 1.000000
    Wave_z_period 1.000000
    Water_fog_mode 2
    Water_fog_color 0.1171879991889 0.2890619933605194 0.28125 0
    Linear_water_fog_start 10.000000
    Linear_water_fog_end 250.000000
    Exponential_water_fog_density 0.030000
    Water_squeeze_freq 5.000000
    Water_squeeze_ampl_perc 5.000000
    Render_clouds_shadow 0
    Clouds_shadow_texture 
    Clouds_shadow_texture_tiling 1.000000
    Clouds_shadow_u_drift 0.000000
    Clouds_shadow_v_drift 0.000000
    Render_sky 0
    Sky_shader_name 
    Fog_start 8.000000
    Fog_end 1.500000
    Segments 20
    Eye_radius 30.000000
    Dome_radius 31.000000
    Sky0_texture 
    Sky0_texture_tiling 1.000000
    Sky0_u_drift 0.000000
    Sky0_v_drift 0.000000
    Sky1_texture 
    Sky1_texture_tiling 1.000000
    Sky1_u_drift 0.000000
    Sky1_v_drift 0.000000
    SAVE_maximized_viewport 0
    SAVE_central_point_X 0.000000
    SAVE_central_point_Y 0.000000
    SAVE_visibleRolledView 0
    SAVE_left_docking_window_size 0
    SAVE_rolledViewsVisible 1
    FPP_camera_initial_position 4000 0 4000 1
    FPP_camera_initial_rotation -35 75 0 1
    TPP_camera_initial_position 4000 0 4000 1
    TPP_camera_initial_rotation -35 75 0 1
    TPP_camera_initial_zoom 30.000000
    Lightmap_shadowing 1
    Lightmap_terrain_shadowing 0
    Identyfikator_nazwy_levelu 
end-variables

end-settings
