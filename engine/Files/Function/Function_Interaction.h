#pragma once

// The interaction family: keyboard and mouse queries, clearing and waiting, and the older
// splash, message and picker built-ins that this platform accepts. Registered with the other
// families at start-up; the names depend on the project kind (version-2 projects get the
// virtual-keyboard and gesture names, others the joystick names).
void Interaction_RegisterFunctions();
// The title the dialogs use: the game's display name at registration.
const char* Interaction_DialogCaption();

// The high-score built-ins, registered with this family (Function_Interaction_HighScore.cpp).
struct RValue;
class CInstance;
void F_highscore_show(RValue&, CInstance*, CInstance*, int, RValue*);
void F_highscore_set_background(RValue&, CInstance*, CInstance*, int, RValue*);
void F_highscore_set_border(RValue&, CInstance*, CInstance*, int, RValue*);
void F_highscore_set_font(RValue&, CInstance*, CInstance*, int, RValue*);
void F_highscore_set_strings(RValue&, CInstance*, CInstance*, int, RValue*);
void F_highscore_set_colors(RValue&, CInstance*, CInstance*, int, RValue*);
void F_highscore_show_ext(RValue&, CInstance*, CInstance*, int, RValue*);
void F_highscore_clear(RValue&, CInstance*, CInstance*, int, RValue*);
void F_highscore_add(RValue&, CInstance*, CInstance*, int, RValue*);
void F_highscore_add_current(RValue&, CInstance*, CInstance*, int, RValue*);
void F_highscore_value(RValue&, CInstance*, CInstance*, int, RValue*);
void F_highscore_name(RValue&, CInstance*, CInstance*, int, RValue*);
void F_draw_highscore(RValue&, CInstance*, CInstance*, int, RValue*);
