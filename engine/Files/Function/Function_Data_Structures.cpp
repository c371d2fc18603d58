/*
 * Answers the two built-ins that belong to no single structure kind and registers the whole
 * data-structure family. An existence query picks an id table from the type code and looks the id
 * up there. The registrar hands over one table per topic and ends with the grid variants, so the
 * names ds_grid_get and ds_grid_set are already known when their checked and unchecked forms are
 * attached.
 */
#include "Files/Function/Function_Data_Structures.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Value.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Grid.h"
#include "Files/Support/Support_DS_List.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Support/Support_DS_Stack.h"

void F_ds_set_precision(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DS_SetPrecision(Arg_GetReal(args, 0));
}

namespace {
bool DSCommon_Exists(int32_t id, int32_t type)
{
    // Held across the lookup because worker threads may be adding maps to these shared tables.
    DS_Lock lock;
    switch (type) {
        case kDSTypeMap:
            return g_dsMaps.Get(id) != nullptr;
        case kDSTypeList:
            return g_dsLists.Get(id) != nullptr;
        case kDSTypeStack:
            return g_dsStacks.Get(id) != nullptr;
        case kDSTypeQueue:
            return g_dsQueues.Get(id) != nullptr;
        case kDSTypeGrid:
            return g_dsGrids.Get(id) != nullptr;
        case kDSTypePriority:
            return g_dsPriorities.Get(id) != nullptr;
        // An unknown type code answers false without any report.
        default:
            return false;
    }
}
}  // namespace

void F_ds_exists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t id = Arg_GetInt32(args, 0);
    const int32_t type = Arg_GetInt32(args, 1);
    RValue_SetReal(&result, DSCommon_Exists(id, type) ? 1 : 0);
}

const TBuiltinReg kDSCommonBuiltins[] = {
    {"ds_set_precision", F_ds_set_precision, 1},
    {"ds_exists", F_ds_exists, 2},
};
// Derived from the array, 2 rows here, so a new row needs no second edit.
const size_t kDSCommonBuiltinCount = sizeof kDSCommonBuiltins / sizeof kDSCommonBuiltins[0];

void DS_RegisterFunctions()
{
    Code_Function_RegisterTable(kDSCommonBuiltins, kDSCommonBuiltinCount);
    Code_Function_RegisterTable(kDSStackBuiltins, kDSStackBuiltinCount);
    Code_Function_RegisterTable(kDSQueueBuiltins, kDSQueueBuiltinCount);
    Code_Function_RegisterTable(kDSListBuiltins, kDSListBuiltinCount);
    Code_Function_RegisterTable(kDSMapBuiltins, kDSMapBuiltinCount);
    Code_Function_RegisterTable(kDSPriorityBuiltins, kDSPriorityBuiltinCount);
    Code_Function_RegisterTable(kDSGridBuiltins, kDSGridBuiltinCount);
    DS_GridRegisterVariants();
}
