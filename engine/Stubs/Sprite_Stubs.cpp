// TODO(issue 6): the sprite registry replaces this table.
#include "Stubs/Sprite_Stubs.h"

#include "Files/Sprite/Sprite_Class.h"

#include <memory>
#include <vector>

namespace {
std::vector<std::unique_ptr<CSprite>>& SpriteStubs_Table()
{
    // Not deleted at exit, so late callers still find a table.
    static auto* table = new std::vector<std::unique_ptr<CSprite>>();
    return *table;
}
}  // namespace

CSprite* Sprite_Data(int index)
{
    auto& table = SpriteStubs_Table();
    return index >= 0 && size_t(index) < table.size() ? table[size_t(index)].get() : nullptr;
}

bool Sprite_Exists(int index)
{
    return Sprite_Data(index) != nullptr;
}

int Sprite_AddEmpty()
{
    auto& table = SpriteStubs_Table();
    table.push_back(std::make_unique<CSprite>());
    // The index is the sprite's position in the table, so Sprite_Data(m_index) finds it again.
    table.back()->m_index = int(table.size()) - 1;
    return table.back()->m_index;
}

// Destroys the sprites, so pointers from Sprite_Data become invalid, and the next sprite gets
// index 0 again.
void SpriteStubs_Clear()
{
    SpriteStubs_Table().clear();
}
