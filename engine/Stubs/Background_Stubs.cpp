/*
 * Keeps backgrounds in a map keyed by index. The map owns each record, so a pointer from the
 * lookup lasts only until that index is added again or the table is reset.
 */
#include "Stubs/Background_Stubs.h"
#include "Stubs/Layer_Stubs.h"

#include <map>
#include <memory>

// TODO(the room-layers issue): the background table of the data file; these keep a few by index.
namespace {
// Created on first use and never deleted, so the table can be used while other statics are being
// built or destroyed.
std::map<int, std::unique_ptr<CBackground>>& BackgroundStubs_Table()
{
    static auto* table = new std::map<int, std::unique_ptr<CBackground>>();
    return *table;
}
}  // namespace

void BackgroundStubs_Add(int index, int32_t width, int32_t height)
{
    auto b = std::make_unique<CBackground>();
    b->m_width = width;
    b->m_height = height;
    BackgroundStubs_Table()[index] = std::move(b);
}

void BackgroundStubs_Reset()
{
    BackgroundStubs_Table().clear();
}

bool Background_Exists(int index)
{
    return Background_Data(index) != nullptr || Background_Tileset(index) != nullptr;
}

CBackground* Background_Data(int index)
{
    auto found = BackgroundStubs_Table().find(index);
    return found == BackgroundStubs_Table().end() ? nullptr : found->second.get();
}
