/*
 * Keeps the game's paths in one registry, where a path is known by its index into two parallel
 * arrays of objects and names. Path_Load replaces the whole contents, Path_Add and Path_Duplicate
 * append a slot, and Path_Delete empties one without moving the others, so an index stays valid
 * until the next load or free. Lookups go through Path_Data, which answers null for an index out
 * of range and for an emptied slot alike.
 */
#include "Files/Path/Path_Main.h"

#include "Files/Asset/Asset_Registry.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Runner/Runner_ByteReader.h"
#include "Files/Runner/Runner_Form.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
// Slots from the count up to the capacity are free; both arrays have the capacity's length.
struct TPathRegistry
{
    int count = 0;
    // The registry owns the paths. A pointer from Path_Data survives growth of the array, since
    // only the owners move, but not the deletion of its path, Path_Free or Path_Load.
    std::vector<std::unique_ptr<CPath>> paths;
    std::vector<std::string> names;
};
TPathRegistry& PathMain_Registry()
{
    static TPathRegistry registry;
    return registry;
}

bool PathMain_InRange(int index)
{
    return index >= 0 && index < PathMain_Registry().count;
}

void PathMain_Resize(int capacity)
{
    TPathRegistry& r = PathMain_Registry();
    r.paths.resize(size_t(capacity));
    r.names.resize(size_t(capacity));
}

// One more slot, growing the arrays by the add rule; answers the new index.
int PathMain_Grow()
{
    // Growth is by half, with a fallback where half adds too little: an empty registry goes to 11
    // slots, then 16, then 24, while a capacity of 1 goes to 12.
    TPathRegistry& r = PathMain_Registry();
    const int index = r.count++;
    int capacity = int(r.paths.size());
    if (capacity < r.count) {
        capacity = capacity * 3 / 2;
        if (capacity < r.count) capacity = index + 11;
        PathMain_Resize(capacity);
    }
    return index;
}
}  // namespace

CPath* Path_Data(int index)
{
    return PathMain_InRange(index) ? PathMain_Registry().paths[size_t(index)].get() : nullptr;
}

bool Path_Exists(int index)
{
    return Path_Data(index) != nullptr;
}

const char* Path_Name(int index)
{
    // The pointer belongs to the stored string, so copy the text before a call that adds, deletes
    // or loads paths.
    return Path_Exists(index) ? PathMain_Registry().names[size_t(index)].c_str() : "<undefined>";
}

int Path_Find(const char* name)
{
    // A null name finds nothing, and among equal names the lowest index wins.
    for (int i = 0; name && i < Path_Count(); ++i)
        if (Path_Exists(i) && PathMain_Registry().names[size_t(i)] == name) return i;
    return -1;
}

int Path_Count()
{
    return PathMain_Registry().count;
}

int Path_CountUsed()
{
    int n = 0;
    // Deleted slots still count in Path_Count but not here: five paths with one deleted give 5
    // there and 4 here.
    for (int i = 0; i < Path_Count(); ++i) n += Path_Exists(i);
    return n;
}

int Path_Capacity()
{
    return int(PathMain_Registry().paths.size());
}

bool Path_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image)
{
    // The old paths go before the new list is read, so a failed load leaves the registry empty.
    Path_Free();
    const size_t size = Loader_ImageSize(image);
    CAssetRegistry<CPath> list;
    std::string why;
    const bool ok = list.LoadList(
        chunk, length, image, size,
        [&](CPath& path, uint32_t at) { return path.LoadFromChunk(image, size, at); }, why);
    if (!ok) {
        g_debugConsole->Output("PATH: %s\n", why.c_str());
        return false;
    }
    TPathRegistry& r = PathMain_Registry();
    r.count = list.Count();
    PathMain_Resize(r.count);
    for (int i = 0; i < r.count; ++i) {
        // A gap in the list stays a null slot, so the paths after it keep their indices.
        if (!list.Exists(i)) continue;
        r.names[size_t(i)] = list.Name(i);
        r.paths[size_t(i)] = list.Take(i);
    }
    return true;
}

int Path_Add()
{
    const int index = PathMain_Grow();
    TPathRegistry& r = PathMain_Registry();
    r.names[size_t(index)] = "__newpath" + std::to_string(index);
    r.paths[size_t(index)] = std::make_unique<CPath>();
    return index;
}

int Path_Duplicate(int index)
{
    const CPath* source = Path_Data(index);
    if (!source) return -1;
    TPathRegistry& r = PathMain_Registry();
    // This can also shrink the arrays: with 12 paths and a capacity of 16 it leaves 13 slots. Only
    // free slots are dropped, and the next Path_Add has to grow again.
    const int added = r.count++;
    // A duplicate sizes the arrays to exactly the count.
    PathMain_Resize(r.count);
    r.names[size_t(added)] = "__newpath" + std::to_string(added);
    r.paths[size_t(added)] = std::make_unique<CPath>();
    r.paths[size_t(added)]->Assign(*r.paths[size_t(index)]);
    return added;
}

bool Path_Assign(int destination, int source)
{
    if (!Path_Exists(source) || !PathMain_InRange(destination)) return false;
    if (destination == source) {
        Error_ReportFatal("ERROR: Can not assign a path to itself!", false);
        return false;
    }
    std::unique_ptr<CPath>& slot = PathMain_Registry().paths[size_t(destination)];
    // The destination need only be in range, so a deleted slot comes back to life here; its name
    // is not set.
    if (!slot) slot = std::make_unique<CPath>();
    slot->Assign(*Path_Data(source));
    return true;
}

bool Path_Delete(int index)
{
    if (!Path_Exists(index)) return false;
    TPathRegistry& r = PathMain_Registry();
    // The count stays as it is and Path_Add does not reuse the slot.
    r.paths[size_t(index)].reset();
    r.names[size_t(index)].clear();
    return true;
}

void Path_Init()
{
    Path_Free();
}

void Path_Free()
{
    TPathRegistry& r = PathMain_Registry();
    r.paths.clear();
    r.names.clear();
    r.count = 0;
}
