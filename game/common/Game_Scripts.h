#pragma once

// The game's scripts, for direct calls from other compiled functions (Game_CallScript).
// Each takes the calling instance as self, the caller's other, the result (the real 0 on
// entry), the argument count and the arguments.
class CInstance;
struct RValue;

using TGameScript = void(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);

TGameScript qbs_Script_draw_set_text_alignment;
TGameScript qbs_Script_draw_sprite_ext_alpha;
TGameScript qbs_Script_lerp_clamped;
TGameScript qbs_Script_wrap;
TGameScript qbs_Script_wrap1;
TGameScript qbs_Script_info_panel;
TGameScript qbs_Script_turn_off_ui_text;
TGameScript qbs_Script_log;
TGameScript qbs_Script_play_sample;
TGameScript qbs_Script_whatmachineon;
TGameScript qbs_Script_fast_file_crypt;
TGameScript qbs_Script_fast_file_encrypt;
TGameScript qbs_Script_fast_file_key_crypt;
TGameScript qbs_Script_fast_file_key_crypt_compress;
TGameScript qbs_Script_hex_to_dec_fast;
TGameScript qbs_Script_display_capture_init;
TGameScript qbs_Script_display_capture_measure;
TGameScript qbs_Script_display_capture_rect_set;
TGameScript qbs_Script_display_capture_buffer_impl;
TGameScript qbs_Script_display_capture_buffer;
TGameScript qbs_Script_display_capture_buffer_part;
TGameScript qbs_Script_display_capture_surface_impl;
TGameScript qbs_Script_display_capture_surface;
TGameScript qbs_Script_display_capture_surface_part;
TGameScript qbs_Script_display_capture_combined;
TGameScript qbs_Script_display_capture_combined_part;
TGameScript qbs_Script_leave_ship_menu_audio;
TGameScript qbs_Script_enemy_generate;
TGameScript qbs_Script_enemy_firing;
TGameScript qbs_Script_enemy_explode;
TGameScript qbs_Script_switch_to_destroyed;
TGameScript qbs_Script_enemy_explode_audio;
TGameScript qbs_Script_set_lay_ids;
TGameScript qbs_Script_turn_on_layers;
TGameScript qbs_Script_turn_off_layers;
TGameScript qbs_Script_pal_change_y;
TGameScript qbs_Script_pal_swap_init_system;
TGameScript qbs_Script_pal_swap_set;
TGameScript qbs_Script_pal_swap_reset;
// Whether a palette bound with these "u_Uvs" top and bottom and texel height has no more than
// eight rows, the shader reading every row in its vertex stage.
bool Decks_PaletteIsShort(double top, double texelHeight, double bottom);
TGameScript qbs_Script_pal_swap_get_color_count;
TGameScript qbs_Script_pal_swap_get_pal_count;
TGameScript qbs_Script_pal_swap_draw_palette;
TGameScript qbs_Script_pal_swap_enable_layer;
TGameScript qbs_Script_pal_swap_set_layer;
TGameScript qbs_Script_pal_swap_layer_reset;
TGameScript qbs_Script_pal_swap_layer_start;
TGameScript qbs_Script_pal_swap_layer_end;
TGameScript qbs_Script_pal_swap_set_depth;
TGameScript qbs_Script_warping_level02;
TGameScript qbs_Script_warping_level03;
TGameScript qbs_Script_warping_level04;
TGameScript qbs_Script_warping_level05;
TGameScript qbs_Script_warp_audio;
TGameScript qbs_Script_switch_scientists;
TGameScript qbs_Script_generate_kards;
TGameScript qbs_Script_own_randomize;
TGameScript qbs_Script_random_randomize;
TGameScript qbs_Script_update_computa_credits;
TGameScript qbs_Script_check_computer_touched;
TGameScript qbs_Script_assign_kards_to_huts;
TGameScript qbs_Script_assign_kards_scrap_DEL_ME;
TGameScript qbs_Script_display_content_of_hut;
