#include "datafile/DataFile_Bytecode.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {
struct TAsm_Op
{
    const char* name;
    uint8_t op;
};
// Opcode bytes by mnemonic; "call" is 0xD9 with a function operand and 0x99 with a value.
constexpr TAsm_Op kAsm_Ops[] = {
    {"pushv", 0x80}, {"push", 0xC0}, {"popv", 0x05},   {"pop", 0x45},     {"dup", 0x86},  {"conv", 0x07},
    {"mul", 0x08},   {"div", 0x09},  {"rem", 0x0A},    {"mod", 0x0B},     {"add", 0x0C},  {"sub", 0x0D},
    {"and", 0x0E},   {"or", 0x0F},   {"xor", 0x10},    {"neg", 0x11},     {"not", 0x12},  {"shl", 0x13},
    {"shr", 0x14},   {"set", 0x15},  {"b", 0xB6},      {"bt", 0xB7},      {"bf", 0xB8},   {"call", 0xD9},
    {"pushenv", 0xBA}, {"popenv", 0xBB}, {"ret", 0x9C}, {"exit", 0x9D},   {"popz", 0x9E}, {"break", 0xFF},
};
constexpr const char* kAsm_Types[16] = {"d", "f", "i", "l", "b", "v", "s", "ds", "~", "u", "t10", "t11", "t12", "t13", "t14", "e"};

struct TAsm_Scope
{
    const char* name;
    int32_t scope;
};
constexpr TAsm_Scope kAsm_Scopes[] = {
    {"self", -1},   {"other", -2},     {"all", -3},   {"noone", -4},      {"global", -5},
    {"globalorself", -6}, {"local", -7}, {"localorself", -8}, {"struct", -9}, {"key", -10},
    {"chain", -11}, {"localchain", -12}, {"arg", -13}, {"unset", -14},
};

// New handler index to the old opcode's low five bits (-1: no old form).
constexpr int kAsm_OldOp[32] = {0,  -1, -1, -1, -1, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                12, 13, 14, 15, 16, 17, 23, 24, 25, 26, 27, 28, 29, 30, -1, 31};

void Asm_Put32(std::vector<uint8_t>& code, uint32_t v)
{
    for (int i = 0; i < 4; ++i) code.push_back(uint8_t(v >> (8 * i)));
}
void Asm_Patch32(std::vector<uint8_t>& code, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) code[at + i] = uint8_t(v >> (8 * i));
}
uint32_t Asm_Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

int Asm_Type(const std::string& s)
{
    for (int i = 0; i < 16; ++i)
        if (s == kAsm_Types[i]) return i;
    return -1;
}

bool Asm_Int(const std::string& s, int64_t& out)
{
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtoll(s.c_str(), &end, 0);
    return *end == 0;
}

int Asm_OperandBytes(uint32_t w)
{
    if (!(w & 0x40000000u)) return 0;
    const int t = int((w >> 16) & 15);
    return t == 0 || t == 3 ? 8 : (t < 8 ? 4 : 0);
}

std::vector<std::string> Asm_Tokens(const std::string& line)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == ',') {
            ++i;
            continue;
        }
        // ';' starts a comment anywhere, '#' only as the line's first word (#N is a raw id).
        if (line[i] == ';' || (line[i] == '#' && out.empty())) break;
        std::string t;
        if (line[i] == '"') {
            t = "\"";
            for (++i; i < line.size() && line[i] != '"'; ++i) {
                if (line[i] == '\\' && i + 1 < line.size()) {
                    ++i;
                    t += line[i] == 'n' ? '\n' : line[i];
                } else {
                    t += line[i];
                }
            }
            ++i;
            out.push_back(t);
            continue;
        }
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != ',') t += line[i++];
        out.push_back(t);
    }
    return out;
}

struct TAsm_State
{
    TBytecodeProgram* program;
    uint8_t bv;
    std::set<std::string> builtins;
    std::map<std::string, uint32_t> labels;
    std::vector<std::pair<size_t, std::string>> fixups;  // branch word offset, label
    std::vector<std::pair<size_t, std::string>> intFixups, doubleFixups;  // operand offset, label
    std::string error;
};

bool Asm_Fail(TAsm_State& s, const std::string& why)
{
    s.error = why;
    return false;
}

int32_t Asm_Local(TBytecodeEntry& e, const std::string& name)
{
    for (size_t i = 0; i < e.localNames.size(); ++i)
        if (e.localNames[i] == name) return int32_t(i);
    e.localNames.push_back(name);
    return int32_t(e.localNames.size() - 1);
}

// A variable operand: SCOPE.NAME[ [] ]; fills the reference word's flags and the word's immediate.
bool Asm_VarRef(TAsm_State& s, TBytecodeEntry& e, const std::string& text, uint32_t& word, uint32_t& operand)
{
    const size_t dot = text.find('.');
    if (dot == std::string::npos) return Asm_Fail(s, "a variable needs SCOPE.NAME: " + text);
    std::string scopeText = text.substr(0, dot), name = text.substr(dot + 1);
    bool indexed = false;
    if (name.size() > 2 && name.compare(name.size() - 2, 2, "[]") == 0) {
        indexed = true;
        name.resize(name.size() - 2);
    }
    operand = indexed ? 0 : 0x80000000u;
    int64_t scope = 0;
    bool known = false;
    for (const auto& sc : kAsm_Scopes)
        if (scopeText == sc.name) scope = sc.scope, known = true;
    if (scopeText == "stack") {
        scope = 0;
    } else if (!known && !Asm_Int(scopeText, scope)) {
        return Asm_Fail(s, "unknown scope " + scopeText);
    }
    if (scopeText != "stack") {
        operand |= 0x20000000u;
        if (scope >= 100000) {
            operand |= 0x40000000u;
            scope -= 100000;
        }
        if (scope < -32768 || scope > 32767) return Asm_Fail(s, "the scope does not fit the immediate: " + scopeText);
        word |= uint32_t(scope) & 0xFFFF;
    }
    int64_t raw = 0;
    if (name.size() > 1 && name[0] == '#' && Asm_Int(name.substr(1), raw)) {
        operand |= uint32_t(raw) & 0x0FFFFFFFu;
        return true;
    }
    int32_t table = -1;
    if (s.builtins.count(name)) table = -6;
    else if (scope == -5) table = -5;
    else if (scope == -7 || scope == -12) table = -7;
    if (table == -7) Asm_Local(e, name);
    e.variables.push_back({uint32_t(e.code.size()), name, table});
    return true;
}

// The operand of push with a constant or variable type.
bool Asm_PushOperand(TAsm_State& s, TBytecodeEntry& e, int ty, const std::string& text, size_t at, uint32_t& word,
                     std::vector<uint8_t>& operand)
{
    int64_t n = 0;
    if (ty == 5) {
        uint32_t ref = 0;
        if (!Asm_VarRef(s, e, text, word, ref)) return false;
        Asm_Put32(operand, ref);
    } else if (ty == 6) {
        if (text.empty() || text[0] != '"') return Asm_Fail(s, "push.s needs a quoted text");
        e.strings.push_back({uint32_t(at), text.substr(1)});
        Asm_Put32(operand, 0);
    } else if ((ty == 0 || ty == 2) && !text.empty() && text[0] == '@') {
        // A label's byte offset as a constant (the targets of try blocks).
        (ty == 0 ? s.doubleFixups : s.intFixups).emplace_back(at + 4, text.substr(1));
        operand.assign(ty == 0 ? 8 : 4, 0);
    } else if (ty == 0) {
        double d = std::strtod(text.c_str(), nullptr);
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        Asm_Put32(operand, uint32_t(bits));
        Asm_Put32(operand, uint32_t(bits >> 32));
    } else if (ty == 1) {
        float f = std::strtof(text.c_str(), nullptr);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        Asm_Put32(operand, bits);
    } else if (ty == 3) {
        if (!Asm_Int(text, n)) return Asm_Fail(s, "push.l needs an integer");
        Asm_Put32(operand, uint32_t(n));
        Asm_Put32(operand, uint32_t(uint64_t(n) >> 32));
    } else if (ty == 15) {
        if (!Asm_Int(text, n)) return Asm_Fail(s, "push.e needs an integer");
        word |= uint32_t(n) & 0xFFFF;
    } else if (ty < 8) {
        if (!Asm_Int(text, n)) return Asm_Fail(s, "push needs an integer: " + text);
        Asm_Put32(operand, uint32_t(n));
    }
    return true;
}

bool Asm_Instruction(TAsm_State& s, TBytecodeEntry& e, const std::vector<std::string>& t)
{
    std::vector<std::string> parts;
    std::stringstream in(t[0]);
    for (std::string p; std::getline(in, p, '.');) parts.push_back(p);
    uint8_t op = 0;
    bool found = false;
    size_t typeStart = 1;
    if (parts[0] == "push" && parts.size() == 3 && (parts[1] == "l" || parts[1] == "g" || parts[1] == "b" || parts[1] == "i")) {
        op = parts[1] == "l" ? 0xC1 : parts[1] == "g" ? 0xC2 : parts[1] == "b" ? 0xC3 : 0x84;
        found = true;
        typeStart = 2;
    }
    for (const auto& o : kAsm_Ops)
        if (!found && parts[0] == o.name) op = o.op, found = true;
    if (!found) return Asm_Fail(s, "unknown instruction " + t[0]);
    int types[2] = {0, 0};
    for (size_t i = typeStart; i < parts.size() && i - typeStart < 2; ++i) {
        types[i - typeStart] = Asm_Type(parts[i]);
        if (types[i - typeStart] < 0) return Asm_Fail(s, "unknown type ." + parts[i]);
    }
    if (parts.size() - typeStart > 2) return Asm_Fail(s, "too many types in " + t[0]);
    if (op == 0xD9 && types[0] != 2) op = 0x99;
    uint32_t word = (uint32_t(op) << 24) | (uint32_t(types[0]) << 16) | (uint32_t(types[1]) << 20);
    const int handler = op & 31;
    const size_t at = e.code.size();
    std::vector<uint8_t> operand;
    auto arg = [&](size_t i) -> const std::string& {
        static const std::string none;
        return i < t.size() ? t[i] : none;
    };
    int64_t n = 0;
    if (handler == 22 || handler == 23 || handler == 24 || handler == 26 || handler == 27) {
        if (handler == 27 && arg(1) == "exit") {
            word |= 0x00F00000u;
        } else {
            if (arg(1).empty()) return Asm_Fail(s, t[0] + " needs a label");
            s.fixups.emplace_back(at, arg(1));
            if (handler == 26 && arg(2) == "struct") word |= 0x00800000u;
        }
        word &= 0xFF800000u | (handler == 27 ? 0x00F00000u : 0u);
    } else if (op == 0xC0) {
        if (!Asm_PushOperand(s, e, types[0], arg(1), at, word, operand)) return false;
    } else if (op == 0xC1 || op == 0xC2 || op == 0xC3) {
        const std::string& name = arg(1);
        if (name.empty()) return Asm_Fail(s, t[0] + " needs a variable name");
        int64_t raw = 0;
        if (name[0] == '#' && Asm_Int(name.substr(1), raw)) {
            Asm_Put32(operand, 0xA0000000u | (uint32_t(raw) & 0x0FFFFFFFu));
        } else {
            const int32_t table = op == 0xC1 ? -7 : op == 0xC2 ? -5 : -6;
            if (table == -7) Asm_Local(e, name);
            e.variables.push_back({uint32_t(at), name, table});
            Asm_Put32(operand, 0xA0000000u);
        }
    } else if (op == 0x45 && types[0] != 15) {
        uint32_t ref = 0;
        if (!Asm_VarRef(s, e, arg(1), word, ref)) return false;
        Asm_Put32(operand, ref);
    } else if (op == 0x45) {
        int64_t low = 0, high = 0;
        if (!Asm_Int(arg(1), low) || (!arg(2).empty() && !Asm_Int(arg(2), high)))
            return Asm_Fail(s, "a rotation needs two counts");
        word |= (uint32_t(low) & 0xFF) | ((uint32_t(high) & 0xFF) << 8);
    } else if (op == 0xD9) {
        if (arg(1).empty() || !Asm_Int(arg(2), n)) return Asm_Fail(s, "call.i needs NAME ARGC");
        int64_t raw = 0;
        if (arg(1)[0] == '#' && Asm_Int(arg(1).substr(1), raw)) {
            Asm_Put32(operand, uint32_t(raw));
        } else {
            e.functions.push_back({uint32_t(at), arg(1)});
            Asm_Put32(operand, 0);
        }
        word |= uint32_t(n) & 0xFFFF;
    } else {
        // The immediate (or the operator mode of an operator instruction) when one is given.
        if (!arg(1).empty()) {
            if (!Asm_Int(arg(1), n)) return Asm_Fail(s, "cannot read " + arg(1));
            if (handler >= 7 && handler <= 21) word |= (uint32_t(n) & 0xFF) << 8;
            else word |= uint32_t(n) & 0xFFFF;
        }
    }
    if (uint32_t(Asm_OperandBytes(word)) != operand.size()) {
        // Forms whose operand the text does not give are written as zeros.
        operand.resize(size_t(Asm_OperandBytes(word)), 0);
    }
    if (s.bv < 15) {
        const int old = kAsm_OldOp[handler];
        if (old < 0) return Asm_Fail(s, t[0] + " has no form below bytecode version 15");
        uint32_t top = (word >> 24) & 0xE0u;
        uint32_t low5 = uint32_t(old);
        if (handler == 21) low5 = 16 + ((word >> 8) & 0xFF);
        word = (word & 0x00FFFFFFu) | ((top | (low5 & 31)) << 24);
    }
    Asm_Put32(e.code, word);
    e.code.insert(e.code.end(), operand.begin(), operand.end());
    return true;
}

bool Asm_FinishEntry(TAsm_State& s, TBytecodeEntry& e)
{
    for (const auto& [at, label] : s.fixups) {
        auto it = s.labels.find(label);
        if (it == s.labels.end()) return Asm_Fail(s, "unknown label " + label);
        const int32_t offset = (int32_t(it->second) - int32_t(at)) / 4;
        uint32_t word = Asm_Get32(&e.code[at]);
        word = (word & 0xFF800000u) | (uint32_t(offset) & 0x007FFFFFu);
        Asm_Patch32(e.code, at, word);
    }
    for (int kind = 0; kind < 2; ++kind) {
        for (const auto& [at, label] : kind ? s.doubleFixups : s.intFixups) {
            auto it = s.labels.find(label);
            if (it == s.labels.end()) return Asm_Fail(s, "unknown label " + label);
            if (kind) {
                const double d = double(it->second);
                uint64_t bits;
                std::memcpy(&bits, &d, 8);
                Asm_Patch32(e.code, at, uint32_t(bits));
                Asm_Patch32(e.code, at + 4, uint32_t(bits >> 32));
            } else {
                Asm_Patch32(e.code, at, it->second);
            }
        }
    }
    s.fixups.clear();
    s.intFixups.clear();
    s.doubleFixups.clear();
    s.labels.clear();
    if (!e.localsGiven) e.locals = uint16_t(e.localNames.size());
    return true;
}

// Entry layout inside CODE: where each entry's bytecode lands in the payload.
std::vector<uint32_t> Bytecode_Layout(const TBytecodeProgram& p, uint8_t bv)
{
    std::vector<uint32_t> at;
    const uint32_t n = uint32_t(p.entries.size());
    uint32_t pos = 4 + 4 * n;
    if (bv >= 15) {
        pos += 20 * n;
        for (const auto& e : p.entries) {
            at.push_back(pos);
            pos += uint32_t(e.code.size());
        }
    } else {
        for (const auto& e : p.entries) {
            at.push_back(pos + 8);
            pos += 8 + uint32_t(e.code.size());
        }
    }
    return at;
}

// One VARI entry per name and table; a local is its entry's own (its slot differs per entry).
std::string Bytecode_VarKey(const TBytecodeEntry& e, const TBytecodeVarRef& v)
{
    return std::to_string(v.table) + ":" + (v.table == -7 ? e.name + ":" : std::string()) + v.name;
}
}  // namespace

int TBytecodeProgram::IndexOf(const std::string& name) const
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name == name) return int(i);
    return -1;
}

bool DataFile_Assemble(const std::string& text, uint8_t bv, TBytecodeProgram& out, std::string& why)
{
    out = TBytecodeProgram();
    TAsm_State s;
    s.program = &out;
    s.bv = bv;
    std::stringstream in(text);
    std::string line;
    TBytecodeEntry* e = nullptr;
    for (int number = 1; std::getline(in, line); ++number) {
        std::vector<std::string> t = Asm_Tokens(line);
        bool ok = true;
        while (ok && !t.empty() && t[0].size() > 1 && t[0].back() == ':') {
            if (!e) ok = Asm_Fail(s, "a label outside an entry");
            else s.labels[t[0].substr(0, t[0].size() - 1)] = uint32_t(e->code.size());
            t.erase(t.begin());
        }
        if (ok && !t.empty()) {
            if (t[0] == ".code") {
                if (e && !Asm_FinishEntry(s, *e)) ok = false;
                if (ok && (t.size() < 2 || out.IndexOf(t[1]) >= 0)) ok = Asm_Fail(s, ".code needs a new name");
                if (ok) {
                    out.entries.emplace_back();
                    e = &out.entries.back();
                    e->name = t[1];
                    int64_t args = 0, flags = 0;
                    for (size_t i = 2; ok && i < t.size(); ++i) {
                        const size_t eq = t[i].find('=');
                        int64_t v = 0;
                        if (eq == std::string::npos || !Asm_Int(t[i].substr(eq + 1), v)) {
                            ok = Asm_Fail(s, "cannot read " + t[i]);
                            break;
                        }
                        const std::string k = t[i].substr(0, eq);
                        if (k == "locals") e->locals = uint16_t(v), e->localsGiven = true;
                        else if (k == "args") args = v;
                        else if (k == "flags") flags = v;
                        else ok = Asm_Fail(s, "unknown key " + k);
                    }
                    e->argumentWord = uint16_t((args & 0x1FFF) | ((flags & 7) << 13));
                }
            } else if (t[0] == ".builtin") {
                for (size_t i = 1; i < t.size(); ++i) {
                    if (s.builtins.insert(t[i]).second) out.builtins.push_back(t[i]);
                }
            } else if (!e) {
                ok = Asm_Fail(s, "an instruction outside an entry");
            } else if (t[0] == ".word") {
                for (size_t i = 1; ok && i < t.size(); ++i) {
                    int64_t v = 0;
                    if (!Asm_Int(t[i], v)) ok = Asm_Fail(s, "cannot read " + t[i]);
                    else Asm_Put32(e->code, uint32_t(v));
                }
            } else {
                ok = Asm_Instruction(s, *e, t);
            }
        }
        if (!ok) {
            why = "line " + std::to_string(number) + ": " + s.error;
            return false;
        }
    }
    if (e && !Asm_FinishEntry(s, *e)) {
        why = s.error;
        return false;
    }
    return true;
}

bool DataFile_AssembleFile(const std::string& path, uint8_t bv, TBytecodeProgram& out, std::string& why)
{
    std::ifstream in(path);
    if (!in) {
        why = "cannot read " + path;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (DataFile_Assemble(text.str(), bv, out, why)) return true;
    why = path + ": " + why;
    return false;
}

void DataFile_WriteBytecodeCODE(CDataFileWriter& file, const TBytecodeProgram& p, uint8_t bv)
{
    // The chains' distances go into the code words first.
    TBytecodeProgram chained = p;
    const std::vector<uint32_t> layout = Bytecode_Layout(p, bv);
    std::map<std::string, std::vector<std::pair<size_t, size_t>>> functions, variables;
    for (size_t i = 0; i < p.entries.size(); ++i) {
        for (const auto& f : p.entries[i].functions) functions[f.name].emplace_back(i, f.at);
        for (const auto& v : p.entries[i].variables)
            variables[Bytecode_VarKey(p.entries[i], v)].emplace_back(i, v.at);
    }
    for (auto* group : {&functions, &variables}) {
        for (auto& [key, list] : *group) {
            for (size_t k = 0; k + 1 < list.size(); ++k) {
                const uint32_t here = layout[list[k].first] + uint32_t(list[k].second);
                const uint32_t next = layout[list[k + 1].first] + uint32_t(list[k + 1].second);
                std::vector<uint8_t>& code = chained.entries[list[k].first].code;
                const size_t op = list[k].second + 4;
                const uint32_t old = Asm_Get32(&code[op]);
                const uint32_t distance = next - here;
                Asm_Patch32(code, op, group == &functions ? distance : (old & 0xF0000000u) | (distance & 0x0FFFFFFFu));
            }
        }
    }
    CChunkWriter& c = file.Chunk(DataFile_Tag("CODE"));
    const uint32_t n = uint32_t(p.entries.size());
    c.U32(n);
    for (uint32_t i = 0; i < n; ++i)
        c.LocalOffset(bv >= 15 ? 4 + 4 * n + 20 * i : layout[i] - 8);
    if (bv >= 15) {
        for (uint32_t i = 0; i < n; ++i) {
            const auto& e = chained.entries[i];
            c.String(e.name);
            c.U32(uint32_t(e.code.size()));
            c.U16(e.locals);
            c.U16(e.argumentWord);
            c.I32(int32_t(layout[i]) - int32_t(c.Pos()));
            c.U32(0);
        }
        for (const auto& e : chained.entries) c.Raw(e.code.data(), e.code.size());
    } else {
        for (const auto& e : chained.entries) {
            c.String(e.name);
            c.U32(uint32_t(e.code.size()));
            c.Raw(e.code.data(), e.code.size());
        }
    }
    for (const auto& e : p.entries)
        for (const auto& str : e.strings) file.KeepText(str.name);
}

void DataFile_WriteBytecodeVARI(CDataFileWriter& file, const TBytecodeProgram& p, uint8_t bv)
{
    const std::vector<uint32_t> layout = Bytecode_Layout(p, bv);
    struct TVar
    {
        std::string name;
        int32_t table;
        uint32_t count = 0, first = 0;
        int32_t id = 0;
    };
    std::vector<TVar> vars;
    std::map<std::string, size_t> seen;
    int32_t globals = 0, instances = 0, maxLocals = 0;
    for (size_t i = 0; i < p.entries.size(); ++i) {
        const auto& e = p.entries[i];
        maxLocals = std::max<int32_t>(maxLocals, int32_t(e.localNames.size()));
        for (const auto& v : e.variables) {
            const std::string key = Bytecode_VarKey(e, v);
            if (!seen.count(key)) {
                seen[key] = vars.size();
                int32_t id = 0;
                if (v.table == -5) id = globals++;
                else if (v.table == -1) id = instances++;
                else if (v.table == -7)
                    for (size_t l = 0; l < e.localNames.size(); ++l)
                        if (e.localNames[l] == v.name) id = int32_t(l);
                vars.push_back({v.name, v.table, 0, layout[i] + v.at, id});
            }
            ++vars[seen[key]].count;
        }
    }
    CChunkWriter& c = file.Chunk(DataFile_Tag("VARI"));
    if (bv >= 15) {
        c.U32(uint32_t(globals));
        c.U32(uint32_t(instances));
        c.U32(uint32_t(maxLocals));
    }
    for (const auto& v : vars) {
        c.String(v.name);
        if (bv >= 15) {
            c.I32(v.table);
            c.I32(v.id);
        }
        c.U32(v.count);
        c.ChunkOffset(DataFile_Tag("CODE"), v.first);
    }
    if (bv >= 15) c.PadTo(32);
}

void DataFile_WriteBytecodeFUNC(CDataFileWriter& file, const TBytecodeProgram& p,
                                const std::vector<std::string>& extraFunctions, uint8_t bv)
{
    const std::vector<uint32_t> layout = Bytecode_Layout(p, bv);
    struct TRef
    {
        uint32_t count, first;
    };
    std::vector<std::string> order;
    std::map<std::string, TRef> refs;
    for (size_t i = 0; i < p.entries.size(); ++i)
        for (const auto& f : p.entries[i].functions) {
            if (!refs.count(f.name)) {
                order.push_back(f.name);
                refs[f.name] = {0, layout[i] + f.at};
            }
            ++refs[f.name].count;
        }
    for (const auto& name : extraFunctions)
        if (!refs.count(name)) {
            order.push_back(name);
            refs[name] = {0, 0};
        }
    CChunkWriter& c = file.Chunk(DataFile_Tag("FUNC"));
    if (bv >= 15) c.U32(uint32_t(order.size()));
    for (const auto& name : order) {
        c.String(name);
        c.U32(refs[name].count);
        if (refs[name].count) c.ChunkOffset(DataFile_Tag("CODE"), refs[name].first);
        else c.U32(0);
    }
    if (bv < 15) return;
    c.U32(uint32_t(p.entries.size()));
    for (const auto& e : p.entries) {
        c.String(e.name);
        c.U32(uint32_t(e.localNames.size()));
        for (const auto& l : e.localNames) c.String(l);
    }
}

bool DataFile_PatchBytecodeStrings(const CDataFileWriter& file, const TBytecodeProgram& p, uint8_t bv,
                                   std::vector<uint8_t>& bytes, std::string& why)
{
    const std::vector<uint32_t> layout = Bytecode_Layout(p, bv);
    const uint32_t code = file.PayloadOffset(DataFile_Tag("CODE"));
    for (size_t i = 0; i < p.entries.size(); ++i)
        for (const auto& s : p.entries[i].strings) {
            const int32_t index = file.StringIndex(s.name);
            const size_t at = size_t(code) + layout[i] + s.at + 4;
            if (index < 0 || at + 4 > bytes.size()) {
                why = "the string \"" + s.name + "\" is not in the string chunk";
                return false;
            }
            Asm_Patch32(bytes, at, uint32_t(index));
        }
    return true;
}

namespace {
// The parts of a data file the disassembler reads.
struct TDis_File
{
    const std::vector<uint8_t>* bytes;
    uint8_t bv = 15;
    uint32_t code = 0, codeLength = 0, func = 0, funcLength = 0, vari = 0, variLength = 0;
    std::vector<std::string> strings;
    std::map<uint32_t, std::string> functionAt;                  // instruction file offset -> name
    std::map<uint32_t, std::pair<std::string, int32_t>> varAt;  // -> name, table
    std::map<std::string, std::vector<std::string>> locals;      // entry -> local names
    std::vector<std::string> builtins;

    bool U32(uint64_t at, uint32_t& out) const
    {
        if (at + 4 > bytes->size()) return false;
        out = Asm_Get32(bytes->data() + at);
        return true;
    }
    std::string Text(uint32_t offset) const
    {
        if (offset == 0 || offset >= bytes->size()) return std::string();
        const char* p = reinterpret_cast<const char*>(bytes->data() + offset);
        return std::string(p, strnlen(p, bytes->size() - offset));
    }
};

bool Dis_Chunks(TDis_File& f, std::string& why)
{
    const std::vector<uint8_t>& b = *f.bytes;
    if (b.size() < 8 || std::memcmp(b.data(), "FORM", 4) != 0) {
        why = "not a data file";
        return false;
    }
    uint64_t pos = 8;
    while (pos + 8 <= b.size()) {
        uint32_t length = 0;
        f.U32(pos + 4, length);
        const std::string tag(reinterpret_cast<const char*>(&b[pos]), 4);
        const uint32_t payload = uint32_t(pos + 8);
        if (payload + uint64_t(length) > b.size()) {
            why = tag + ": the chunk runs past the end of the file";
            return false;
        }
        if (tag == "GEN8" && length >= 2) f.bv = b[payload + 1];
        if (tag == "CODE") f.code = payload, f.codeLength = length;
        if (tag == "FUNC") f.func = payload, f.funcLength = length;
        if (tag == "VARI") f.vari = payload, f.variLength = length;
        if (tag == "STRG") {
            uint32_t n = 0, at = 0, len = 0;
            f.U32(payload, n);
            for (uint32_t i = 0; i < n && i < length / 4; ++i) {
                if (!f.U32(payload + 4 + 4 * uint64_t(i), at) || !f.U32(at, len) || at + 4ull + len > b.size()) break;
                f.strings.emplace_back(reinterpret_cast<const char*>(&b[at + 4]), len);
            }
        }
        pos = payload + uint64_t(length);
    }
    return true;
}

// Follows one occurrence chain (count instructions from first), recording each offset.
template <typename Fn>
void Dis_Chain(const TDis_File& f, uint32_t first, uint32_t count, uint32_t mask, Fn record)
{
    int64_t at = first;
    for (uint32_t i = 0; i < count && at >= f.code && at + 8 <= int64_t(f.code) + f.codeLength; ++i) {
        record(uint32_t(at));
        uint32_t word = 0;
        f.U32(uint64_t(at) + 4, word);
        const int shift = mask == 0xFFFFFFFFu ? 0 : (mask == 0x0FFFFFFFu ? 4 : 3);
        const int64_t distance = shift ? int64_t(int32_t(word << shift) >> shift) : int64_t(word);
        if (distance == 0) break;
        at += distance;
    }
}

void Dis_References(TDis_File& f)
{
    const bool modern = f.bv >= 15;
    if (f.func) {
        uint32_t n = 0, at = f.func;
        if (modern) f.U32(at, n), at += 4;
        else n = f.funcLength / 12;
        for (uint32_t i = 0; i < n; ++i, at += 12) {
            uint32_t name = 0, count = 0, first = 0;
            if (!f.U32(at, name) || !f.U32(at + 4, count) || !f.U32(at + 8, first)) break;
            const std::string text = f.Text(name);
            Dis_Chain(f, first, count, 0xFFFFFFFFu, [&](uint32_t o) { f.functionAt[o] = text; });
        }
        uint32_t entries = 0;
        if (modern && at + 4 <= uint64_t(f.func) + f.funcLength && f.U32(at, entries)) {
            at += 4;
            for (uint32_t e = 0; e < entries; ++e) {
                uint32_t name = 0, count = 0;
                if (!f.U32(at, name) || !f.U32(at + 4, count)) break;
                at += 8;
                std::vector<std::string>& list = f.locals[f.Text(name)];
                for (uint32_t l = 0; l < count; ++l, at += 4) {
                    uint32_t local = 0;
                    f.U32(at, local);
                    list.push_back(f.Text(local));
                }
            }
        }
    }
    if (f.vari) {
        uint32_t at = f.vari + (modern ? 12 : 0);
        const uint32_t end = f.vari + f.variLength;
        const uint32_t size = modern ? 20 : 12;
        while (at + size <= end) {
            uint32_t name = 0, count = 0, first = 0, scope = 0;
            f.U32(at, name);
            if (name == 0) break;
            if (modern) f.U32(at + 4, scope);
            f.U32(at + size - 8, count);
            f.U32(at + size - 4, first);
            const std::string text = f.Text(name);
            const int32_t table = modern ? int32_t(scope) : -1;
            if (table == -6) f.builtins.push_back(text);
            Dis_Chain(f, first, count, modern ? 0x0FFFFFFFu : 0x1FFFFFFFu,
                      [&](uint32_t o) { f.varAt[o] = {text, table}; });
            at += size;
        }
    }
}

std::string Dis_Quote(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

std::string Dis_Scope(uint32_t word, uint32_t ref)
{
    if (!(ref & 0x20000000u)) return "stack";
    int32_t scope = int16_t(word & 0xFFFF);
    if (ref & 0x40000000u) scope += 100000;
    for (const auto& s : kAsm_Scopes)
        if (s.scope == scope) return s.name;
    return std::to_string(scope);
}

std::string Dis_Var(const TDis_File& f, uint32_t fileAt, uint32_t word, uint32_t ref)
{
    auto it = f.varAt.find(fileAt);
    const std::string name = it != f.varAt.end() ? it->second.first : "#" + std::to_string(ref & 0x0FFFFFFFu);
    return Dis_Scope(word, ref) + "." + name + ((ref & 0x80000000u) ? "" : "[]");
}

std::string Dis_Types(uint32_t word)
{
    std::string s = std::string(".") + kAsm_Types[(word >> 16) & 15];
    if (!(word & 0xA0000000u)) s += std::string(".") + kAsm_Types[(word >> 20) & 15];
    return s;
}

// One instruction as text; empty when the assembler would not give back the same word.
std::string Dis_Instruction(const TDis_File& f, const uint8_t* code, uint32_t pc, uint32_t fileAt,
                            const std::map<uint32_t, std::string>& labels)
{
    const uint32_t word = Asm_Get32(code + pc);
    const uint8_t op = uint8_t(word >> 24);
    const int handler = op & 31;
    const char* base = nullptr;
    for (const auto& o : kAsm_Ops)
        if (o.op == op) base = o.name;
    if (op == 0x99) base = "call";
    if (op == 0xC1 || op == 0xC2 || op == 0xC3 || op == 0x84) {
        const char* sub = op == 0xC1 ? "push.l" : op == 0xC2 ? "push.g" : op == 0xC3 ? "push.b" : "push.i";
        const std::string head = std::string(sub) + "." + kAsm_Types[(word >> 16) & 15];
        if (op == 0x84) return head + " " + std::to_string(int16_t(word & 0xFFFF));
        const uint32_t ref = Asm_Get32(code + pc + 4);
        auto it = f.varAt.find(fileAt);
        return head + " " + (it != f.varAt.end() ? it->second.first : "#" + std::to_string(ref & 0x0FFFFFFFu));
    }
    if (!base) return std::string();
    std::string text = base;
    const int32_t imm = int16_t(word & 0xFFFF);
    if (handler == 22 || handler == 23 || handler == 24 || handler == 26 || handler == 27) {
        if (handler == 27 && ((word >> 16) & 0xFF) == 0xF0) return text + " exit";
        const int32_t offset = int32_t(word << 9) >> 9;
        auto it = labels.find(uint32_t(int64_t(pc) + 4 * int64_t(offset)));
        if (it == labels.end()) return std::string();
        text += " " + it->second;
        if (handler == 26 && (word & 0x00800000u)) text += " struct";
        return text;
    }
    text += Dis_Types(word);
    const int t1 = int((word >> 16) & 15);
    if (op == 0xC0) {
        const uint8_t* o = code + pc + 4;
        char num[64];
        switch (t1) {
            case 0: {
                double d;
                std::memcpy(&d, o, 8);
                std::snprintf(num, sizeof num, "%.17g", d);
                return text + " " + num;
            }
            case 1: {
                float v;
                std::memcpy(&v, o, 4);
                std::snprintf(num, sizeof num, "%.9g", double(v));
                return text + " " + num;
            }
            case 3: {
                int64_t v;
                std::memcpy(&v, o, 8);
                return text + " " + std::to_string(v);
            }
            case 5:
                return text + " " + Dis_Var(f, fileAt, word, Asm_Get32(o));
            case 6: {
                const uint32_t index = Asm_Get32(o);
                return index < f.strings.size() ? text + " " + Dis_Quote(f.strings[index]) : std::string();
            }
            case 15:
                return text + " " + std::to_string(imm);
            default:
                return t1 < 8 ? text + " " + std::to_string(int32_t(Asm_Get32(o))) : text;
        }
    }
    if (op == 0x45 && t1 != 15) return text + " " + Dis_Var(f, fileAt, word, Asm_Get32(code + pc + 4));
    if (op == 0x45) return text + " " + std::to_string(int8_t(word & 0xFF)) + " " + std::to_string(int8_t(word >> 8));
    if (op == 0xD9) {
        auto it = f.functionAt.find(fileAt);
        const std::string name =
            it != f.functionAt.end() ? it->second : "#" + std::to_string(int32_t(Asm_Get32(code + pc + 4)));
        return text + " " + name + " " + std::to_string(word & 0xFFFF);
    }
    if (handler >= 7 && handler <= 21) {
        const uint32_t mode = (word >> 8) & 0xFF;
        return mode ? text + " " + std::to_string(mode) : text;
    }
    return imm ? text + " " + std::to_string(imm) : text;
}

// Old code is read with today's opcode numbers, as the runner does.
void Dis_Remap(std::vector<uint8_t>& code)
{
    static const uint8_t kMap[32] = {0,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                     20, 21, 21, 21, 21, 21, 21, 22, 23, 24, 25, 26, 27, 28, 29, 31};
    for (size_t pc = 0; pc + 4 <= code.size();) {
        const uint32_t word = Asm_Get32(&code[pc]);
        const uint32_t top = word >> 24;
        const uint32_t op = kMap[top & 0x1F];
        uint32_t w = (word & 0x00FFFFFFu) | ((top & 0xE0u) << 24) | (op << 24);
        if (op == 21) w = (w & 0xFFFF00FFu) | (((top - 16) & 0xFFu) << 8);
        Asm_Patch32(code, pc, w);
        pc += 4 + size_t(Asm_OperandBytes(word));
    }
}
}  // namespace

bool DataFile_Disassemble(const std::vector<uint8_t>& bytes, std::string& text, std::string& why)
{
    TDis_File f;
    f.bytes = &bytes;
    if (!Dis_Chunks(f, why)) return false;
    if (!f.code) {
        why = "the file has no CODE chunk";
        return false;
    }
    Dis_References(f);
    std::ostringstream out;
    if (!f.builtins.empty()) {
        out << ".builtin";
        for (const auto& b : f.builtins) out << " " << b;
        out << "\n";
    }
    uint32_t n = 0;
    f.U32(f.code, n);
    for (uint32_t i = 0; i < n && i < f.codeLength / 4; ++i) {
        uint32_t at = 0, name = 0, length = 0;
        if (!f.U32(f.code + 4 + 4 * uint64_t(i), at) || !f.U32(at, name) || !f.U32(at + 4, length)) {
            why = "CODE: entry " + std::to_string(i) + " lies outside the file";
            return false;
        }
        uint64_t start = at + 8;
        uint32_t locals = 0, argumentWord = 0;
        if (f.bv >= 15) {
            uint32_t word = 0, relative = 0;
            f.U32(at + 8, word);
            f.U32(at + 12, relative);
            locals = word & 0xFFFF;
            argumentWord = word >> 16;
            start = uint64_t(int64_t(at) + 12 + int32_t(relative));
        }
        if (start + length > bytes.size() || length % 4) {
            why = "CODE: entry " + std::to_string(i) + " has no whole code inside the file";
            return false;
        }
        std::vector<uint8_t> code(bytes.begin() + long(start), bytes.begin() + long(start + length));
        if (f.bv < 15) Dis_Remap(code);
        const std::string entryName = f.Text(name);
        out << ".code " << entryName;
        const auto localNames = f.locals.count(entryName) ? f.locals[entryName] : std::vector<std::string>();
        if (f.bv >= 15) {
            if (locals != localNames.size()) out << " locals=" << locals;
            if (argumentWord & 0x1FFF) out << " args=" << (argumentWord & 0x1FFF);
            if (argumentWord >> 13) out << " flags=" << (argumentWord >> 13);
        }
        out << "\n";
        // Labels at every branch target.
        std::map<uint32_t, std::string> labels;
        for (uint32_t pc = 0; pc + 4 <= length; pc += 4 + uint32_t(Asm_OperandBytes(Asm_Get32(&code[pc])))) {
            const uint32_t w = Asm_Get32(&code[pc]);
            const int h = int((w >> 24) & 31);
            if (h == 22 || h == 23 || h == 24 || h == 26 || (h == 27 && ((w >> 16) & 0xFF) != 0xF0)) {
                const int64_t target = int64_t(pc) + 4 * int64_t(int32_t(w << 9) >> 9);
                if (target >= 0 && target <= length) labels[uint32_t(target)] = "L" + std::to_string(target);
            }
        }
        for (uint32_t pc = 0; pc + 4 <= length;) {
            const uint32_t w = Asm_Get32(&code[pc]);
            const uint32_t len = 4 + uint32_t(Asm_OperandBytes(w));
            if (labels.count(pc)) out << labels[pc] << ":\n";
            std::string line = pc + len <= length ? Dis_Instruction(f, code.data(), pc, uint32_t(start) + pc, labels)
                                                  : std::string();
            if (line.empty()) {
                // Words the mnemonics cannot give back exactly stay raw.
                char raw[32];
                std::snprintf(raw, sizeof raw, "0x%08X", w);
                line = std::string(".word ") + raw;
                for (uint32_t k = 4; k < len && pc + k + 4 <= length; k += 4) {
                    std::snprintf(raw, sizeof raw, " 0x%08X", Asm_Get32(&code[pc + k]));
                    line += raw;
                }
            }
            out << "    " << line << "\n";
            pc += len;
        }
        if (labels.count(length)) out << labels[length] << ":\n";
    }
    text = out.str();
    return true;
}
