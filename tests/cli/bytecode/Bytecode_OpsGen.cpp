// Writes the assembly texts that run every operator instruction over the operand types of its
// tables: bytecode_opsgen DIR writes DIR/NAME.asm for each family below. Bytecode_Ops_test.cpp
// composes each into a game, runs it headless and compares what it prints with
// tests/golden/bytecode/NAME.txt.
//
// Each case pushes a sentinel int32, the operands, runs the instruction, pops the result by
// the slot the tables give it and prints "label: type text"; a slot of another size moves the
// sentinel, and the line "the stack moved" says so. The printing is inline (no script is
// called), since with the object runtime on every script's body runs once at start.
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {
// An operand: its declared type letter (d f i l b s v), what a typed instruction computes it
// as (d f i l b s; a value of another kind: a array, p pointer, u undefined, n null, o object,
// x unset), the lines that push it and its name in labels.
struct TOpsGen_Operand
{
    std::string type;
    char narrow;
    std::string push;
    std::string name;
};

TOpsGen_Operand OpsGen_Typed(const std::string& type, const std::string& text)
{
    const std::string push = type == "s" ? "push.s \"" + text + "\"" : "push." + type + " " + text;
    const std::string name = type == "s" ? "'" + text + "'" : text;
    return {type, type[0], push, name};
}

class COpsGen_File
{
public:
    // A value made once at the start, kept in a global: r real, i int32, l int64, b bool,
    // s string, e the empty string (not null), a array, p pointer, u undefined, n null,
    // o object (with x set), q an object that converts to no primitive, x unset (read fresh).
    TOpsGen_Operand Value(char kind, const std::string& text = "")
    {
        static const std::map<char, std::pair<char, std::string>> kinds = {
            {'r', {'d', "real"}},      {'i', {'i', "int32"}},  {'l', {'l', "int64"}},  {'b', {'d', "bool"}},
            {'s', {'s', "string"}},    {'e', {'s', "string"}}, {'a', {'a', "array"}},  {'p', {'p', "ptr"}},
            {'u', {'u', "undefined"}}, {'n', {'n', "null"}},   {'o', {'o', "object"}}, {'q', {'o', "object"}},
            {'x', {'x', "unset"}},
        };
        const auto& [narrow, kindName] = kinds.at(kind);
        const std::string name =
            kindName + (text.empty() ? "" : ":" + (kind == 's' ? "'" + text + "'" : text));
        if (kind == 'x') return {"v", narrow, "push.v self.zz_nosuch", name};
        const std::string key = std::string(1, kind) + text;
        auto it = m_values.find(key);
        if (it == m_values.end()) {
            const std::string global = "zz_v" + std::to_string(m_values.size());
            it = m_values.emplace(key, global).first;
            Make(kind, text, "global." + global);
        }
        return {"v", narrow, "push.v global." + it->second, name};
    }

    void Line(const std::string& s) { m_body += "    " + s + "\n"; }
    void Lines(const std::string& s)
    {
        size_t at = 0;
        while (at < s.size()) {
            const size_t end = s.find('\n', at);
            Line(s.substr(at, end == std::string::npos ? std::string::npos : end - at));
            if (end == std::string::npos) break;
            at = end + 1;
        }
    }

    // One case: the sentinel, the lines that leave the result, the pop of the result's slot,
    // and the line printed. A 4-byte bool is popped as an int32 so that its whole word shows.
    void Case(const std::string& label, const std::string& code, char slot)
    {
        Line("push.i 777");
        Lines(code);
        Line(std::string("pop.v.") + (slot == 'b' ? 'i' : slot) + " global.zz_res");
        Show(label, {"global.zz_res"});
    }
    // Prints "label: text..." of the globals (one: "label: type text"), then checks the
    // sentinel.
    void Show(const std::string& label, const std::vector<std::string>& globals)
    {
        const std::string ok = "OK" + std::to_string(m_labels++);
        Line("pop.v.i global.zz_sent");
        Line("push.s \"" + label + ":\"");
        Line("pop.v.s global.zz_line");
        Line("push.v global.zz_line");
        for (const std::string& g : globals) {
            Line("push.s \" \"");
            Line("add.s.v");
            if (globals.size() == 1) {
                Line("push.v " + g);
                Line("call.i typeof 1");
                Line("add.v.v");
                Line("push.s \" \"");
                Line("add.s.v");
            }
            Line("push.v " + g);
            Line("call.i string 1");
            Line("add.v.v");
        }
        Line("call.i show_debug_message 1");
        Line("popz.v");
        Line("push.v global.zz_sent");
        Line("push.d 777");
        Line("set.d.v 3");
        Line("bt " + ok);
        Line("push.s \"the stack moved\"");
        Line("pop.v.s global.zz_moved");
        Line("push.v global.zz_moved");
        Line("call.i show_debug_message 1");
        Line("popz.v");
        m_body += ok + ":\n";
    }
    // The code inside a try block: its result printed, or the exception it throws.
    void TryCase(const std::string& label, const std::string& code, char slot)
    {
        const std::string n = std::to_string(m_labels++);
        Line("push.d -1");
        Line("pop.i.d global.zz_fin");
        Line("push.d @CATCH" + n);
        Line("pop.i.d global.zz_cat");
        Line("push.v global.zz_fin");
        Line("push.v global.zz_cat");
        Line("call.i @@try_hook@@ 2");
        Line("popz.v");
        Case(label, code, slot);
        Line("call.i @@try_unhook@@ 0");
        Line("popz.v");
        Line("b DONE" + n);
        m_body += "CATCH" + n + ":\n";
        Line("pop.v.v global.zz_res");
        Line("push.i 777");
        Show(label + " throws", {"global.zz_res"});
        Line("call.i @@try_unhook@@ 0");
        Line("popz.v");
        Line("call.i @@finish_catch@@ 0");
        Line("popz.v");
        m_body += "DONE" + n + ":\n";
    }

    std::string Text() const { return ".code ctl_create\n" + m_prologue + m_body; }

private:
    void Pro(const std::string& s) { m_prologue += "    " + s + "\n"; }
    // A real as a value argument of a call.
    void ProArg(const std::string& x)
    {
        Pro("push.d " + x);
        Pro("pop.v.d global.zz_arg");
        Pro("push.v global.zz_arg");
    }
    void Make(char kind, const std::string& text, const std::string& global)
    {
        switch (kind) {
            case 'r':
            case 'l':
            case 'b':
                Pro(std::string("push.") + (kind == 'r' ? "d" : kind == 'l' ? "l" : "b") + " " + text);
                Pro(std::string("pop.v.") + (kind == 'r' ? "d" : kind == 'l' ? "l" : "b") + " " + global);
                return;
            case 's':
                Pro("push.s \"" + text + "\"");
                Pro("pop.v.s " + global);
                return;
            case 'i':
                // An int32 value: written into a buffer as a signed 32-bit number and read back.
                if (!m_buffer) {
                    ProArg("1");
                    ProArg("0");
                    ProArg("16");
                    Pro("call.i buffer_create 3");
                    Pro("pop.v.v global.zz_buffer");
                    m_buffer = true;
                }
                ProArg(text);
                ProArg("6");
                ProArg("0");
                Pro("push.v global.zz_buffer");
                Pro("call.i buffer_poke 4");
                Pro("popz.v");
                ProArg("6");
                ProArg("0");
                Pro("push.v global.zz_buffer");
                Pro("call.i buffer_peek 3");
                break;
            case 'e':
                ProArg("1");
                ProArg("1");
                Pro("push.s \"e\"");
                Pro("pop.v.s global.zz_arg");
                Pro("push.v global.zz_arg");
                Pro("call.i string_delete 3");
                break;
            case 'a':
                ProArg("2");
                Pro("call.i array_create 1");
                break;
            case 'p':
                ProArg(text);
                Pro("call.i ptr 1");
                break;
            case 'u':
                // A built-in that sets no result leaves it undefined.
                ProArg("0");
                Pro("call.i show_debug_overlay 1");
                break;
            case 'n':
                Pro("call.i @@Null@@ 0");
                break;
            default:  // o, q
                Pro("call.i @@NewObject@@ 0");
                Pro("pop.v.v " + global);
                for (const char* member : kind == 'o' ? std::vector<const char*>{"x"}
                                                      : std::vector<const char*>{"toString", "valueOf"}) {
                    Pro("push.v " + global);
                    Pro("push.d 1");
                    Pro(std::string("pop.i.d struct.") + member);
                }
                return;
        }
        Pro("pop.v.v " + global);
    }

    bool m_buffer = false;
    std::string m_prologue, m_body;
    std::map<std::string, std::string> m_values;
    int m_labels = 0;
};

bool OpsGen_IsNumber(char c)
{
    return c == 'd' || c == 'i' || c == 'l';
}

std::string OpsGen_Pair(const TOpsGen_Operand& l, const TOpsGen_Operand& r)
{
    return "(" + l.type + "," + r.type + ")";
}

// A two-operand instruction's case: L pushed first, the mnemonic's first type is R's.
void OpsGen_Binary(COpsGen_File& f, const std::string& op, const std::string& mode, const TOpsGen_Operand& l,
                   const TOpsGen_Operand& r, char slot, const std::string& note = "")
{
    const std::string label = op + " " + OpsGen_Pair(l, r) + (mode.empty() ? "" : " mode " + mode) + " " +
                              l.name + " " + r.name + (note.empty() ? "" : " " + note) + " [" + slot + "]";
    f.Case(
        label,
        l.push + "\n" + r.push + "\n" + op + "." + r.type + "." + l.type + (mode.empty() ? "" : " " + mode),
        slot);
}

// ---- arithmetic ----

// The result type of an arithmetic pair (d, i, l, s), 0 when the pair has no entry.
char OpsGen_ArithResult(const std::string& op, char l, char r)
{
    if (op != "mul" && op != "add") {
        if (l == 's') l = 'd';
        if (r == 's') r = 'd';
    }
    if (OpsGen_IsNumber(l) && OpsGen_IsNumber(r)) {
        if (op == "rem")
            return (r == 'l' || (l == 'l' && r == 'i')) ? 'l' : (l == 'i' && r == 'i') ? 'i' : 'd';
        return (l == 'd' || r == 'd') ? 'd' : (l == 'i' && r == 'i') ? 'i' : 'l';
    }
    if (r == 's' && op == "mul" && (l == 'd' || l == 'i')) return 's';
    if (r == 's' && op == "add" && (OpsGen_IsNumber(l) || l == 's')) return l == 'd' ? 'd' : l;
    return 0;
}

char OpsGen_Slot(const TOpsGen_Operand& l, const TOpsGen_Operand& r, char result)
{
    return l.type == "v" || r.type == "v" ? 'v' : result;
}

std::string OpsGen_Arith()
{
    COpsGen_File f;
    const std::vector<TOpsGen_Operand> left = {
        OpsGen_Typed("d", "7.5"), OpsGen_Typed("i", "7"), OpsGen_Typed("l", "7"),
        OpsGen_Typed("s", "7.5"), f.Value('r', "7.5"),    f.Value('i', "7"),
        f.Value('l', "7"),        f.Value('s', "7.5"),    f.Value('b', "1")};
    const std::vector<TOpsGen_Operand> right = {
        OpsGen_Typed("d", "2.5"), OpsGen_Typed("i", "2"), OpsGen_Typed("l", "2"),
        OpsGen_Typed("s", "2.5"), f.Value('r', "2.5"),    f.Value('i', "2"),
        f.Value('l', "2"),        f.Value('s', "2.5"),    f.Value('b', "1")};
    for (const char* op : {"mul", "div", "rem", "mod", "add", "sub"})
        for (const auto& l : left)
            for (const auto& r : right)
                if (const char result = OpsGen_ArithResult(op, l.narrow, r.narrow))
                    OpsGen_Binary(f, op, "", l, r, OpsGen_Slot(l, r, result));
    // The edge cases.
    auto T = OpsGen_Typed;
    OpsGen_Binary(f, "mul", "", T("i", "3"), T("s", "ab"), 's');
    OpsGen_Binary(f, "mul", "", T("i", "0"), T("s", "ab"), 's');
    OpsGen_Binary(f, "mul", "", T("i", "-2"), T("s", "ab"), 's');
    OpsGen_Binary(f, "mul", "", T("d", "2.9"), T("s", "ab"), 's');
    OpsGen_Binary(f, "mul", "", f.Value('i', "3"), T("i", "5"), 'v', "int32 value");
    OpsGen_Binary(f, "add", "", T("d", "1.5"), T("s", "2.7"), 'd');
    OpsGen_Binary(f, "add", "", T("i", "1"), T("s", "2.7"), 'i');
    OpsGen_Binary(f, "add", "", T("l", "4294967296"), T("s", "-1"), 'l');
    OpsGen_Binary(f, "sub", "", f.Value('s', "7"), f.Value('s', "2"), 'v');
    OpsGen_Binary(f, "rem", "", T("d", "7.9"), T("d", "2.2"), 'd');
    OpsGen_Binary(f, "rem", "", T("d", "-7.9"), T("d", "2.2"), 'd');
    OpsGen_Binary(f, "rem", "", T("l", "1099511627781"), T("i", "2"), 'l', "keeps 64 bits");
    OpsGen_Binary(f, "div", "", T("i", "7"), T("i", "2"), 'i');
    OpsGen_Binary(f, "div", "", T("i", "-7"), T("i", "2"), 'i');
    OpsGen_Binary(f, "div", "", T("d", "1"), T("d", "0"), 'd');
    OpsGen_Binary(f, "div", "", T("d", "-1"), T("d", "0"), 'd');
    OpsGen_Binary(f, "div", "", T("d", "0"), T("d", "0"), 'd');
    OpsGen_Binary(f, "mod", "", T("d", "7.5"), T("d", "-2"), 'd');
    OpsGen_Binary(f, "mod", "", T("d", "-7.5"), T("d", "2"), 'd');
    OpsGen_Binary(f, "mod", "", T("i", "-7"), T("i", "2"), 'i');
    OpsGen_Binary(f, "mod", "", T("d", "5"), T("d", "1e-10"), 'd', "smallest divisor");
    OpsGen_Binary(f, "add", "", T("d", "nan"), T("d", "1"), 'd');
    OpsGen_Binary(f, "add", "", T("d", "inf"), T("d", "-inf"), 'd');
    // The smallest integers by -1 wrap (and leave remainder 0) instead of trapping.
    for (const char* op : {"div", "rem", "mod", "mul"}) {
        OpsGen_Binary(f, op, "", T("i", "-2147483648"), T("i", "-1"), 'i');
        OpsGen_Binary(f, op, "", T("l", "-9223372036854775808"), T("l", "-1"), 'l');
    }
    OpsGen_Binary(f, "add", "", T("i", "2147483647"), T("i", "1"), 'i', "wraps");
    OpsGen_Binary(f, "mul", "", T("i", "65536"), T("i", "65536"), 'i', "wraps");
    OpsGen_Binary(f, "sub", "", T("l", "-9223372036854775808"), T("l", "1"), 'l', "wraps");
    OpsGen_Binary(f, "add", "", T("i", "-2147483648"), T("l", "-1"), 'l', "sign-extended");
    return f.Text();
}

// ---- bitwise ----

char OpsGen_BitwiseNarrow(char c)
{
    return c == 's' ? 'd' : c;
}

char OpsGen_BitwiseResult(const std::string& op, char l, char r)
{
    l = OpsGen_BitwiseNarrow(l);
    r = OpsGen_BitwiseNarrow(r);
    if (op == "shl" || op == "shr") {
        if (!OpsGen_IsNumber(l) || !OpsGen_IsNumber(r)) return 0;
        if (l == 'i' && r == 'i') return 'i';
        return (l == 'd' || r == 'd') ? 'd' : 'l';
    }
    if (OpsGen_IsNumber(l) && OpsGen_IsNumber(r))
        return (l == 'd' || r == 'd') ? 'd' : (l == 'i' && r == 'i') ? 'i' : 'l';
    if (l == 'b' && r == 'b') return 'b';
    if (op != "xor" && ((l == 'd' && r == 'b') || (l == 'b' && r == 'd'))) return 'd';
    return 0;
}

std::string OpsGen_Bitwise()
{
    COpsGen_File f;
    auto T = OpsGen_Typed;
    const std::vector<TOpsGen_Operand> left = {T("d", "12.7"),     T("i", "12"),       T("l", "12"),
                                               T("s", "12.7"),     T("b", "1"),        f.Value('r', "12.7"),
                                               f.Value('i', "12"), f.Value('l', "12"), f.Value('s', "12.7"),
                                               f.Value('b', "1")};
    const std::vector<TOpsGen_Operand> right = {T("d", "10.2"),     T("i", "10"),       T("l", "10"),
                                                T("s", "10.2"),     T("b", "1"),        f.Value('r', "10.2"),
                                                f.Value('i', "10"), f.Value('l', "10"), f.Value('s', "10.2"),
                                                f.Value('b', "1")};
    const std::vector<TOpsGen_Operand> counts = {T("d", "2.9"),     T("i", "2"),       T("l", "2"),
                                                 T("s", "2.9"),     T("b", "1"),       f.Value('r', "2.9"),
                                                 f.Value('i', "2"), f.Value('l', "2"), f.Value('s', "2.9")};
    for (const char* op : {"and", "or", "xor"})
        for (const auto& l : left)
            for (const auto& r : right)
                if (const char result = OpsGen_BitwiseResult(op, l.narrow, r.narrow))
                    OpsGen_Binary(f, op, "", l, r, OpsGen_Slot(l, r, result));
    for (const char* op : {"shl", "shr"})
        for (const auto& l : left)
            for (const auto& r : counts)
                if (const char result = OpsGen_BitwiseResult(op, l.narrow, r.narrow))
                    OpsGen_Binary(f, op, "", l, r, OpsGen_Slot(l, r, result));
    // The edge cases. shr with 128 (bit 15 of the immediate) is the unsigned shift.
    OpsGen_Binary(f, "or", "", T("d", "5"), T("b", "2"), 'd', "bool word 2");
    OpsGen_Binary(f, "or", "", T("d", "4"), T("b", "1"), 'd');
    OpsGen_Binary(f, "and", "", T("d", "7"), T("b", "2"), 'd', "bool word 2");
    OpsGen_Binary(f, "xor", "", T("b", "1"), T("b", "1"), 'b');
    OpsGen_Binary(f, "xor", "", T("b", "0"), T("b", "2"), 'b');
    OpsGen_Binary(f, "and", "", T("b", "2"), T("b", "3"), 'b');
    OpsGen_Binary(f, "or", "", T("b", "0"), T("b", "0"), 'b');
    OpsGen_Binary(f, "and", "", T("d", "-1.5"), T("i", "255"), 'd');
    for (const char* count : {"31", "32", "33", "-1"})
        OpsGen_Binary(f, "shl", "", T("i", "1"), T("i", count), 'i');
    for (const char* count : {"31", "63", "64", "255", "256", "257"})
        OpsGen_Binary(f, "shl", "", T("l", "1"), T("l", count), 'l');
    OpsGen_Binary(f, "shl", "", T("i", "1"), T("d", "31"), 'd');
    OpsGen_Binary(f, "shl", "", T("d", "1"), T("d", "40"), 'd');
    OpsGen_Binary(f, "shr", "", T("i", "-8"), T("i", "1"), 'i');
    OpsGen_Binary(f, "shr", "128", T("i", "-8"), T("i", "1"), 'i', "unsigned");
    OpsGen_Binary(f, "shr", "128", T("i", "-8"), T("i", "2"), 'i', "unsigned");
    OpsGen_Binary(f, "shr", "", T("i", "5"), T("i", "32"), 'i');
    OpsGen_Binary(f, "shr", "", T("d", "-8"), T("d", "1"), 'd');
    OpsGen_Binary(f, "shr", "", T("i", "-8"), T("d", "1"), 'd');
    OpsGen_Binary(f, "shr", "128", T("i", "-8"), T("d", "1"), 'd', "unsigned");
    OpsGen_Binary(f, "shr", "", T("l", "34359738368"), T("i", "1"), 'l', "keeps the high word");
    OpsGen_Binary(f, "shr", "128", T("l", "-8"), T("i", "1"), 'l', "unsigned");
    for (const char* count : {"63", "64", "200", "256"})
        OpsGen_Binary(f, "shr", "", T("l", "-8"), T("l", count), 'l');
    OpsGen_Binary(f, "shr", "128", T("l", "-8"), T("l", "64"), 'l', "unsigned");
    return f.Text();
}

// ---- unary ----

void OpsGen_Unary(COpsGen_File& f, const std::string& op, const std::string& mode, const TOpsGen_Operand& x,
                  char slot, bool guarded = false)
{
    const std::string label =
        op + " (" + x.type + ")" + (mode.empty() ? "" : " mode " + mode) + " " + x.name + " [" + slot + "]";
    const std::string code = x.push + "\n" + op + "." + x.type + (mode.empty() ? "" : " " + mode);
    if (guarded)
        f.TryCase(label, code, slot);
    else
        f.Case(label, code, slot);
}

std::string OpsGen_UnaryFile()
{
    COpsGen_File f;
    auto T = OpsGen_Typed;
    const std::vector<TOpsGen_Operand> operands = {
        T("d", "2.5"),     T("d", "-0.5"),        T("d", "0"),       T("f", "1.5"),
        T("i", "5"),       T("i", "-2147483648"), T("l", "5"),       T("l", "-9223372036854775808"),
        T("b", "1"),       T("b", "5"),           T("b", "0"),       T("s", "3"),
        T("s", "-2.5"),    f.Value('r', "2.5"),   f.Value('i', "5"), f.Value('l', "5"),
        f.Value('s', "3"), f.Value('b', "1")};
    for (const char* op : {"neg", "not"})
        for (const auto& x : operands) OpsGen_Unary(f, op, "", x, x.type == "s" ? 'v' : x.type[0]);
    // A bool value prints as its truth; adding 0 shows the number it holds.
    for (const char* op : {"neg", "not"})
        f.Case(std::string(op) + " (v) bool:1 plus 0 [v]",
               f.Value('b', "1").push + "\n" + op + ".v\npush.d 0\nadd.d.v", 'v');
    return f.Text();
}

// ---- comparisons ----

void OpsGen_Set(COpsGen_File& f, const TOpsGen_Operand& l, const TOpsGen_Operand& r,
                const std::vector<int>& kinds, const std::string& note = "")
{
    std::string label = "set " + OpsGen_Pair(l, r) + " " + l.name + " " + r.name +
                        (note.empty() ? "" : " " + note) + " kinds";
    std::vector<std::string> results;
    f.Line("push.i 777");
    for (int k : kinds) {
        label += " " + std::to_string(k);
        f.Lines(l.push + "\n" + r.push + "\nset." + r.type + "." + l.type + " " + std::to_string(k));
        results.push_back("global.zz_r" + std::to_string(results.size()));
        f.Line("pop.v.i " + results.back());
    }
    f.Show(label, results);
}

std::string OpsGen_Compare()
{
    COpsGen_File f;
    auto T = OpsGen_Typed;
    const std::vector<int> all = {1, 2, 3, 4, 5, 6};
    const TOpsGen_Operand arrayA = f.Value('a', "1"), arrayB = f.Value('a', "2");
    const std::vector<TOpsGen_Operand> left = {T("d", "2"),       T("f", "2"),       T("i", "2"),
                                               T("l", "2"),       T("b", "1"),       T("s", "2"),
                                               f.Value('r', "2"), f.Value('i', "2"), f.Value('l', "2"),
                                               f.Value('s', "2"), f.Value('b', "1"), arrayA,
                                               f.Value('p', "5"), f.Value('u')};
    const std::vector<TOpsGen_Operand> right = {T("d", "3"),       T("f", "3"),       T("i", "3"),
                                                T("l", "3"),       T("b", "1"),       T("s", "3"),
                                                f.Value('r', "3"), f.Value('i', "3"), f.Value('l', "3"),
                                                f.Value('s', "3"), f.Value('b', "1"), arrayB,
                                                f.Value('p', "5"), f.Value('u')};
    // Two arrays order by where they were allocated: only their equality is fixed.
    for (const auto& l : left)
        for (const auto& r : right)
            OpsGen_Set(f, l, r, l.narrow == 'a' && r.narrow == 'a' ? std::vector<int>{3, 4} : all);
    // The edge cases.
    OpsGen_Set(f, T("d", "1.0"), T("d", "1.000001"), all);
    OpsGen_Set(f, T("d", "1.0"), T("d", "1.0001"), all);
    OpsGen_Set(f, T("d", "inf"), T("d", "inf"), all);
    OpsGen_Set(f, T("d", "-inf"), T("d", "-inf"), all);
    OpsGen_Set(f, T("d", "-inf"), T("d", "inf"), all);
    OpsGen_Set(f, T("d", "nan"), T("d", "nan"), all);
    OpsGen_Set(f, T("d", "nan"), T("d", "1"), all);
    OpsGen_Set(f, f.Value('r', "nan"), f.Value('r', "nan"), all);
    OpsGen_Set(f, T("i", "2"), T("i", "2"), all);
    OpsGen_Set(f, T("d", "5"), T("s", "abc"), {3, 4}, "no number");
    OpsGen_Set(f, T("s", "abc"), T("i", "5"), {3, 4}, "no number");
    OpsGen_Set(f, f.Value('u'), T("d", "0"), all);
    OpsGen_Set(f, arrayA, arrayA, all, "same array");
    OpsGen_Set(f, T("s", ""), f.Value('e'), all, "null and empty");
    OpsGen_Set(f, T("s", "abc"), T("s", "abd"), all);
    OpsGen_Set(f, T("s", "b"), T("s", "abc"), all);
    OpsGen_Set(f, T("s", "\xC3\xA9"), T("s", "z"), all, "bytes unsigned");
    OpsGen_Set(f, T("d", "1.5"), T("b", "1"), all);
    OpsGen_Set(f, T("b", "2"), T("d", "1.5"), all);
    OpsGen_Set(f, T("l", "-9223372036854775808"), T("l", "1"), all);
    OpsGen_Set(f, T("l", "9007199254740993"), T("d", "9007199254740992"), all);
    OpsGen_Set(f, T("s", "true"), T("b", "1"), all);
    OpsGen_Set(f, T("s", "0.25"), T("f", "0.25"), all);
    OpsGen_Set(f, T("d", "2"), T("d", "3"), {0}, "kind 0");
    return f.Text();
}

// ---- conversions ----

std::string OpsGen_Conv()
{
    COpsGen_File f;
    auto T = OpsGen_Typed;
    const std::vector<TOpsGen_Operand> numbers = {
        T("d", "-2.7"),       T("d", "0.5"),     T("d", "0.6"),
        T("d", "123456789"),  T("d", "0.1"),     T("d", "1e300"),
        T("f", "1.5"),        T("f", "-0.25"),   T("i", "7"),
        T("i", "-3"),         T("i", "0"),       T("l", "123456789012"),
        T("l", "-5"),         T("b", "1"),       T("b", "0"),
        T("b", "5"),          T("s", "12.5"),    T("s", "-4"),
        f.Value('r', "-2.7"), f.Value('i', "7"), f.Value('l', "123456789012"),
        f.Value('s', "12.5"), f.Value('b', "1")};
    for (const auto& x : numbers)
        for (const char* target : {"d", "f", "i", "l", "b", "v", "s"}) {
            const std::string label = "conv " + x.type + "->" + target + " " + x.name + " [" + target + "]";
            f.Case(label, x.push + "\nconv." + x.type + "." + target, target[0]);
        }
    for (const auto& x : {T("s", "true"), T("s", "FALSE"), f.Value('u'), f.Value('n')}) {
        const std::string label = "conv " + x.type + "->b " + x.name + " [b]";
        f.Case(label, x.push + "\nconv." + x.type + ".b", 'b');
    }
    for (const char* target : {"v", "s"})
        f.Case(std::string("conv s->") + target + " 'true' [" + target + "]",
               std::string("push.s \"true\"\nconv.s.") + target, target[0]);
    f.Case("conv s->v the null string [v]", "push.s \"\"\nconv.s.v", 'v');
    f.Case("conv i->v 7 (the fast form) [v]", "push.i 7\nconv.i.v", 'v');
    return f.Text();
}

// ---- the script-object forms ----

std::string OpsGen_Object()
{
    COpsGen_File f;
    auto T = OpsGen_Typed;
    const std::vector<TOpsGen_Operand> left = {f.Value('r', "7"), f.Value('s', "3"), f.Value('b', "1"),
                                               f.Value('u'),      f.Value('n'),      f.Value('i', "7"),
                                               f.Value('l', "7"), f.Value('o')};
    const std::vector<TOpsGen_Operand> right = {f.Value('r', "2"), f.Value('s', "2"), f.Value('b', "1"),
                                                f.Value('n'), f.Value('u')};
    for (const auto& [op, mode] : std::vector<std::pair<const char*, const char*>>{
             {"mul", "1"}, {"div", "1"}, {"mod", "1"}, {"sub", "1"}, {"add", "1"}, {"add", "2"}})
        for (const auto& l : left)
            for (const auto& r : right) OpsGen_Binary(f, op, mode, l, r, 'v');
    // Typed items read as values.
    OpsGen_Binary(f, "add", "1", T("d", "1"), T("s", "a"), 'v');
    OpsGen_Binary(f, "add", "1", T("i", "1"), T("l", "2"), 'v');
    OpsGen_Binary(f, "add", "1", T("b", "1"), T("b", "1"), 'v');
    OpsGen_Binary(f, "add", "1", T("s", "a"), T("s", "b"), 'v');
    OpsGen_Binary(f, "add", "2", T("s", "4"), T("b", "1"), 'v');
    OpsGen_Binary(f, "mod", "1", T("d", "5"), T("d", "0"), 'v');
    OpsGen_Binary(f, "mod", "1", T("d", "-5"), T("d", "2"), 'v');
    OpsGen_Binary(f, "mod", "1", T("d", "5.5"), T("d", "inf"), 'v');
    OpsGen_Binary(f, "mod", "1", T("d", "inf"), T("d", "2"), 'v');
    OpsGen_Binary(f, "mod", "1", T("d", "-0"), T("d", "2"), 'v');
    OpsGen_Binary(f, "div", "1", T("d", "1"), T("d", "0"), 'v');
    // Bitwise operators: every nonzero mode.
    const std::vector<TOpsGen_Operand> bitsLeft = {f.Value('r', "12.7"), f.Value('s', "12"),
                                                   f.Value('b', "1"),    f.Value('u'),
                                                   f.Value('n'),         f.Value('r', "-8")};
    const std::vector<TOpsGen_Operand> bitsRight = {f.Value('r', "10"), f.Value('s', "2"), f.Value('n'),
                                                    f.Value('r', "33")};
    for (const auto& [op, mode] : std::vector<std::pair<const char*, const char*>>{{"and", "1"},
                                                                                   {"or", "1"},
                                                                                   {"xor", "1"},
                                                                                   {"shl", "1"},
                                                                                   {"shr", "1"},
                                                                                   {"shr", "129"},
                                                                                   {"and", "3"}})
        for (const auto& l : bitsLeft)
            for (const auto& r : bitsRight) OpsGen_Binary(f, op, mode, l, r, 'v');
    OpsGen_Binary(f, "shr", "129", T("d", "-8"), T("d", "2"), 'v', "unsigned");
    // neg and not: mode 1 negation and logical not, mode 2 unary plus and binary not.
    const std::vector<TOpsGen_Operand> unary = {f.Value('r', "4"), f.Value('s', "4"), f.Value('s', ""),
                                                f.Value('s', "x"), f.Value('b', "1"), f.Value('u'),
                                                f.Value('n'),      f.Value('o'),      f.Value('r', "nan"),
                                                T("d", "0"),       T("i", "5")};
    for (const auto& x : unary) {
        OpsGen_Unary(f, "neg", "1", x, 'v');
        OpsGen_Unary(f, "neg", "2", x, 'v');
        OpsGen_Unary(f, "not", "1", x, 'b');
        OpsGen_Unary(f, "not", "2", x, 'v');
    }
    // Comparisons 7 to 15 but 11 (in).
    const std::vector<int> kinds = {7, 8, 9, 10, 12, 13, 14, 15};
    const TOpsGen_Operand object = f.Value('o');
    const std::vector<std::pair<TOpsGen_Operand, TOpsGen_Operand>> pairs = {
        {f.Value('r', "1"), f.Value('r', "2")},
        {f.Value('r', "2"), f.Value('r', "1")},
        {f.Value('r', "1"), f.Value('r', "1")},
        {f.Value('s', "a"), f.Value('s', "b")},
        {f.Value('s', "10"), f.Value('r', "9")},
        {f.Value('s', "10"), f.Value('s', "9")},
        {f.Value('s', "1"), f.Value('r', "1")},
        {f.Value('n'), f.Value('u')},
        {f.Value('u'), f.Value('u')},
        {f.Value('r', "nan"), f.Value('r', "nan")},
        {f.Value('b', "1"), f.Value('r', "1")},
        {object, object},
        {object, f.Value('o', "2")},
        {f.Value('i', "3"), f.Value('l', "3")},
        {T("i", "3"), T("d", "3")},
        {f.Value('s', "abc"), f.Value('r', "1")}};
    for (const auto& [l, r] : pairs) OpsGen_Set(f, l, r, kinds);
    OpsGen_Set(f, f.Value('s', "x"), object, {11}, "property");
    OpsGen_Set(f, f.Value('s', "y"), object, {11}, "property");
    OpsGen_Set(f, f.Value('s', "toString"), object, {11}, "on the prototype");
    // conv: mode 1 ToBoolean (a 4-byte bool), mode 2 ToNumber (a value).
    for (const auto& x : {f.Value('s', ""), f.Value('s', "a"), f.Value('s', "12"), f.Value('r', "0"),
                          f.Value('r', "nan"), f.Value('u'), f.Value('n'), object, f.Value('b', "1")}) {
        f.Case("conv v->b mode 1 " + x.name + " [b]", x.push + "\nconv.v.b 1", 'b');
        f.Case("conv v->d mode 2 " + x.name + " [v]", x.push + "\nconv.v.d 2", 'v');
    }
    // What throws: unset operands, objects that make no primitive, in without an object.
    const TOpsGen_Operand unset = f.Value('x'), bad = f.Value('q'), one = f.Value('r', "1");
    auto tryBinary = [&](const char* op, const char* mode, const TOpsGen_Operand& l,
                         const TOpsGen_Operand& r) {
        const std::string label = std::string(op) + " " + OpsGen_Pair(l, r) + " mode " + mode + " " + l.name +
                                  " " + r.name + " [v]";
        f.TryCase(label, l.push + "\n" + r.push + "\n" + op + "." + r.type + "." + l.type + " " + mode, 'v');
    };
    for (const auto& [op, mode] : std::vector<std::pair<const char*, const char*>>{{"mul", "1"},
                                                                                   {"div", "1"},
                                                                                   {"mod", "1"},
                                                                                   {"sub", "1"},
                                                                                   {"add", "1"},
                                                                                   {"add", "2"},
                                                                                   {"and", "1"},
                                                                                   {"or", "1"},
                                                                                   {"xor", "1"},
                                                                                   {"shl", "1"},
                                                                                   {"shr", "1"}}) {
        tryBinary(op, mode, unset, one);
        tryBinary(op, mode, one, unset);
        tryBinary(op, mode, bad, one);
        tryBinary(op, mode, one, bad);
    }
    for (const auto& [op, mode] : std::vector<std::pair<const char*, const char*>>{
             {"neg", "1"}, {"neg", "2"}, {"not", "1"}, {"not", "2"}}) {
        OpsGen_Unary(f, op, mode, unset, op[1] == 'o' && mode[0] == '1' ? 'b' : 'v', true);
        OpsGen_Unary(f, op, mode, bad, op[1] == 'o' && mode[0] == '1' ? 'b' : 'v', true);
    }
    for (const char* kind : {"7", "8", "9", "10", "11", "12", "13", "14", "15"}) {
        const std::string k = kind;
        f.TryCase("set (v,v) kind " + k + " unset real:1", unset.push + "\n" + one.push + "\nset.v.v " + k,
                  'b');
        f.TryCase("set (v,v) kind " + k + " real:1 unset", one.push + "\n" + unset.push + "\nset.v.v " + k,
                  'b');
    }
    f.TryCase("set (v,v) kind 11 'x' real:1", f.Value('s', "x").push + "\n" + one.push + "\nset.v.v 11", 'b');
    f.TryCase("set (v,v) kind 7 object real:1", bad.push + "\n" + one.push + "\nset.v.v 7", 'b');
    f.TryCase("conv v->b mode 1 unset [b]", unset.push + "\nconv.v.b 1", 'b');
    f.TryCase("conv v->d mode 2 unset [v]", unset.push + "\nconv.v.d 2", 'v');
    f.TryCase("conv v->d mode 2 object [v]", bad.push + "\nconv.v.d 2", 'v');
    return f.Text();
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bytecode_opsgen DIR\n");
        return 2;
    }
    const std::pair<const char*, std::string> files[] = {
        {"arith", OpsGen_Arith()},     {"bitwise", OpsGen_Bitwise()}, {"unary", OpsGen_UnaryFile()},
        {"compare", OpsGen_Compare()}, {"conv", OpsGen_Conv()},       {"object", OpsGen_Object()},
    };
    for (const auto& [name, text] : files) {
        std::ofstream out(std::string(argv[1]) + "/" + name + ".asm", std::ios::binary | std::ios::trunc);
        out << "; generated by tests/cli/bytecode/Bytecode_OpsGen.cpp; do not edit\n" << text;
        if (!out) {
            std::fprintf(stderr, "bytecode_opsgen: cannot write %s/%s.asm\n", argv[1], name);
            return 1;
        }
    }
    return 0;
}
