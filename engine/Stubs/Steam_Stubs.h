#pragma once

struct RValue;
class CInstance;

// The Steam cloud files and workshop as Steam's start-up, shutdown and built-in table reach
// them, until the Steam-workshop issue builds them.

// TODO(Steam-workshop issue): the publish state and its call result; the workshop callbacks
// and the folders of the subscribed items.
void Steam_RemoteStorage_Init();
void Steam_RemoteStorage_Shutdown();
void Steam_UGC_Init();
void Steam_UGC_Shutdown();

// TODO(Steam-workshop issue): the cloud-file and workshop built-ins answer what they answer
// while Steam is not running: -1, the empty string, the 64-bit -1, or no result.
void F_SteamStub_Real(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamStub_String(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamStub_Int64(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SteamStub_Nothing(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
