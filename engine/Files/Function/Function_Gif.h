#pragma once

// The GIF capture built-ins (gif_open, gif_add_surface, gif_save, gif_save_buffer), registered
// with the miscellaneous family.
void Gif_RegisterFunctions();
