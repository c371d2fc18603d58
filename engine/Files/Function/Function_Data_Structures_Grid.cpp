/*
 * Connects scripts and engine code to the grids kept in g_dsGrids. A built-in converts its
 * arguments, finds the grid by id and leaves the actual work to CDS_Grid; without a grid it
 * returns early. Families of built-ins share one helper and differ in an operation code or in
 * whether the area is a rectangle or a disk. Single-cell get and set exist in a reporting and a
 * silent form, which can be swapped by name at run time. The entry points at the end serve
 * compiled code and follow g_argumentChecks instead of that swap.
 */
#include "Files/Function/Function_Data_Structures.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Value.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Grid.h"
#include "Platform/MemoryManager.h"

namespace {
// Reports a missing grid itself, so a caller tests for null and adds no message. The pointer is
// borrowed from the table and is dead once ds_grid_destroy has run for that id.
CDS_Grid* DSGridFn_Arg(RValue* args, int i)
{
    CDS_Grid* grid = g_dsGrids.Get(Arg_GetInt32(args, i));
    if (!grid) DS_ReportMissing();
    return grid;
}

// Needs a non-null grid, because the size is part of the message. Writing column 5, row 0 of grid
// 2 sized 4 by 3 prints "Grid 2, index out of bounds writing [5,0] - size is [4,3]".
void DSGridFn_OutOfBounds(int32_t id, const CDS_Grid* grid, int32_t x, int32_t y, const char* verb)
{
    g_debugConsole->Output("Grid %d, index out of bounds %s [%d,%d] - size is [%d,%d]\n", id, verb, x, y,
                           grid->Width(), grid->Height());
}

// The checked single-cell write: old (when given) receives the cell's previous value.
void DSGridFn_SetChecked(RValue* args, RValue* old)
{
    const int32_t id = Arg_GetInt32(args, 0);
    CDS_Grid* grid = g_dsGrids.Get(id);
    if (!grid) {
        DS_ReportMissing();
        return;
    }
    const int32_t x = Arg_GetInt32(args, 1);
    const int32_t y = Arg_GetInt32(args, 2);
    if (!grid->InRange(x, y)) {
        DSGridFn_OutOfBounds(id, grid, x, y, "writing");
        return;
    }
    // The copy has to come before SetCell, which replaces the value being copied. On both early
    // returns above, old is left untouched, and F_ds_grid_set_pre relies on that to tell success
    // from failure.
    if (old) RValue::Assign(old, grid->Cell(x, y));
    grid->SetCell(x, y, &args[3]);
}

// Serves the single-cell add and multiply, with the operand in args[3]. Unlike DSGridFn_SetChecked
// it makes no range test: the coordinates go to ApplyAt as given, together with the id.
void DSGridFn_ApplyAt(int op, RValue* args)
{
    const int32_t id = Arg_GetInt32(args, 0);
    CDS_Grid* grid = g_dsGrids.Get(id);
    if (!grid) {
        DS_ReportMissing();
        return;
    }
    grid->ApplyAt(id, op, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), &args[3]);
}

// Four integer corners follow the id, which puts the operand in args[5] and explains the six
// registered arguments. The corners are passed on in the order given, neither sorted nor clipped
// here.
void DSGridFn_Region(int op, RValue* args)
{
    if (CDS_Grid* g = DSGridFn_Arg(args, 0)) {
        g->ApplyRegion(op, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3),
                       Arg_GetInt32(args, 4), &args[5]);
    }
}

// Centre and radius stay real, unlike region corners: a centre of 2.5 reaches ApplyDisk as 2.5.
// With three numbers after the id, the operand sits in args[4].
void DSGridFn_Disk(int op, RValue* args)
{
    if (CDS_Grid* g = DSGridFn_Arg(args, 0))
        g->ApplyDisk(op, Arg_GetReal(args, 1), Arg_GetReal(args, 2), Arg_GetReal(args, 3), &args[4]);
}

// The destination is resolved first and a failure returns at once, so two bad ids give one
// message. Both ids may name the same grid, in which case ApplyGridRegion gets the same object as
// source and target.
void DSGridFn_GridRegion(int op, RValue* args)
{
    CDS_Grid* dst = DSGridFn_Arg(args, 0);
    if (!dst) return;
    CDS_Grid* src = DSGridFn_Arg(args, 1);
    if (!src) return;
    dst->ApplyGridRegion(op, src, Arg_GetInt32(args, 2), Arg_GetInt32(args, 3), Arg_GetInt32(args, 4),
                         Arg_GetInt32(args, 5), Arg_GetInt32(args, 6), Arg_GetInt32(args, 7));
}

// Region and disk arguments in one place, for the aggregate and search built-ins.
struct DSGridFn_Area
{
    // Corners, filled by DSGridFn_RegionArgs and zero for a disk.
    int32_t x1, y1, x2, y2;
    // Centre and radius, filled by DSGridFn_DiskArgs and zero for a region.
    double xm, ym, r;
};
// The initializer is positional, so its order must follow the fields of DSGridFn_Area: four
// corners, then three zeros for xm, ym and r.
DSGridFn_Area DSGridFn_RegionArgs(RValue* args)
{
    return {
        Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3), Arg_GetInt32(args, 4), 0, 0, 0};
}
// Mirror of the region form: four zeros stand in for the corners before the real centre and
// radius.
DSGridFn_Area DSGridFn_DiskArgs(RValue* args)
{
    return {0, 0, 0, 0, Arg_GetReal(args, 1), Arg_GetReal(args, 2), Arg_GetReal(args, 3)};
}
}  // namespace

void F_ds_grid_create(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, DS_GridCreate(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1)));
}

void F_ds_grid_destroy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t id = Arg_GetInt32(args, 0);
    CDS_Grid* grid = g_dsGrids.Get(id);
    if (!grid) {
        DS_ReportMissing();
        return;
    }
    // The slot is emptied before the delete, so the table does not point at a grid that is being
    // torn down. After destroying id 3, items[3] is null and a later lookup of 3 reports it as
    // missing. Using id as an index relies on Get having accepted it above.
    g_dsGrids.items[id] = nullptr;
    delete grid;
}

// Both ids are resolved before anything is copied, so a bad source leaves the destination as it
// was.
void F_ds_grid_copy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    CDS_Grid* dst = DSGridFn_Arg(args, 0);
    if (!dst) return;
    if (CDS_Grid* src = DSGridFn_Arg(args, 1)) dst->Copy(src);
}

void F_ds_grid_resize(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Grid* g = DSGridFn_Arg(args, 0)) g->Resize(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}

void F_ds_grid_width(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Zero goes in first, so a script still gets a number when the id is bad.
    RValue_SetReal(&result, 0);
    if (CDS_Grid* g = DSGridFn_Arg(args, 0)) RValue_SetReal(&result, g->Width());
}

void F_ds_grid_height(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Same zero fallback as for the width.
    RValue_SetReal(&result, 0);
    if (CDS_Grid* g = DSGridFn_Arg(args, 0)) RValue_SetReal(&result, g->Height());
}

// The fill value is handed over as a whole RValue, without a conversion to a number.
void F_ds_grid_clear(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Grid* g = DSGridFn_Arg(args, 0)) g->Clear(&args[1]);
}

void F_ds_grid_set(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Null means the previous value is not wanted, which skips the copy.
    DSGridFn_SetChecked(args, nullptr);
}

void F_ds_grid_set_pre(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue old;
    // Besides holding the old value, this works as a success flag: it stays VALUE_UNSET unless the
    // id and the cell passed their checks. Writing 7 to a valid cell makes the result 7; for a
    // cell outside the grid the result is left as it came in. The test depends on cells not
    // holding VALUE_UNSET themselves.
    RValue_InitUnset(&old);
    DSGridFn_SetChecked(args, &old);
    if (old.Kind() != VALUE_UNSET) RValue::Assign(&result, &args[3]);
    // The copied old value may own something, such as a string, so it is released even though it
    // is not returned.
    RValue_Free(&old);
}

// Gives the script the value the cell held before the write. The helper fills result directly, so
// a refused write leaves it untouched.
void F_ds_grid_set_post(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DSGridFn_SetChecked(args, &result);
}

// This and the following operation built-ins choose a helper and an operation code; the argument
// layout is known to the helper alone, so a change of layout belongs there and in the registration
// table.
void F_ds_grid_add(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DSGridFn_ApplyAt(kDSGridAdd, args);
}
void F_ds_grid_multiply(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DSGridFn_ApplyAt(kDSGridMultiply, args);
}
void F_ds_grid_set_region(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DSGridFn_Region(kDSGridSet, args);
}
void F_ds_grid_add_region(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DSGridFn_Region(kDSGridAdd, args);
}
void F_ds_grid_multiply_region(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DSGridFn_Region(kDSGridMultiply, args);
}
void F_ds_grid_set_disk(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DSGridFn_Disk(kDSGridSet, args);
}
void F_ds_grid_add_disk(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DSGridFn_Disk(kDSGridAdd, args);
}
void F_ds_grid_multiply_disk(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DSGridFn_Disk(kDSGridMultiply, args);
}
void F_ds_grid_set_grid_region(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DSGridFn_GridRegion(kDSGridSet, args);
}
void F_ds_grid_add_grid_region(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DSGridFn_GridRegion(kDSGridAdd, args);
}
void F_ds_grid_multiply_grid_region(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DSGridFn_GridRegion(kDSGridMultiply, args);
}

// On a bad id or cell the result stays as the caller set it, so a script can't tell the failure
// from the result alone; the console message is the sign.
void F_ds_grid_get(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t id = Arg_GetInt32(args, 0);
    CDS_Grid* grid = g_dsGrids.Get(id);
    if (!grid) {
        DS_ReportMissing();
        return;
    }
    const int32_t x = Arg_GetInt32(args, 1);
    const int32_t y = Arg_GetInt32(args, 2);
    if (!grid->InRange(x, y)) {
        DSGridFn_OutOfBounds(id, grid, x, y, "writing");  // kept: reads report "writing" too
        return;
    }
    RValue::Assign(&result, grid->Cell(x, y));
}

// Mended: the release-mode forms keep the id and bounds checks (two compares each) and drop
// only the messages; a wrong cell is never read or written.
void F_ds_grid_get_unchecked(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CDS_Grid* grid = g_dsGrids.Get(Arg_GetInt32(args, 0));
    const int32_t x = Arg_GetInt32(args, 1);
    const int32_t y = Arg_GetInt32(args, 2);
    // The null test must stand first, as InRange is called through the pointer. A refused read
    // leaves result as it was.
    if (grid && grid->InRange(x, y)) RValue::Assign(&result, grid->Cell(x, y));
}

void F_ds_grid_set_unchecked(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    CDS_Grid* grid = g_dsGrids.Get(Arg_GetInt32(args, 0));
    const int32_t x = Arg_GetInt32(args, 1);
    const int32_t y = Arg_GetInt32(args, 2);
    // A refused write stores nothing and gives the script no sign, since set has no result either
    // way.
    if (grid && grid->InRange(x, y)) grid->SetCell(x, y, &args[3]);
}

// The aggregate and search built-ins: arg 0 the grid, then the region or disk.
#define DS_GRID_AREA_BUILTIN(name, argsFn, body)                             \
    void F_##name(RValue& result, CInstance*, CInstance*, int, RValue* args) \
    {                                                                        \
        CDS_Grid* g = DSGridFn_Arg(args, 0);                                 \
        if (!g) return;                                                      \
        const DSGridFn_Area a = argsFn(args);                                \
        (void)a;                                                             \
        body;                                                                \
    }
// The argument reader also fixes where a searched value sits: args[5] after four corners, args[4]
// after centre and radius. Sums, means and searches come back as numbers and are wrapped as reals,
// while the max and min calls write into result themselves. The body runs after the id check, so a
// missing grid leaves result untouched. Its names g, a, result and args come from the macro.
DS_GRID_AREA_BUILTIN(ds_grid_get_sum, DSGridFn_RegionArgs,
                     RValue_SetReal(&result, g->GetSum(a.x1, a.y1, a.x2, a.y2)))
DS_GRID_AREA_BUILTIN(ds_grid_get_max, DSGridFn_RegionArgs, g->GetMax(&result, a.x1, a.y1, a.x2, a.y2))
DS_GRID_AREA_BUILTIN(ds_grid_get_min, DSGridFn_RegionArgs, g->GetMin(&result, a.x1, a.y1, a.x2, a.y2))
DS_GRID_AREA_BUILTIN(ds_grid_get_mean, DSGridFn_RegionArgs,
                     RValue_SetReal(&result, g->GetMean(a.x1, a.y1, a.x2, a.y2)))
DS_GRID_AREA_BUILTIN(ds_grid_get_disk_sum, DSGridFn_DiskArgs,
                     RValue_SetReal(&result, g->GetDiskSum(a.xm, a.ym, a.r)))
DS_GRID_AREA_BUILTIN(ds_grid_get_disk_max, DSGridFn_DiskArgs, g->GetDiskMax(&result, a.xm, a.ym, a.r))
DS_GRID_AREA_BUILTIN(ds_grid_get_disk_min, DSGridFn_DiskArgs, g->GetDiskMin(&result, a.xm, a.ym, a.r))
DS_GRID_AREA_BUILTIN(ds_grid_get_disk_mean, DSGridFn_DiskArgs,
                     RValue_SetReal(&result, g->GetDiskMean(a.xm, a.ym, a.r)))
DS_GRID_AREA_BUILTIN(ds_grid_value_exists, DSGridFn_RegionArgs,
                     RValue_SetReal(&result, g->ValueExists(a.x1, a.y1, a.x2, a.y2, &args[5])))
DS_GRID_AREA_BUILTIN(ds_grid_value_x, DSGridFn_RegionArgs,
                     RValue_SetReal(&result, g->ValueX(a.x1, a.y1, a.x2, a.y2, &args[5])))
DS_GRID_AREA_BUILTIN(ds_grid_value_y, DSGridFn_RegionArgs,
                     RValue_SetReal(&result, g->ValueY(a.x1, a.y1, a.x2, a.y2, &args[5])))
DS_GRID_AREA_BUILTIN(ds_grid_value_disk_exists, DSGridFn_DiskArgs,
                     RValue_SetReal(&result, g->ValueDiskExists(a.xm, a.ym, a.r, &args[4])))
DS_GRID_AREA_BUILTIN(ds_grid_value_disk_x, DSGridFn_DiskArgs,
                     RValue_SetReal(&result, g->ValueDiskX(a.xm, a.ym, a.r, &args[4])))
DS_GRID_AREA_BUILTIN(ds_grid_value_disk_y, DSGridFn_DiskArgs,
                     RValue_SetReal(&result, g->ValueDiskY(a.xm, a.ym, a.r, &args[4])))
#undef DS_GRID_AREA_BUILTIN

void F_ds_grid_shuffle(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Grid* g = DSGridFn_Arg(args, 0)) g->Shuffle();
}

void F_ds_grid_write(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CDS_Grid* g = DSGridFn_Arg(args, 0);
    if (!g) return;
    // The text buffer belongs to this function once WriteToString returns. It has to outlive the
    // assignment to result and is then given back through MemoryManager, not delete.
    char* text = g->WriteToString();
    RValue_AssignString(&result, text);
    MemoryManager::Free(text);
}

void F_ds_grid_read(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    CDS_Grid* g = DSGridFn_Arg(args, 0);
    if (!g) return;
    // A string value with no text behind it ends the call here, before the grid's contents are
    // touched.
    if (args[1].Kind() == VALUE_STRING && !RValue_GetStringPtr(&args[1])) return;
    // The argc test must come first, because args[2] exists only when a third argument was passed.
    // Zero or a negative third argument counts the same as leaving it out.
    g->ReadFromString(Arg_GetString(args, 1), argc > 2 && Arg_GetInt32(args, 2) > 0);
}

void F_ds_grid_sort(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Grid* g = DSGridFn_Arg(args, 0)) g->Sort(Arg_GetInt32(args, 1), Arg_GetBool(args, 2));
}

// The number in a row is the argument count and must cover the highest args index the function
// reads without testing argc: ds_grid_set_region reads up to args[5], so it needs 6. ds_grid_read
// lists 2, as it checks argc before reading its third.
const TBuiltinReg kDSGridBuiltins[] = {
    {"ds_grid_create", F_ds_grid_create, 2},
    {"ds_grid_destroy", F_ds_grid_destroy, 1},
    {"ds_grid_copy", F_ds_grid_copy, 2},
    {"ds_grid_resize", F_ds_grid_resize, 3},
    {"ds_grid_width", F_ds_grid_width, 1},
    {"ds_grid_height", F_ds_grid_height, 1},
    {"ds_grid_clear", F_ds_grid_clear, 2},
    {"ds_grid_set", F_ds_grid_set, 4},
    {"ds_grid_set_pre", F_ds_grid_set_pre, 4},
    {"ds_grid_set_post", F_ds_grid_set_post, 4},
    {"ds_grid_add", F_ds_grid_add, 4},
    {"ds_grid_multiply", F_ds_grid_multiply, 4},
    {"ds_grid_set_region", F_ds_grid_set_region, 6},
    {"ds_grid_add_region", F_ds_grid_add_region, 6},
    {"ds_grid_multiply_region", F_ds_grid_multiply_region, 6},
    {"ds_grid_set_disk", F_ds_grid_set_disk, 5},
    {"ds_grid_add_disk", F_ds_grid_add_disk, 5},
    {"ds_grid_multiply_disk", F_ds_grid_multiply_disk, 5},
    {"ds_grid_set_grid_region", F_ds_grid_set_grid_region, 8},
    {"ds_grid_add_grid_region", F_ds_grid_add_grid_region, 8},
    {"ds_grid_multiply_grid_region", F_ds_grid_multiply_grid_region, 8},
    {"ds_grid_get", F_ds_grid_get, 3},
    {"ds_grid_get_sum", F_ds_grid_get_sum, 5},
    {"ds_grid_get_max", F_ds_grid_get_max, 5},
    {"ds_grid_get_min", F_ds_grid_get_min, 5},
    {"ds_grid_get_mean", F_ds_grid_get_mean, 5},
    {"ds_grid_get_disk_sum", F_ds_grid_get_disk_sum, 4},
    {"ds_grid_get_disk_max", F_ds_grid_get_disk_max, 4},
    {"ds_grid_get_disk_min", F_ds_grid_get_disk_min, 4},
    {"ds_grid_get_disk_mean", F_ds_grid_get_disk_mean, 4},
    {"ds_grid_value_exists", F_ds_grid_value_exists, 6},
    {"ds_grid_value_x", F_ds_grid_value_x, 6},
    {"ds_grid_value_y", F_ds_grid_value_y, 6},
    {"ds_grid_value_disk_exists", F_ds_grid_value_disk_exists, 5},
    {"ds_grid_value_disk_x", F_ds_grid_value_disk_x, 5},
    {"ds_grid_value_disk_y", F_ds_grid_value_disk_y, 5},
    {"ds_grid_shuffle", F_ds_grid_shuffle, 1},
    {"ds_grid_write", F_ds_grid_write, 1},
    {"ds_grid_read", F_ds_grid_read, 2},
    {"ds_grid_sort", F_ds_grid_sort, 3},
};
const size_t kDSGridBuiltinCount = sizeof kDSGridBuiltins / sizeof kDSGridBuiltins[0];

// The strings must match rows of kDSGridBuiltins. In both calls the reporting form comes first and
// the silent one second; swapping them would reverse the check switch.
void DS_GridRegisterVariants()
{
    Code_Function_SetVariants("ds_grid_get", F_ds_grid_get, F_ds_grid_get_unchecked);
    Code_Function_SetVariants("ds_grid_set", F_ds_grid_set, F_ds_grid_set_unchecked);
}

// Rebinds just these two names. The other grid built-ins keep reporting, and DS_CodeGridGet and
// DS_CodeGridSet look at g_argumentChecks on their own.
void DS_SetGridAccessChecks(bool checks)
{
    Code_Function_Replace("ds_grid_get", checks ? F_ds_grid_get : F_ds_grid_get_unchecked);
    Code_Function_Replace("ds_grid_set", checks ? F_ds_grid_set : F_ds_grid_set_unchecked);
}

// ---- entry points ----

int32_t DS_GridCreate(int32_t width, int32_t height)
{
    // The id is the index into items, so it has to be allocated before the grid can be stored. The
    // table then owns the grid until ds_grid_destroy deletes it.
    const int32_t id = g_dsGrids.Alloc();
    g_dsGrids.items[id] = new CDS_Grid(width, height);
    return id;
}

// Starts from undefined so that a refused read still returns a valid value. The pointer handed
// back is the one passed in, so the call can be used inside a larger expression.
RValue* DS_CodeGridGet(RValue* result, int32_t id, int32_t x, int32_t y)
{
    RValue_SetUndefined(result);
    CDS_Grid* grid = g_dsGrids.Get(id);
    if (!grid) {
        // The flag decides about the message alone; the return that protects the access below
        // happens in both modes.
        if (g_argumentChecks) DS_ReportMissing();
        return result;
    }
    if (!grid->InRange(x, y)) {
        if (g_argumentChecks) DSGridFn_OutOfBounds(id, grid, x, y, "reading");
        return result;
    }
    RValue::Assign(result, grid->Cell(x, y));
    return result;
}

// Same two tests as the read. A refused write returns before SetCell, so the grid stays unchanged
// whether or not a message was printed.
void DS_CodeGridSet(int32_t id, int32_t x, int32_t y, const RValue* value)
{
    CDS_Grid* grid = g_dsGrids.Get(id);
    if (!grid) {
        if (g_argumentChecks) DS_ReportMissing();
        return;
    }
    if (!grid->InRange(x, y)) {
        if (g_argumentChecks) DSGridFn_OutOfBounds(id, grid, x, y, "writing");
        return;
    }
    grid->SetCell(x, y, value);
}
