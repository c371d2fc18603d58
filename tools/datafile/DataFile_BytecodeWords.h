/*
 * Gives the assembler and the disassembler one shared description of an instruction word, so that
 * text turned into code can be turned back. The tables pair mnemonics with opcode bytes, type
 * numbers with suffixes and scope numbers with names. The 32-bit helpers append, overwrite or read
 * a word with its lowest byte first, whatever the byte order of the host. Patch32 and Get32 check
 * no bounds, so four bytes must exist at the given place.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The instruction words as the assembler writes them and the disassembler reads them back.

struct TBytecodeWords_Op
{
    const char* name;
    uint8_t op;
};
// Opcode bytes by mnemonic; "call" is 0xD9 with a function operand and 0x99 with a value.
inline constexpr TBytecodeWords_Op kBytecodeWords_Ops[] = {
    {"pushv", 0x80},   {"push", 0xC0},   {"popv", 0x05}, {"pop", 0x45},  {"dup", 0x86},  {"conv", 0x07},
    {"mul", 0x08},     {"div", 0x09},    {"rem", 0x0A},  {"mod", 0x0B},  {"add", 0x0C},  {"sub", 0x0D},
    {"and", 0x0E},     {"or", 0x0F},     {"xor", 0x10},  {"neg", 0x11},  {"not", 0x12},  {"shl", 0x13},
    {"shr", 0x14},     {"set", 0x15},    {"b", 0xB6},    {"bt", 0xB7},   {"bf", 0xB8},   {"call", 0xD9},
    {"pushenv", 0xBA}, {"popenv", 0xBB}, {"ret", 0x9C},  {"exit", 0x9D}, {"popz", 0x9E}, {"break", 0xFF},
};
// Indexed by a four-bit type field of the word, so a masked value is in range.
inline constexpr const char* kBytecodeWords_Types[16] = {"d", "f", "i",   "l",   "b",   "v",   "s",   "ds",
                                                         "~", "u", "t10", "t11", "t12", "t13", "t14", "e"};

struct TBytecodeWords_Scope
{
    const char* name;
    int32_t scope;
};
inline constexpr TBytecodeWords_Scope kBytecodeWords_Scopes[] = {
    {"self", -1},         {"other", -2},       {"all", -3},         {"noone", -4},  {"global", -5},
    {"globalorself", -6}, {"local", -7},       {"localorself", -8}, {"struct", -9}, {"key", -10},
    {"chain", -11},       {"localchain", -12}, {"arg", -13},        {"unset", -14},
};

inline void BytecodeWords_Put32(std::vector<uint8_t>& code, uint32_t v)
{
    for (int i = 0; i < 4; ++i) code.push_back(uint8_t(v >> (8 * i)));
}
inline void BytecodeWords_Patch32(std::vector<uint8_t>& code, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) code[at + i] = uint8_t(v >> (8 * i));
}
inline uint32_t BytecodeWords_Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Bit 30 says whether an operand may follow; the type in bits 16 to 19 then gives its size.
// 0xC0000000 (type 0) has 8 bytes, 0xC0020000 (type 2) has 4, and 0xC00F0005 (type 15) has none,
// its value being in the word itself.
inline int BytecodeWords_OperandBytes(uint32_t w)
{
    if (!(w & 0x40000000u)) return 0;
    const int t = int((w >> 16) & 15);
    return t == 0 || t == 3 ? 8 : (t < 8 ? 4 : 0);
}
