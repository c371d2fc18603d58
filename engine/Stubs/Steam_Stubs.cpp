/*
 * Gives the Steam cloud and workshop calls empty bodies and four fixed-answer handlers, one for
 * each kind of result.
 */
#include "Stubs/Steam_Stubs.h"

#include "Files/Code/Code_Value.h"

// TODO(Steam-workshop issue): the cloud files and the workshop.
void Steam_RemoteStorage_Init() {}
void Steam_RemoteStorage_Shutdown() {}
void Steam_UGC_Init() {}
void Steam_UGC_Shutdown() {}

void F_SteamStub_Real(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&result, -1);
}

void F_SteamStub_String(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_CreateString(&result, "");
}

void F_SteamStub_Int64(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // Puts the result in a known state before the 64-bit value and its kind are written by hand.
    RValue_SetUndefined(&result);
    result.m_i64 = -1;
    result.m_kind = VALUE_INT64;
}

void F_SteamStub_Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}
