/*
 * Turns assembly text into code entries and writes those entries as the CODE, VARI and FUNC
 * chunks. Each line is split into tokens, and instructions append a word and its operand bytes to
 * the current entry, noting by offset the functions, variables and strings they name. Branch and
 * label operands stay open until the entry ends, because a label may stand below its use. The
 * chunk writers and the string patch each work out the same layout from the entries' code sizes,
 * so they must be given the same program and version. String operands stay zero until the file is
 * built and its string indices are known.
 */
#include "datafile/DataFile_Bytecode.h"

#include "datafile/DataFile_BytecodeWords.h"
#include "datafile/DataFile_Inputs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

namespace {
// New handler index to the old opcode's low five bits (-1: no old form).
constexpr int kAsm_OldOp[32] = {0,  -1, -1, -1, -1, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                12, 13, 14, 15, 16, 17, 23, 24, 25, 26, 27, 28, 29, 30, -1, 31};

// The position in the table is the type's number, which must fit the four bits an instruction word
// has for it.
int Asm_Type(const std::string& s)
{
    for (int i = 0; i < 16; ++i)
        if (s == kBytecodeWords_Types[i]) return i;
    return -1;
}

// The whole token must be a number: "12x" fails, though out then already holds 12. Base 0 lets the
// prefix choose, so 0x10 reads as 16 and 010 as 8.
bool Asm_Int(const std::string& s, int64_t& out)
{
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtoll(s.c_str(), &end, 0);
    return *end == 0;
}

// Spaces, tabs and commas separate tokens. A quoted text is one token that keeps its opening quote
// and loses the closing one, so push.s "a b" gives push.s and "a b. A ';' inside quotes is text,
// because comments are looked for only where a token could begin.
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
            // The kept quote marks the token as text for push.s and keeps an empty text from
            // looking like a missing argument.
            t = "\"";
            for (++i; i < line.size() && line[i] != '"'; ++i) {
                // \n becomes a newline; after a backslash another character stands for itself, so
                // \" does not end the text.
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

// Labels and the three fixup lists belong to the entry being assembled and are emptied when it is
// finished. The built-in names hold for the rest of the text.
struct TAsm_State
{
    TBytecodeProgram* program;
    uint8_t bv;
    std::set<std::string> builtins;
    std::map<std::string, uint32_t> labels;
    std::vector<std::pair<size_t, std::string>> fixups;                   // branch word offset, label
    std::vector<std::pair<size_t, std::string>> intFixups, doubleFixups;  // operand offset, label
    std::string error;
};

// Returns false so that a caller can record the reason and leave in one statement.
bool Asm_Fail(TAsm_State& s, const std::string& why)
{
    s.error = why;
    return false;
}

// Gives the name's slot, adding it at the end when it is new. Slots thus follow first mention: a,
// b, a gives 0, 1, 0. The order is written to FUNC and the slot numbers to VARI, so the list must
// not be sorted.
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
    // The first dot ends the scope, so a name may contain further dots.
    const size_t dot = text.find('.');
    if (dot == std::string::npos) return Asm_Fail(s, "a variable needs SCOPE.NAME: " + text);
    std::string scopeText = text.substr(0, dot), name = text.substr(dot + 1);
    bool indexed = false;
    if (name.size() > 2 && name.compare(name.size() - 2, 2, "[]") == 0) {
        indexed = true;
        name.resize(name.size() - 2);
    }
    // Bit 31 marks a variable without an index; the [] form leaves it clear.
    operand = indexed ? 0 : 0x80000000u;
    int64_t scope = 0;
    bool known = false;
    for (const auto& sc : kBytecodeWords_Scopes)
        if (scopeText == sc.name) scope = sc.scope, known = true;
    // The scope comes from the stack at run time here, so the word's immediate stays zero and the
    // scope flag below is not set.
    if (scopeText == "stack") {
        scope = 0;
    } else if (!known && !Asm_Int(scopeText, scope)) {
        return Asm_Fail(s, "unknown scope " + scopeText);
    }
    if (scopeText != "stack") {
        operand |= 0x20000000u;
        // Scopes from 100000 up are stored less 100000 with bit 30 set, which lets them fit 16
        // bits. Scope 100005 gives the immediate 5 and, without an index, the flags 0xE0000000;
        // scope 5 gives the same immediate with 0xA0000000.
        if (scope >= 100000) {
            operand |= 0x40000000u;
            scope -= 100000;
        }
        if (scope < -32768 || scope > 32767)
            return Asm_Fail(s, "the scope does not fit the immediate: " + scopeText);
        word |= uint32_t(scope) & 0xFFFF;
    }
    // A raw id goes straight into the low 28 bits, below the flags. No reference is recorded, so
    // the instruction joins no occurrence chain and adds nothing to VARI.
    int64_t raw = 0;
    if (name.size() > 1 && name[0] == '#' && Asm_Int(name.substr(1), raw)) {
        operand |= uint32_t(raw) & 0x0FFFFFFFu;
        return true;
    }
    // A name declared with .builtin wins over its scope. Otherwise the scope picks the global or
    // local table, and what is left counts as an instance variable.
    int32_t table = -1;
    if (s.builtins.count(name))
        table = -6;
    else if (scope == -5)
        table = -5;
    else if (scope == -7 || scope == -12)
        table = -7;
    if (table == -7) Asm_Local(e, name);
    // The instruction word is not in the code yet, so the code's present size is this
    // instruction's offset. Appending the word before this call would make the reference point
    // past it.
    e.variables.push_back({uint32_t(e.code.size()), name, table});
    return true;
}

// The operand of push with a constant or variable type.
bool Asm_PushOperand(TAsm_State& s, TBytecodeEntry& e, int ty, const std::string& text, size_t at,
                     uint32_t& word, std::vector<uint8_t>& operand)
{
    // Types 5, 6, 0 to 4 and 7 fill operand bytes, while type 15 goes into the word itself. Types
    // 8 to 14 add nothing here.
    int64_t n = 0;
    if (ty == 5) {
        uint32_t ref = 0;
        if (!Asm_VarRef(s, e, text, word, ref)) return false;
        BytecodeWords_Put32(operand, ref);
    } else if (ty == 6) {
        if (text.empty() || text[0] != '"') return Asm_Fail(s, "push.s needs a quoted text");
        // Drops the quote mark the tokenizer left in front. The zero operand holds the place of
        // the string index, which DataFile_PatchBytecodeStrings writes after the build.
        e.strings.push_back({uint32_t(at), text.substr(1)});
        BytecodeWords_Put32(operand, 0);
    } else if ((ty == 0 || ty == 2) && !text.empty() && text[0] == '@') {
        // A label's byte offset as a constant (the targets of try blocks).
        (ty == 0 ? s.doubleFixups : s.intFixups).emplace_back(at + 4, text.substr(1));
        // Reserves the operand's full width, 8 bytes for a double and 4 for an integer, so that
        // later offsets are right before the label is known.
        operand.assign(ty == 0 ? 8 : 4, 0);
    } else if (ty == 0) {
        double d = std::strtod(text.c_str(), nullptr);
        // The bit pattern is stored low half first: 1.0 is 0x3FF0000000000000, written as 0 and
        // then 0x3FF00000.
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        BytecodeWords_Put32(operand, uint32_t(bits));
        BytecodeWords_Put32(operand, uint32_t(bits >> 32));
    } else if (ty == 1) {
        float f = std::strtof(text.c_str(), nullptr);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        BytecodeWords_Put32(operand, bits);
    } else if (ty == 3) {
        if (!Asm_Int(text, n)) return Asm_Fail(s, "push.l needs an integer");
        BytecodeWords_Put32(operand, uint32_t(n));
        BytecodeWords_Put32(operand, uint32_t(uint64_t(n) >> 32));
    } else if (ty == 15) {
        if (!Asm_Int(text, n)) return Asm_Fail(s, "push.e needs an integer");
        // This type has no operand bytes; the low 16 bits of the value are the word's immediate.
        word |= uint32_t(n) & 0xFFFF;
    } else if (ty < 8) {
        if (!Asm_Int(text, n)) return Asm_Fail(s, "push needs an integer: " + text);
        BytecodeWords_Put32(operand, uint32_t(n));
    }
    return true;
}

// Builds the word in its version 15 form, lets the opcode decide how the arguments are read,
// converts the opcode for older versions and appends word and operand last. References and fixups
// are recorded with the offset taken before that, so nothing may be added to the code earlier.
bool Asm_Instruction(TAsm_State& s, TBytecodeEntry& e, const std::vector<std::string>& t)
{
    std::vector<std::string> parts;
    std::stringstream in(t[0]);
    for (std::string p; std::getline(in, p, '.');) parts.push_back(p);
    uint8_t op = 0;
    bool found = false;
    size_t typeStart = 1;
    // With three parts the middle letter chooses the kind of push and the type comes after it, as
    // in push.i.v. With two parts, as in push.i or push.l, the letter is the type itself.
    if (parts[0] == "push" && parts.size() == 3 &&
        (parts[1] == "l" || parts[1] == "g" || parts[1] == "b" || parts[1] == "i")) {
        op = parts[1] == "l" ? 0xC1 : parts[1] == "g" ? 0xC2 : parts[1] == "b" ? 0xC3 : 0x84;
        found = true;
        typeStart = 2;
    }
    for (const auto& o : kBytecodeWords_Ops)
        if (!found && parts[0] == o.name) op = o.op, found = true;
    if (!found) return Asm_Fail(s, "unknown instruction " + t[0]);
    int types[2] = {0, 0};
    for (size_t i = typeStart; i < parts.size() && i - typeStart < 2; ++i) {
        types[i - typeStart] = Asm_Type(parts[i]);
        if (types[i - typeStart] < 0) return Asm_Fail(s, "unknown type ." + parts[i]);
    }
    if (parts.size() - typeStart > 2) return Asm_Fail(s, "too many types in " + t[0]);
    // Only call.i takes a function name and an argument count. Other types switch to 0x99, which
    // has the same low five bits (25) but reads a plain immediate at the end of this method.
    if (op == 0xD9 && types[0] != 2) op = 0x99;
    // The opcode fills the top byte, the first type bits 16 to 19 and the second bits 20 to 23.
    // Opcode 0x45 with types 5 and 2 gives 0x45250000. A type left out counts as 0.
    uint32_t word = (uint32_t(op) << 24) | (uint32_t(types[0]) << 16) | (uint32_t(types[1]) << 20);
    const int handler = op & 31;
    const size_t at = e.code.size();
    std::vector<uint8_t> operand;
    // A missing argument reads as an empty text, so the branches below need no length checks. The
    // static string gives the returned reference something that outlives the call.
    auto arg = [&](size_t i) -> const std::string& {
        static const std::string none;
        return i < t.size() ? t[i] : none;
    };
    int64_t n = 0;
    if (handler == 22 || handler == 23 || handler == 24 || handler == 26 || handler == 27) {
        if (handler == 27 && arg(1) == "exit") {
            // This form has a fixed bit pattern instead of a distance, so no fixup is recorded for
            // it.
            word |= 0x00F00000u;
        } else {
            if (arg(1).empty()) return Asm_Fail(s, t[0] + " needs a label");
            s.fixups.emplace_back(at, arg(1));
            // The mark sits in bit 23, just above the 23 bits of the branch distance, so filling
            // in the distance keeps it.
            if (handler == 26 && arg(2) == "struct") word |= 0x00800000u;
        }
        // Clears the bits the distance will use, type bits included. Handler 27 also keeps bits 20
        // to 22, or the exit pattern would be lost.
        word &= 0xFF800000u | (handler == 27 ? 0x00F00000u : 0u);
    } else if (op == 0xC0) {
        if (!Asm_PushOperand(s, e, types[0], arg(1), at, word, operand)) return false;
    } else if (op == 0xC1 || op == 0xC2 || op == 0xC3) {
        const std::string& name = arg(1);
        if (name.empty()) return Asm_Fail(s, t[0] + " needs a variable name");
        int64_t raw = 0;
        if (name[0] == '#' && Asm_Int(name.substr(1), raw)) {
            BytecodeWords_Put32(operand, 0xA0000000u | (uint32_t(raw) & 0x0FFFFFFFu));
        } else {
            // These opcodes carry the scope themselves, so the table follows from the opcode and
            // the text is a bare name. The flags 0xA0000000 are the ones Asm_VarRef gives a scoped
            // variable without an index.
            const int32_t table = op == 0xC1 ? -7 : op == 0xC2 ? -5 : -6;
            if (table == -7) Asm_Local(e, name);
            e.variables.push_back({uint32_t(at), name, table});
            BytecodeWords_Put32(operand, 0xA0000000u);
        }
    } else if (op == 0x45 && types[0] != 15) {
        uint32_t ref = 0;
        if (!Asm_VarRef(s, e, arg(1), word, ref)) return false;
        BytecodeWords_Put32(operand, ref);
    } else if (op == 0x45) {
        // The two counts take a byte each of the immediate: 1 and 2 give 0x0201. The second may be
        // left out and is then 0.
        int64_t low = 0, high = 0;
        if (!Asm_Int(arg(1), low) || (!arg(2).empty() && !Asm_Int(arg(2), high)))
            return Asm_Fail(s, "a rotation needs two counts");
        word |= (uint32_t(low) & 0xFF) | ((uint32_t(high) & 0xFF) << 8);
    } else if (op == 0xD9) {
        if (arg(1).empty() || !Asm_Int(arg(2), n)) return Asm_Fail(s, "call.i needs NAME ARGC");
        int64_t raw = 0;
        if (arg(1)[0] == '#' && Asm_Int(arg(1).substr(1), raw)) {
            BytecodeWords_Put32(operand, uint32_t(raw));
        } else {
            // The zero operand is filled by the CODE writer with the distance to the next call of
            // the same function. A raw #N id is written as it is and joins no chain.
            e.functions.push_back({uint32_t(at), arg(1)});
            BytecodeWords_Put32(operand, 0);
        }
        word |= uint32_t(n) & 0xFFFF;
    } else {
        // The immediate (or the operator mode of an operator instruction) when one is given.
        if (!arg(1).empty()) {
            if (!Asm_Int(arg(1), n)) return Asm_Fail(s, "cannot read " + arg(1));
            // Handlers 7 to 21 keep their value in the second byte, the others in the low 16 bits:
            // 3 becomes 0x0300 or 0x0003.
            if (handler >= 7 && handler <= 21)
                word |= (uint32_t(n) & 0xFF) << 8;
            else
                word |= uint32_t(n) & 0xFFFF;
        }
    }
    // The word alone tells how many operand bytes follow it, so the two must agree. This is
    // checked before the opcode is changed below, while the word still has its version 15 form.
    if (uint32_t(BytecodeWords_OperandBytes(word)) != operand.size()) {
        // Forms whose operand the text does not give are written as zeros.
        operand.resize(size_t(BytecodeWords_OperandBytes(word)), 0);
    }
    // The top three opcode bits stay and the low five are replaced through the table: 0x45 has
    // handler 5, old number 1, and becomes 0x41. Handlers marked -1, such as those of push.l.v and
    // push.i.v, are refused.
    if (s.bv < 15) {
        const int old = kAsm_OldOp[handler];
        if (old < 0) return Asm_Fail(s, t[0] + " has no form below bytecode version 15");
        uint32_t top = (word >> 24) & 0xE0u;
        uint32_t low5 = uint32_t(old);
        // One comparison handler stands for several old opcodes, and the mode in the second byte
        // selects among them: mode 1 gives 17 and mode 3 gives 19. The table's jump from 17 to 23
        // leaves room for them.
        if (handler == 21) low5 = 16 + ((word >> 8) & 0xFF);
        word = (word & 0x00FFFFFFu) | ((top | (low5 & 31)) << 24);
    }
    BytecodeWords_Put32(e.code, word);
    e.code.insert(e.code.end(), operand.begin(), operand.end());
    return true;
}

// Runs when the next .code begins and again at the end of the text, once the entry's labels are
// all known. Clearing the labels lets another entry use the same names.
bool Asm_FinishEntry(TAsm_State& s, TBytecodeEntry& e)
{
    for (const auto& [at, label] : s.fixups) {
        auto it = s.labels.find(label);
        if (it == s.labels.end()) return Asm_Fail(s, "unknown label " + label);
        // Distances are counted in 4-byte words from the branch itself. A branch at 20 to a label
        // at 8 gives -3, stored in 23 bits as 0x7FFFFD.
        const int32_t offset = (int32_t(it->second) - int32_t(at)) / 4;
        uint32_t word = BytecodeWords_Get32(&e.code[at]);
        word = (word & 0xFF800000u) | (uint32_t(offset) & 0x007FFFFFu);
        BytecodeWords_Patch32(e.code, at, word);
    }
    // Label constants, integers in the first pass and doubles in the second, hold the byte offset
    // within the entry, not a distance in words.
    for (int kind = 0; kind < 2; ++kind) {
        for (const auto& [at, label] : kind ? s.doubleFixups : s.intFixups) {
            auto it = s.labels.find(label);
            if (it == s.labels.end()) return Asm_Fail(s, "unknown label " + label);
            if (kind) {
                const double d = double(it->second);
                uint64_t bits;
                std::memcpy(&bits, &d, 8);
                BytecodeWords_Patch32(e.code, at, uint32_t(bits));
                BytecodeWords_Patch32(e.code, at + 4, uint32_t(bits >> 32));
            } else {
                BytecodeWords_Patch32(e.code, at, it->second);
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

// ".line N TEXT": the next instruction begins source line N; TEXT is the rest of the raw line.
bool Asm_Line(TAsm_State& s, TBytecodeEntry& e, const std::vector<std::string>& t, const std::string& raw)
{
    int64_t n = 0;
    if (t.size() < 2 || !Asm_Int(t[1], n) || n < 1 || n > 1000000)
        return Asm_Fail(s, ".line needs a line number from 1");
    // The text is cut from the raw line because the tokens have lost its spacing, quotes and
    // comments. The search steps over the directive, the blanks and the number as it was typed.
    size_t at = raw.find(".line") + 5;
    while (at < raw.size() && (raw[at] == ' ' || raw[at] == '\t')) ++at;
    at += t[1].size();
    while (at < raw.size() && (raw[at] == ' ' || raw[at] == '\t')) ++at;
    std::string text = at < raw.size() ? raw.substr(at) : std::string();
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.pop_back();
    const uint32_t here = uint32_t(e.code.size());
    // One offset keeps one source line, so of two .line directives with no code between them the
    // later wins. The earlier line's text stays in lineTexts.
    if (!e.lines.empty() && e.lines.back().at == here) e.lines.pop_back();
    e.lines.push_back({here, int32_t(n)});
    e.lineTexts[int32_t(n)] = text;
    return true;
}

// Makes the entry just begun (the last one) a nested entry of parent, which must be the last
// top-level entry: its code goes into the parent's buffer after what precedes it there.
bool Asm_Nest(TAsm_State& s, TBytecodeProgram& p, const std::string& parent)
{
    // The CODE form below 15 has no field for where an entry starts within a shared buffer.
    if (s.bv < 15) return Asm_Fail(s, "nested entries need bytecode version 15 or later");
    // Starts at the entry before the new one, whose own parent is still -1 and would otherwise
    // match itself. Demanding the last top-level entry keeps a parent and its nested entries next
    // to each other, which Bytecode_BufferOf relies on.
    int top = -1;
    for (int i = int(p.entries.size()) - 2; i >= 0 && top < 0; --i)
        if (p.entries[size_t(i)].parent < 0) top = i;
    if (top < 0 || p.entries[size_t(top)].name != parent)
        return Asm_Fail(s, "in=" + parent + ": the parent must be the last top-level entry");
    p.entries.back().parent = top;
    return true;
}

// The entries that share an entry's buffer: its top-level entry and the nested ones after it.
struct TBytecode_Buffer
{
    size_t first;  // the top-level entry
    size_t end;    // past the last nested entry
};
// Gives the same range from whichever member i is: with parent 2 and nested entries 3 and 4, each
// of the three yields 2 to 5.
TBytecode_Buffer Bytecode_BufferOf(const TBytecodeProgram& p, size_t i)
{
    TBytecode_Buffer b{i, i + 1};
    if (p.entries[i].parent >= 0) b.first = size_t(p.entries[i].parent);
    b.end = b.first + 1;
    while (b.end < p.entries.size() && p.entries[b.end].parent == int(b.first)) ++b.end;
    return b;
}

// Entry layout inside CODE: where each entry's bytecode lands in the payload (a nested entry's
// code follows its parent's, so that the buffer is one run of words).
std::vector<uint32_t> Bytecode_Layout(const TBytecodeProgram& p, uint8_t bv)
{
    // Must mirror what DataFile_WriteBytecodeCODE writes: a count, one offset per entry, then from
    // version 15 all the 20-byte headers before the code, and below 15 an 8-byte header before
    // each entry's code. Two entries of 12 and 8 bytes land at 52 and 64 from version 15, and at
    // 20 and 40 below it.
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
    // A global score gives "-5:score", while a local i of entry main gives "-7:main:i", so equal
    // local names in two entries stay separate.
    return std::to_string(v.table) + ":" + (v.table == -7 ? e.name + ":" : std::string()) + v.name;
}
}  // namespace

// Adds up the code sizes from the buffer's first entry up to i. A parent of 40 bytes with nested
// entries of 16 and 8 gives 0, 40 and 56.
std::vector<uint32_t> DataFile_BytecodeBufferOffsets(const TBytecodeProgram& p)
{
    std::vector<uint32_t> at(p.entries.size(), 0);
    for (size_t i = 0; i < p.entries.size(); ++i) {
        const TBytecode_Buffer b = Bytecode_BufferOf(p, i);
        for (size_t k = b.first; k < i; ++k) at[i] += uint32_t(p.entries[k].code.size());
    }
    return at;
}

// DataFile_Assemble refuses a name it already finds here, so in an assembled program there is one
// match at most.
int TBytecodeProgram::IndexOf(const std::string& name) const
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name == name) return int(i);
    return -1;
}

// Reads line by line and stops at the first error, leaving in out what was assembled so far.
// Labels are resolved only when an entry ends, so an unknown one is reported at the line of the
// next .code, or without a line number for the last entry.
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
        // Several labels may share a line with an instruction. Each gets the current code size,
        // the offset of whatever is assembled next, and is then removed so that the rest reads as
        // usual.
        while (ok && !t.empty() && t[0].size() > 1 && t[0].back() == ':') {
            if (!e)
                ok = Asm_Fail(s, "a label outside an entry");
            else
                s.labels[t[0].substr(0, t[0].size() - 1)] = uint32_t(e->code.size());
            t.erase(t.begin());
        }
        if (ok && !t.empty()) {
            if (t[0] == ".code") {
                if (e && !Asm_FinishEntry(s, *e)) ok = false;
                if (ok && (t.size() < 2 || out.IndexOf(t[1]) >= 0))
                    ok = Asm_Fail(s, ".code needs a new name");
                if (ok) {
                    out.entries.emplace_back();
                    // Adding an entry can move the others in memory, so the pointer is taken anew;
                    // the previous entry was finished through the old one just before.
                    e = &out.entries.back();
                    e->name = t[1];
                    int64_t args = 0, flags = 0;
                    for (size_t i = 2; ok && i < t.size(); ++i) {
                        const size_t eq = t[i].find('=');
                        int64_t v = 0;
                        // Tested ahead of the number check because the value is an entry name.
                        // Asm_Nest needs the new entry to be in the list already.
                        if (eq != std::string::npos && t[i].substr(0, eq) == "in") {
                            ok = Asm_Nest(s, out, t[i].substr(eq + 1));
                            continue;
                        }
                        if (eq == std::string::npos || !Asm_Int(t[i].substr(eq + 1), v)) {
                            ok = Asm_Fail(s, "cannot read " + t[i]);
                            break;
                        }
                        const std::string k = t[i].substr(0, eq);
                        if (k == "locals")
                            e->locals = uint16_t(v), e->localsGiven = true;
                        else if (k == "args")
                            args = v;
                        else if (k == "flags")
                            flags = v;
                        else
                            ok = Asm_Fail(s, "unknown key " + k);
                    }
                    // The count keeps 13 bits and the flags the top three: args=2 flags=1 gives
                    // 0x2002.
                    e->argumentWord = uint16_t((args & 0x1FFF) | ((flags & 7) << 13));
                }
            } else if (t[0] == ".builtin") {
                for (size_t i = 1; i < t.size(); ++i) {
                    // Repeated names are listed once, in the order given. Variables are looked up
                    // as they are read, so a name counts as built-in only for the lines after its
                    // directive.
                    if (s.builtins.insert(t[i]).second) out.builtins.push_back(t[i]);
                }
            } else if (!e) {
                ok = Asm_Fail(s, "an instruction outside an entry");
            } else if (t[0] == ".line") {
                ok = Asm_Line(s, *e, t, line);
            } else if (t[0] == ".word") {
                // Raw words are appended as given, without the opcode change for versions below
                // 15.
                for (size_t i = 1; ok && i < t.size(); ++i) {
                    int64_t v = 0;
                    if (!Asm_Int(t[i], v))
                        ok = Asm_Fail(s, "cannot read " + t[i]);
                    else
                        BytecodeWords_Put32(e->code, uint32_t(v));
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
    // The last entry has no following .code to finish it.
    if (e && !Asm_FinishEntry(s, *e)) {
        why = s.error;
        return false;
    }
    return true;
}

bool DataFile_AssembleFile(const std::string& path, uint8_t bv, TBytecodeProgram& out, std::string& why)
{
    std::string text;
    if (!DataFile_ReadInput(path, text)) {
        why = "cannot read " + path;
        return false;
    }
    if (DataFile_Assemble(text, bv, out, why)) return true;
    why = path + ": " + why;
    return false;
}

void DataFile_WriteBytecodeCODE(CDataFileWriter& file, const TBytecodeProgram& p, uint8_t bv)
{
    // The chains' distances go into the code words first.
    TBytecodeProgram chained = p;
    // Chaining changes operand values but not sizes, so the layout of p also fits the chained
    // copy.
    const std::vector<uint32_t> layout = Bytecode_Layout(p, bv);
    // Lists the uses of each name as entry index and offset, in entry order and then code order.
    // VARI and FUNC walk the entries the same way, so the first use they record is the head of
    // this chain.
    std::map<std::string, std::vector<std::pair<size_t, size_t>>> functions, variables;
    for (size_t i = 0; i < p.entries.size(); ++i) {
        for (const auto& f : p.entries[i].functions) functions[f.name].emplace_back(i, f.at);
        for (const auto& v : p.entries[i].variables)
            variables[Bytecode_VarKey(p.entries[i], v)].emplace_back(i, v.at);
    }
    for (auto* group : {&functions, &variables}) {
        for (auto& [key, list] : *group) {
            // Each use gets the distance in bytes to the next, also across entries: uses at 52, 80
            // and 120 store 28 and 40. The last use has no next and keeps its operand as
            // assembled.
            for (size_t k = 0; k + 1 < list.size(); ++k) {
                const uint32_t here = layout[list[k].first] + uint32_t(list[k].second);
                const uint32_t next = layout[list[k + 1].first] + uint32_t(list[k + 1].second);
                std::vector<uint8_t>& code = chained.entries[list[k].first].code;
                const size_t op = list[k].second + 4;
                const uint32_t old = BytecodeWords_Get32(&code[op]);
                const uint32_t distance = next - here;
                // A function operand is all distance, but a variable's top four bits are its flags
                // and must survive: 0xA0000000 with distance 28 becomes 0xA000001C.
                BytecodeWords_Patch32(
                    code, op,
                    group == &functions ? distance : (old & 0xF0000000u) | (distance & 0x0FFFFFFFu));
            }
        }
    }
    CChunkWriter& c = file.Chunk(DataFile_Tag("CODE"));
    const uint32_t n = uint32_t(p.entries.size());
    c.U32(n);
    // The table points at the entry headers, not the code. Below version 15 the header is the 8
    // bytes right before the code.
    for (uint32_t i = 0; i < n; ++i) c.LocalOffset(bv >= 15 ? 4 + 4 * n + 20 * i : layout[i] - 8);
    if (bv >= 15) {
        for (uint32_t i = 0; i < n; ++i) {
            const auto& e = chained.entries[i];
            // Every entry of a buffer names the whole buffer; a nested one also where it starts.
            const TBytecode_Buffer b = Bytecode_BufferOf(p, i);
            uint32_t size = 0;
            for (size_t k = b.first; k < b.end; ++k) size += uint32_t(p.entries[k].code.size());
            c.String(e.name);
            c.U32(size);
            c.U16(e.locals);
            c.U16(e.argumentWord);
            // The offset is relative to this field's own position, so it must be worked out before
            // the field is written. A single entry has the field at 20 and its code at 28, giving
            // 8.
            c.I32(int32_t(layout[b.first]) - int32_t(c.Pos()));
            c.U32(layout[i] - layout[b.first]);
        }
        for (const auto& e : chained.entries) c.Raw(e.code.data(), e.code.size());
    } else {
        for (const auto& e : chained.entries) {
            c.String(e.name);
            c.U32(uint32_t(e.code.size()));
            c.Raw(e.code.data(), e.code.size());
        }
    }
    // Hands the pushed texts to the file so that DataFile_PatchBytecodeStrings can find their
    // indices after the build.
    for (const auto& e : p.entries)
        for (const auto& str : e.strings) file.KeepText(str.name);
}

// Collects one record per variable key in order of first use, with the number of uses and the
// place of the first, then writes them out.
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
                // Globals and instance variables are numbered separately by first use, and a local
                // takes its slot in its entry. Built-in variables keep id 0.
                if (v.table == -5)
                    id = globals++;
                else if (v.table == -1)
                    id = instances++;
                else if (v.table == -7)
                    for (size_t l = 0; l < e.localNames.size(); ++l)
                        if (e.localNames[l] == v.name) id = int32_t(l);
                // The count starts at 0 because the line after this block adds each use, the first
                // included.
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

// Functions are listed in order of first use, followed by the extra names. The separate order list
// is needed because the map sorts by name.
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
    // An extra name that the code already calls, or that is given twice, is not listed again.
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
        // Without a use there is no code position to point at, so zero is written.
        if (refs[name].count)
            c.ChunkOffset(DataFile_Tag("CODE"), refs[name].first);
        else
            c.U32(0);
    }
    if (bv < 15) return;
    // Locals are listed by entry in slot order, so a name's place here equals the id that VARI
    // gives it.
    c.U32(uint32_t(p.entries.size()));
    for (const auto& e : p.entries) {
        c.String(e.name);
        c.U32(uint32_t(e.localNames.size()));
        for (const auto& l : e.localNames) c.String(l);
    }
}

// Needs the finished file, since both string indices and the place of CODE are looked up in it. A
// failure leaves the operands before it already patched.
bool DataFile_PatchBytecodeStrings(const CDataFileWriter& file, const TBytecodeProgram& p, uint8_t bv,
                                   std::vector<uint8_t>& bytes, std::string& why)
{
    const std::vector<uint32_t> layout = Bytecode_Layout(p, bv);
    const uint32_t code = file.PayloadOffset(DataFile_Tag("CODE"));
    for (size_t i = 0; i < p.entries.size(); ++i)
        for (const auto& s : p.entries[i].strings) {
            const int32_t index = file.StringIndex(s.name);
            // Adds the chunk's place in the file, the entry's place in the chunk, the
            // instruction's offset and 4 for its word: 1000, 52 and 8 give 1064.
            const size_t at = size_t(code) + layout[i] + s.at + 4;
            if (index < 0 || at + 4 > bytes.size()) {
                why = "the string \"" + s.name + "\" is not in the string chunk";
                return false;
            }
            BytecodeWords_Patch32(bytes, at, uint32_t(index));
        }
    return true;
}
