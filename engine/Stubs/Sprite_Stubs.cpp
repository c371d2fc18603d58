#include "Stubs/Sprite_Stubs.h"

#include <map>
#include <memory>

// TODO(issue 6): the sprite registry of the data file; these keep a few sprites by index.
namespace {
std::map<int, std::unique_ptr<CSprite>>& SpriteStubs_Table()
{
    static auto* table = new std::map<int, std::unique_ptr<CSprite>>();
    return *table;
}
}  // namespace

CSprite* SpriteStubs_Add(int index)
{
    auto sprite = std::make_unique<CSprite>();
    sprite->m_index = index;
    CSprite* raw = sprite.get();
    SpriteStubs_Table()[index] = std::move(sprite);
    return raw;
}

void SpriteStubs_Reset()
{
    SpriteStubs_Table().clear();
}

CSprite* Sprite_Data(int index)
{
    auto found = SpriteStubs_Table().find(index);
    return found == SpriteStubs_Table().end() ? nullptr : found->second.get();
}

bool Sprite_Exists(int index)
{
    return Sprite_Data(index) != nullptr;
}
