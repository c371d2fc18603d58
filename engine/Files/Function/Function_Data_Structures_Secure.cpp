#include "Files/Function/Function_Data_Structures.h"

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_File_Json.h"
#include "Files/IO/LoadSave.h"
#include "Files/IO/LoadSaveFOpen.h"
#include "Files/Support/Support_Base64.h"
#include "Files/Support/Support_SHA1.h"
#include "Files/Support/Support_Udid.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// A secure map text: an 80-character header bound to this machine, then the Base64 of the
// map's JSON text and its zero byte. The header binds the data to the machine; it does not
// hide or protect the contents, which are only Base64.

namespace {
constexpr size_t kDSSecureHeader = 80;
constexpr uint32_t kDSSecureSalt = 0x5A;  // the two constants of the identifier scramble
constexpr uint32_t kDSSecureTagMix = 0xA7;

void DSSecure_Digest(const std::string& text, uint32_t out[5])
{
    SHA1Context c;
    SHA1_Reset(&c);
    SHA1_Input(&c, text.c_str(), text.size() + 1);  // its zero byte included
    SHA1_Result(&c);
    for (int i = 0; i < 5; ++i) out[i] = c.intermediate_hash[i];
}
}  // namespace

std::string DS_MakeSecureHeader()
{
    const std::string id = Platform_GetUDID();
    uint32_t mix = 0;
    for (unsigned char ch : id) mix = mix * 31 + ch;
    const size_t at = size_t((mix ^ kDSSecureSalt) % uint32_t(id.size() + 1));
    char tag[16];
    std::snprintf(tag, sizeof tag, "%03d", int(((mix >> 8) ^ kDSSecureTagMix) % 1000));
    const std::string bound = id.substr(0, at) + tag + id.substr(at);
    uint32_t a[5], b[5];
    DSSecure_Digest(bound, a);
    DSSecure_Digest(tag, b);
    char header[kDSSecureHeader + 1];
    for (int i = 0; i < 5; ++i) std::snprintf(header + 16 * i, 17, "%08x%08x", a[i], b[i]);
    return std::string(header, kDSSecureHeader);
}

// The whole secure text of a map; an id with no map gives the text of "{ }".
std::string DS_SecureText(int32_t mapId)
{
    std::string json;
    if (!File_MapToJsonText(mapId, json)) json = "{ }";
    return DS_MakeSecureHeader() + Base64_EncodeToString(json.c_str(), int32_t(json.size() + 1));
}

// A new map from a secure text, or -1 when its header is another machine's or its data is
// not a map.
int32_t DS_SecureLoad(const char* data, size_t size)
{
    if (size < kDSSecureHeader || std::memcmp(data, DS_MakeSecureHeader().c_str(), kDSSecureHeader) != 0)
        return -1;
    const std::string base64(data + kDSSecureHeader, size - kDSSecureHeader);
    std::vector<char> decoded(size_t(Base64_DecodedLength(base64.c_str())) + 4, 0);
    Base64_Decode(base64.c_str(), int32_t(decoded.size()), decoded.data(), true);
    decoded.back() = 0;
    return File_JsonTextToMap(decoded.data(), -1);
}

void F_ds_map_secure_save(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, 0);
    const std::string text = DS_SecureText(Arg_GetInt32(args, 0));
    std::string why;
    LoadSave_WriteSaveFile(Arg_GetString(args, 1), text.data(), text.size(), why);
}

void F_ds_map_secure_load(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, -1);
    const std::string path = LoadSave_MakeSavePath(Arg_GetString(args, 0));
    if (path.empty() || path.size() > 1024) return;
    OpenFile* file = LoadSave_FileOpen(path.c_str(), "rb");
    if (!file) return;
    const size_t size = size_t(LoadSave_FileSize(file));
    std::vector<char> bytes(size);
    if (size > 0) LoadSave_FileRead(bytes.data(), 1, int32_t(size), file);
    LoadSave_FileClose(file);
    RValue_SetReal(&result, DS_SecureLoad(bytes.data(), size));
}

void F_ds_map_secure_save_buffer(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const std::string text = DS_SecureText(Arg_GetInt32(args, 0));
    RValue value;
    RValue_CreateStringBytes(&value, text.data(), int32_t(text.size()));
    RValue_SetReal(&result, Buffer_WriteValue(Arg_GetInt32(args, 1), BUFFER_TEXT, &value));
    RValue_Free(&value);
}

void F_ds_map_secure_load_buffer(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, -1);
    IBuffer* buffer = Buffer_Get(Arg_GetInt32(args, 0));
    if (!buffer) return;
    // What lies from the position to the end of the buffer is the text.
    const int32_t at = buffer->Tell() < 0 ? 0 : buffer->Tell();
    const int32_t left = buffer->Size() > at ? buffer->Size() - at : 0;
    std::vector<char> bytes(static_cast<size_t>(left));
    const int32_t got = left > 0 ? buffer->ReadBlock(bytes.data(), 1, left) : 0;
    RValue_SetReal(&result, DS_SecureLoad(bytes.data(), size_t(got)));
}
