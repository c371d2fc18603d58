/*
 * Turns the CODE chunk of a data file back into assembler text. It first finds the chunks, then
 * follows the occurrence chains of FUNC and VARI to learn which name each instruction refers to,
 * keyed by the instruction's offset in the file. Then it reads the entry records, and prints each
 * buffer with labels at its branch targets, split among the entries that share it. Chunks must be
 * scanned before references, because the chains are bounded by the CODE range and read according
 * to bv. An instruction that cannot be put into a mnemonic is printed as raw words.
 */
#include "datafile/DataFile_Bytecode.h"

#include "datafile/DataFile_BytecodeWords.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {
// The parts of a data file the disassembler reads.
struct TDis_File
{
    // Borrowed from the caller, whose vector has to outlive this object.
    const std::vector<uint8_t>* bytes;
    uint8_t bv = 15;
    // Payload offsets and lengths; an offset of 0 means the chunk was not found, as a payload
    // starts at 16 at the earliest.
    uint32_t code = 0, codeLength = 0, func = 0, funcLength = 0, vari = 0, variLength = 0;
    std::vector<std::string> strings;
    std::map<uint32_t, std::string> functionAt;                 // instruction file offset -> name
    std::map<uint32_t, std::pair<std::string, int32_t>> varAt;  // -> name, table
    std::map<std::string, std::vector<std::string>> locals;     // entry -> local names
    std::vector<std::string> builtins;

    // Leaves out untouched on failure, so callers that ignore the result set their variable to 0
    // first. The 64-bit offset keeps at + 4 from wrapping for 32-bit file offsets.
    bool U32(uint64_t at, uint32_t& out) const
    {
        if (at + 4 > bytes->size()) return false;
        out = BytecodeWords_Get32(bytes->data() + at);
        return true;
    }
    // The offset points at the first character, not at a length. Offset 0 or one past the data
    // gives an empty string, and a text without a NUL ends with the file.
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
    // The first chunk follows FORM and its length; that length is not consulted, the size of the
    // vector is the limit.
    uint64_t pos = 8;
    while (pos + 8 <= b.size()) {
        uint32_t length = 0;
        f.U32(pos + 4, length);
        const std::string tag(reinterpret_cast<const char*>(&b[pos]), 4);
        const uint32_t payload = uint32_t(pos + 8);
        // Added in 64 bits, so a length near 0xFFFFFFFF is refused instead of wrapping to a small
        // end.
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
            // The second bound limits a count larger than the chunk could hold. A bad offset ends
            // the list, keeping the strings read so far.
            for (uint32_t i = 0; i < n && i < length / 4; ++i) {
                if (!f.U32(payload + 4 + 4 * uint64_t(i), at) || !f.U32(at, len) ||
                    at + 4ull + len > b.size())
                    break;
                // Table offsets point at the length word, so the characters begin four bytes on.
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
    // Signed and 64 bits wide, so a step backwards past the start of CODE is seen as out of range.
    // The + 8 in the test asks for room for the instruction word and its operand.
    int64_t at = first;
    for (uint32_t i = 0; i < count && at >= f.code && at + 8 <= int64_t(f.code) + f.codeLength; ++i) {
        record(uint32_t(at));
        uint32_t word = 0;
        f.U32(uint64_t(at) + 4, word);
        // A variable operand keeps flags in its top bits, which the shift pair removes while
        // extending the sign. With mask 0x0FFFFFFF, 0xA0000010 gives 16 and 0xAFFFFFF8 gives -8.
        // With the full mask the word is taken as it stands.
        const int shift = mask == 0xFFFFFFFFu ? 0 : (mask == 0x0FFFFFFFu ? 4 : 3);
        const int64_t distance = shift ? int64_t(int32_t(word << shift) >> shift) : int64_t(word);
        // A zero step would record the same instruction again until the count ran out.
        if (distance == 0) break;
        at += distance;
    }
}

void Dis_References(TDis_File& f)
{
    const bool modern = f.bv >= 15;
    if (f.func) {
        uint32_t n = 0, at = f.func;
        if (modern)
            f.U32(at, n), at += 4;
        else
            n = f.funcLength / 12;
        for (uint32_t i = 0; i < n; ++i, at += 12) {
            uint32_t name = 0, count = 0, first = 0;
            if (!f.U32(at, name) || !f.U32(at + 4, count) || !f.U32(at + 8, first)) break;
            const std::string text = f.Text(name);
            Dis_Chain(f, first, count, 0xFFFFFFFFu, [&](uint32_t o) { f.functionAt[o] = text; });
        }
        uint32_t entries = 0;
        // at now stands behind the last function record, where the newer layout goes on with the
        // local names of each code entry.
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
        // The newer layout has three header words before its records.
        uint32_t at = f.vari + (modern ? 12 : 0);
        const uint32_t end = f.vari + f.variLength;
        const uint32_t size = modern ? 20 : 12;
        while (at + size <= end) {
            uint32_t name = 0, count = 0, first = 0, scope = 0;
            f.U32(at, name);
            if (name == 0) break;
            if (modern) f.U32(at + 4, scope);
            // Count and first offset are the last two words of either record form: bytes 12 and 16
            // of a 20-byte record, 4 and 8 of a 12-byte one.
            f.U32(at + size - 8, count);
            f.U32(at + size - 4, first);
            const std::string text = f.Text(name);
            const int32_t table = modern ? int32_t(scope) : -1;
            // Names of this table are gathered for the .builtin line at the top of the text.
            if (table == -6) f.builtins.push_back(text);
            Dis_Chain(f, first, count, modern ? 0x0FFFFFFFu : 0x1FFFFFFFu, [&](uint32_t o) {
                f.varAt[o] = {text, table};
            });
            at += size;
        }
    }
}

std::string Dis_Quote(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        // Quotes and backslashes get a backslash and a newline becomes \n, so a string stays on
        // one output line.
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
    // Without bit 29 in the reference the scope comes from the stack. Otherwise it is the signed
    // low half of the word, so 0xFFFF is -1 and prints as "self"; with bit 30 a low half of 5
    // prints as 100005.
    if (!(ref & 0x20000000u)) return "stack";
    int32_t scope = int16_t(word & 0xFFFF);
    if (ref & 0x40000000u) scope += 100000;
    for (const auto& s : kBytecodeWords_Scopes)
        if (s.scope == scope) return s.name;
    return std::to_string(scope);
}

std::string Dis_Var(const TDis_File& f, uint32_t fileAt, uint32_t word, uint32_t ref)
{
    auto it = f.varAt.find(fileAt);
    // An instruction that no chain reached is shown by the low 28 bits of its reference, as "#"
    // and a number.
    const std::string name = it != f.varAt.end() ? it->second.first : "#" + std::to_string(ref & 0x0FFFFFFFu);
    return Dis_Scope(word, ref) + "." + name + ((ref & 0x80000000u) ? "" : "[]");
}

std::string Dis_Types(uint32_t word)
{
    std::string s = std::string(".") + kBytecodeWords_Types[(word >> 16) & 15];
    // The second type is printed only when bits 31 and 29 are both clear: 0x0C520000 gives ".i.v",
    // while a push shows one type.
    if (!(word & 0xA0000000u)) s += std::string(".") + kBytecodeWords_Types[(word >> 20) & 15];
    return s;
}

// One instruction as text; empty when the assembler would not give back the same word.
std::string Dis_Instruction(const TDis_File& f, const uint8_t* code, uint32_t pc, uint32_t fileAt,
                            const std::map<uint32_t, std::string>& labels)
{
    const uint32_t word = BytecodeWords_Get32(code + pc);
    const uint8_t op = uint8_t(word >> 24);
    // The low five bits select the operation; the top three distinguish forms of it, so 0xB6 has
    // handler 22.
    const int handler = op & 31;
    const char* base = nullptr;
    for (const auto& o : kBytecodeWords_Ops)
        if (o.op == op) base = o.name;
    // The table lists "call" only under 0xD9, so the form that takes a value is named here.
    if (op == 0x99) base = "call";
    if (op == 0xC1 || op == 0xC2 || op == 0xC3 || op == 0x84) {
        const char* sub = op == 0xC1 ? "push.l" : op == 0xC2 ? "push.g" : op == 0xC3 ? "push.b" : "push.i";
        const std::string head = std::string(sub) + "." + kBytecodeWords_Types[(word >> 16) & 15];
        // This form has its number in the low half of the word and no operand to read.
        if (op == 0x84) return head + " " + std::to_string(int16_t(word & 0xFFFF));
        const uint32_t ref = BytecodeWords_Get32(code + pc + 4);
        auto it = f.varAt.find(fileAt);
        return head + " " +
               (it != f.varAt.end() ? it->second.first : "#" + std::to_string(ref & 0x0FFFFFFFu));
    }
    if (!base) return std::string();
    std::string text = base;
    const int32_t imm = int16_t(word & 0xFFFF);
    if (handler == 22 || handler == 23 || handler == 24 || handler == 26 || handler == 27) {
        // This popenv has no branch target, so it must be caught before the offset is decoded;
        // Dis_Labels passes over it too.
        if (handler == 27 && ((word >> 16) & 0xFF) == 0xF0) return text + " exit";
        // The low 23 bits are a signed count of words from this instruction. 0xB6000003 at byte 8
        // goes to 8 + 12 = 20, and 0xB67FFFFE goes back 8 bytes.
        const int32_t offset = int32_t(word << 9) >> 9;
        auto it = labels.find(uint32_t(int64_t(pc) + 4 * int64_t(offset)));
        // Dis_Labels gives no label to a target outside the buffer, so such a branch is printed
        // raw.
        if (it == labels.end()) return std::string();
        text += " " + it->second;
        // Bit 23 lies just above the offset and is not part of it.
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
                // 17 significant digits give back any finite double exactly; for a float, nine are
                // enough.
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
                return text + " " + Dis_Var(f, fileAt, word, BytecodeWords_Get32(o));
            case 6: {
                const uint32_t index = BytecodeWords_Get32(o);
                // An index beyond the string list has no text to show, so the word is left raw.
                return index < f.strings.size() ? text + " " + Dis_Quote(f.strings[index]) : std::string();
            }
            case 15:
                return text + " " + std::to_string(imm);
            default:
                // Types from 8 up, apart from 15 above, have no operand, so nothing may be read
                // for them.
                return t1 < 8 ? text + " " + std::to_string(int32_t(BytecodeWords_Get32(o))) : text;
        }
    }
    if (op == 0x45 && t1 != 15)
        return text + " " + Dis_Var(f, fileAt, word, BytecodeWords_Get32(code + pc + 4));
    // With type 15, pop has no variable operand; its two numbers are the signed low and second
    // bytes of the word.
    if (op == 0x45)
        return text + " " + std::to_string(int8_t(word & 0xFF)) + " " + std::to_string(int8_t(word >> 8));
    if (op == 0xD9) {
        auto it = f.functionAt.find(fileAt);
        const std::string name = it != f.functionAt.end()
                                     ? it->second
                                     : "#" + std::to_string(int32_t(BytecodeWords_Get32(code + pc + 4)));
        // The low half of the word is the argument count.
        return text + " " + name + " " + std::to_string(word & 0xFFFF);
    }
    // conv to set keep a small number in the second byte, printed when it is not zero: 0x15550300
    // becomes "set.v.v 3".
    if (handler >= 7 && handler <= 21) {
        const uint32_t mode = (word >> 8) & 0xFF;
        return mode ? text + " " + std::to_string(mode) : text;
    }
    return imm ? text + " " + std::to_string(imm) : text;
}

// Old code is read with today's opcode numbers, as the runner does.
void Dis_Remap(std::vector<uint8_t>& code)
{
    // Indexed by the low five bits of an old opcode byte. Six old numbers, 17 to 22, share the new
    // number 21.
    static const uint8_t kMap[32] = {0,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                     20, 21, 21, 21, 21, 21, 21, 22, 23, 24, 25, 26, 27, 28, 29, 31};
    // Steps over operands as well, so their bytes are never taken for opcodes and changed.
    for (size_t pc = 0; pc + 4 <= code.size();) {
        const uint32_t word = BytecodeWords_Get32(&code[pc]);
        const uint32_t top = word >> 24;
        const uint32_t op = kMap[top & 0x1F];
        uint32_t w = (word & 0x00FFFFFFu) | ((top & 0xE0u) << 24) | (op << 24);
        // What told the six merged opcodes apart moves into the second byte: 0x13 becomes opcode
        // 0x15 with 3 there.
        if (op == 21) w = (w & 0xFFFF00FFu) | (((top - 16) & 0xFFu) << 8);
        BytecodeWords_Patch32(code, pc, w);
        pc += 4 + size_t(BytecodeWords_OperandBytes(word));
    }
}

// One CODE entry as its record gives it: where its buffer lies in the file, and (a nested
// entry) where its own code starts in that buffer.
struct TDis_Entry
{
    std::string name;
    // A file offset, while parentOffset below counts from the start of the buffer.
    uint64_t start = 0;
    uint32_t length = 0;
    uint32_t locals = 0;
    uint32_t argumentWord = 0;
    uint32_t parentOffset = 0;
};

bool Dis_Entry(TDis_File& f, uint32_t i, TDis_Entry& e, std::string& why)
{
    uint32_t at = 0, name = 0;
    // The chunk begins with the entry count, then one file offset per record; a record opens with
    // the name offset and the length.
    if (!f.U32(f.code + 4 + 4 * uint64_t(i), at) || !f.U32(at, name) || !f.U32(at + 4, e.length)) {
        why = "CODE: entry " + std::to_string(i) + " lies outside the file";
        return false;
    }
    e.name = f.Text(name);
    // In older files the code directly follows these two words.
    e.start = at + 8;
    if (f.bv >= 15) {
        uint32_t word = 0, relative = 0;
        f.U32(at + 8, word);
        f.U32(at + 12, relative);
        f.U32(at + 16, e.parentOffset);
        e.locals = word & 0xFFFF;
        e.argumentWord = word >> 16;
        // The signed distance counts from its own field, 12 bytes into the record: a record at
        // 1000 with -212 has its code at 800.
        e.start = uint64_t(int64_t(at) + 12 + int32_t(relative));
    }
    // Code is made of whole words, and a nested entry has to start inside the buffer. The max lets
    // an entry of length 0 pass, but only with parentOffset 0.
    if (e.start + e.length > f.bytes->size() || e.length % 4 ||
        e.parentOffset >= std::max<uint32_t>(e.length, 1) || e.parentOffset % 4) {
        why = "CODE: entry " + std::to_string(i) + " has no whole code inside the file";
        return false;
    }
    return true;
}

// Labels at every branch target of a buffer.
std::map<uint32_t, std::string> Dis_Labels(const std::vector<uint8_t>& code)
{
    // Walks the buffer in the same steps as Dis_Range, operand sizes included, so labels and
    // printed instructions agree. A label is named after its byte offset, such as L20.
    std::map<uint32_t, std::string> labels;
    const uint32_t length = uint32_t(code.size());
    for (uint32_t pc = 0; pc + 4 <= length;
         pc += 4 + uint32_t(BytecodeWords_OperandBytes(BytecodeWords_Get32(&code[pc])))) {
        const uint32_t w = BytecodeWords_Get32(&code[pc]);
        const int h = int((w >> 24) & 31);
        if (h == 22 || h == 23 || h == 24 || h == 26 || (h == 27 && ((w >> 16) & 0xFF) != 0xF0)) {
            const int64_t target = int64_t(pc) + 4 * int64_t(int32_t(w << 9) >> 9);
            // A target equal to the length is kept, since a branch may go to the very end of the
            // code.
            if (target >= 0 && target <= length) labels[uint32_t(target)] = "L" + std::to_string(target);
        }
    }
    return labels;
}

// The instructions of the buffer from byte from up to to (the buffer lies at start in the file).
void Dis_Range(TDis_File& f, std::ostringstream& out, const std::vector<uint8_t>& code, uint32_t start,
               uint32_t from, uint32_t to, const std::map<uint32_t, std::string>& labels)
{
    const uint32_t length = uint32_t(code.size());
    uint32_t pc = from;
    while (pc + 4 <= to) {
        const uint32_t w = BytecodeWords_Get32(&code[pc]);
        const uint32_t len = 4 + uint32_t(BytecodeWords_OperandBytes(w));
        if (labels.count(pc)) out << labels.at(pc) << ":\n";
        // An instruction whose operand would run past the buffer is not decoded and goes out raw.
        std::string line =
            pc + len <= length ? Dis_Instruction(f, code.data(), pc, start + pc, labels) : std::string();
        if (line.empty()) {
            // Words the mnemonics cannot give back exactly stay raw.
            char raw[32];
            std::snprintf(raw, sizeof raw, "0x%08X", w);
            line = std::string(".word ") + raw;
            // Operand words go on the same .word line, as pc then moves past the whole
            // instruction.
            for (uint32_t k = 4; k < len && pc + k + 4 <= length; k += 4) {
                std::snprintf(raw, sizeof raw, " 0x%08X", BytecodeWords_Get32(&code[pc + k]));
                line += raw;
            }
        }
        out << "    " << line << "\n";
        pc += len;
    }
    // A target at the end of the part ends it (the next part repeats it: labels are per entry).
    if (labels.count(to)) out << labels.at(to) << ":\n";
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
    std::vector<TDis_Entry> entries;
    // The second bound stops a count larger than the chunk's words.
    for (uint32_t i = 0; i < n && i < f.codeLength / 4; ++i) {
        TDis_Entry e;
        if (!Dis_Entry(f, i, e, why)) return false;
        entries.push_back(e);
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        const TDis_Entry& top = entries[i];
        if (top.parentOffset != 0) {
            // Printed with the entry whose code holds it.
            if (i == 0 || entries[i - 1].start != top.start) {
                why = "CODE: entry " + std::to_string(i) + " lies in no preceding entry's code";
                return false;
            }
            continue;
        }
        // A copy, because Dis_Remap rewrites the words in place and the input must stay as it is.
        std::vector<uint8_t> code(bytes.begin() + long(top.start),
                                  bytes.begin() + long(top.start + top.length));
        if (f.bv < 15) Dis_Remap(code);
        // The nested entries that follow share this buffer; each prints its part of it.
        std::vector<size_t> parts = {i};
        for (size_t k = i + 1;
             k < entries.size() && entries[k].parentOffset != 0 && entries[k].start == top.start; ++k)
            parts.push_back(k);
        // Made from the whole buffer after remapping, since branches are recognised by the new
        // opcode numbers.
        const std::map<uint32_t, std::string> labels = Dis_Labels(code);
        for (size_t part = 0; part < parts.size(); ++part) {
            const TDis_Entry& e = entries[parts[part]];
            const uint32_t from = e.parentOffset;
            // A part ends where the next begins. A 40-byte buffer with nested entries at 16 and 28
            // is printed as 0 to 16, 16 to 28 and 28 to 40.
            const uint32_t to = part + 1 < parts.size() ? entries[parts[part + 1]].parentOffset : top.length;
            out << ".code " << e.name;
            if (part > 0) out << " in=" << top.name;
            const auto localNames = f.locals.count(e.name) ? f.locals[e.name] : std::vector<std::string>();
            if (f.bv >= 15) {
                // Written only when the record disagrees with the number of local names found in
                // FUNC.
                if (e.locals != localNames.size()) out << " locals=" << e.locals;
                // The low 13 bits are printed as args and the top three as flags: 0x2001 gives
                // args=1 flags=1.
                if (e.argumentWord & 0x1FFF) out << " args=" << (e.argumentWord & 0x1FFF);
                if (e.argumentWord >> 13) out << " flags=" << (e.argumentWord >> 13);
            }
            out << "\n";
            Dis_Range(f, out, code, uint32_t(top.start), from, to, labels);
        }
    }
    // Set only here, so a failed call leaves the caller's text as it was.
    text = out.str();
    return true;
}
