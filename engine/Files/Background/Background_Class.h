#pragma once

#include <cstdint>

// A background (tileset) image of the game, as far as rooms read it.
class CBackground
{
public:
    int32_t m_width = 0, m_height = 0;  // pixels
};

// Whether the index names a background; the background, or null outside the table.
bool Background_Exists(int index);
CBackground* Background_Data(int index);
