#pragma once

#include "Files/Code/Code_Function.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct RValue;

// The data-structure family: ds_set_precision, ds_exists, then the stack, queue, list, map,
// priority and grid built-ins, registered in that order by one registrar.
void DS_RegisterFunctions();

// The topic tables the registrar walks, each in registration order.
extern const TBuiltinReg kDSCommonBuiltins[];
extern const size_t kDSCommonBuiltinCount;
extern const TBuiltinReg kDSStackBuiltins[];
extern const size_t kDSStackBuiltinCount;
extern const TBuiltinReg kDSQueueBuiltins[];
extern const size_t kDSQueueBuiltinCount;
extern const TBuiltinReg kDSListBuiltins[];
extern const size_t kDSListBuiltinCount;
extern const TBuiltinReg kDSMapBuiltins[];
extern const size_t kDSMapBuiltinCount;
extern const TBuiltinReg kDSPriorityBuiltins[];
extern const size_t kDSPriorityBuiltinCount;
extern const TBuiltinReg kDSGridBuiltins[];
extern const size_t kDSGridBuiltinCount;
// Binds ds_grid_get and ds_grid_set to their variants; the unchecked ones still refuse
// ids and cells outside the grid, only without a message.
void DS_SetGridAccessChecks(bool checks);
// Hands both variants to the runtime's check switch (the registrar calls it).
void DS_GridRegisterVariants();

// The secure map files (Function_Data_Structures_Secure.cpp): the 80-character header of
// this machine, the whole secure text of a map, and a new map from such a text (-1 when the
// header is another machine's or the data is not a map).
std::string DS_MakeSecureHeader();
std::string DS_SecureText(int32_t mapId);
int32_t DS_SecureLoad(const char* data, size_t size);
class CInstance;
void F_ds_map_secure_save(RValue&, CInstance*, CInstance*, int, RValue*);
void F_ds_map_secure_load(RValue&, CInstance*, CInstance*, int, RValue*);
void F_ds_map_secure_save_buffer(RValue&, CInstance*, CInstance*, int, RValue*);
void F_ds_map_secure_load_buffer(RValue&, CInstance*, CInstance*, int, RValue*);

// ---- entry points for engine code, compiled code and extensions ----
int32_t DS_ListCreate();
void DS_ListClear(int32_t id);
void DS_ListAddInt64(int32_t id, int64_t value);
void DS_ListAddMap(int32_t listId, int32_t mapId);

double DS_MapCreate();
bool DS_CodeMapAdd(int32_t id, const RValue* key, const RValue* value);
bool DS_ExtMapAddString(int32_t id, const char* key, const char* value);
bool DS_ExtMapAddReal(int32_t id, const char* key, double value);
void DS_BuiltinMapAddReal(int32_t id, const char* key, double value);
void DS_BuiltinMapAddInt(int32_t id, const char* key, int32_t value);
void DS_BuiltinMapAddInt64(int32_t id, const char* key, int64_t value);
void DS_BuiltinMapAddString(int32_t id, const char* key, const char* value);
void DS_BuiltinMapAddList(int32_t id, const char* key, int32_t listId);
void DS_BuiltinMapClear(int32_t id);

int32_t DS_GridCreate(int32_t width, int32_t height);
// Compiled code's cell access. With checks on, a bad id or cell is reported; with checks
// off it is refused silently (the result stays undefined, nothing is stored).
RValue* DS_CodeGridGet(RValue* result, int32_t id, int32_t x, int32_t y);
void DS_CodeGridSet(int32_t id, int32_t x, int32_t y, const RValue* value);

int32_t DS_StackCreate();
void DS_CodeStackPush(int argc, RValue** args);
// The popped value, valid until the stack next changes; a constant real 0 for an empty
// stack; null (after the report) for a bad id.
const RValue* DS_CodeStackPop(int32_t id);
