#include "Files/Debug/Debug_Breakpoints.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Record.h"
#include "Files/Code/Code_VM.h"
#include "Files/Code/Code_VMSupport.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Debug/Debug_Link.h"
#include "Files/Object/Instance_Class.h"
#include "Main/Quillborn_Settings.h"
#include "Main/Quillborn.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

namespace {
constexpr uint32_t kDebugBreak_StringPush = 0xC0070000u;  // push of an expression string
// An expression that loops is stopped (with an error: no value) after about this many branches,
// so that the client's code cannot hang the game.
constexpr int64_t kDebugBreak_MaxBranches = 1 << 20;
// What the expressions of one request (its watches, a batch's included) may run between them,
// so that a request of many looping watches cannot hold the game either.
constexpr int64_t kDebugBreak_RequestBranches = 1 << 22;
// The entries of one breakpoint request that are taken (the table has 256 records).
constexpr uint32_t kDebugBreak_MaxEntries = 4096;
// The branches left to the request being answered; -1 outside requests (a condition at its
// breakpoint has its own bound).
int64_t DebugBreak_requestBranches = -1;

// The conditions of the breakpoints, owned here while their records last.
std::map<const uint32_t*, std::vector<uint8_t>>& DebugBreak_Conditions()
{
    static std::map<const uint32_t*, std::vector<uint8_t>> conditions;
    return conditions;
}

// The strings of the expression that runs now (what type-7 pushes read).
const std::vector<std::string>* DebugBreak_strings = nullptr;
bool DebugBreak_run = true;

// The instruction word of the game's code at the address, or null when the address is not the
// start of an instruction inside a code buffer of the game. The buffer's handler table is built
// now, from the program's own words (break words are never in the code while requests are
// read): built later, with a break word in place of an instruction, it would lose count of them.
const uint32_t* DebugBreak_InstructionAt(uint64_t address)
{
    const auto at = uintptr_t(address);
    for (const CCode* c = g_codeList; c; c = c->m_next) {
        VMBuffer* b = c->m_bytecode;
        if (!b || b->m_size <= 0) continue;
        const auto begin = reinterpret_cast<uintptr_t>(b->m_words);
        if (at < begin || at >= begin + uintptr_t(b->m_size)) continue;
        for (int32_t pc = 0; pc < b->m_size;) {
            if (begin + uintptr_t(pc) == at) {
                if (!b->m_handlers) b->BuildHandlerTable();
                return reinterpret_cast<const uint32_t*>(b->m_words + pc);
            }
            uint32_t word;
            std::memcpy(&word, b->m_words + pc, 4);
            pc += VM_InstructionLength(word);
        }
        return nullptr;
    }
    return nullptr;
}

// The expression is refused; the reading goes on to its end.
bool DebugBreak_Refuse(bool& refused, std::string& why, const std::string& reason)
{
    if (!refused) why = reason;
    refused = true;
    return true;
}
// The expression is refused, and a count past the limits leaves nothing after it to trust.
bool DebugBreak_Stop(bool& refused, std::string& why, const std::string& reason)
{
    DebugBreak_Refuse(refused, why, reason);
    return false;
}

// The fix-up at offset of code of n bytes writes the operand word after the instruction: it
// must lie wholly inside the code, on a word.
bool DebugBreak_OperandFits(uint32_t offset, size_t n)
{
    return offset % 4 == 0 && uint64_t(offset) + 8 <= n;
}

void DebugBreak_Patch(std::vector<uint8_t>& code, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) code[at + size_t(i)] = uint8_t(value >> (8 * i));
}

uint32_t DebugBreak_Get(const std::vector<uint8_t>& code, size_t at)
{
    uint32_t v;
    std::memcpy(&v, code.data() + at, 4);
    return v;
}

// Every type-7 push names a string the expression carries.
bool DebugBreak_StringsFit(const std::vector<uint8_t>& code, size_t strings)
{
    for (size_t pc = 0; pc + 4 <= code.size();) {
        const uint32_t word = DebugBreak_Get(code, pc);
        if (VM_WordHandler(word) == VM_OP_PUSH && (word & kVMOperandFollows) &&
            VM_WordType1(word) == VM_TYPE_DEBUG_STRING && DebugBreak_Get(code, pc + 4) >= strings)
            return false;
        pc += size_t(VM_InstructionLength(word));
    }
    return true;
}

// Whether the code leaves a value (16 bytes) on top when it ends: its last instruction pushes
// one, and no path ends before it (a branch to the end, an exit, a return of another type).
// The result is read as a value, so typed items there would be read as one.
bool DebugBreak_EndsInValue(const std::vector<uint8_t>& code)
{
    if (code.empty()) return true;
    uint32_t last = 0;
    for (size_t pc = 0; pc + 4 <= code.size();) {
        const uint32_t word = DebugBreak_Get(code, pc);
        const int op = VM_WordHandler(word);
        const bool exitForm = op == VM_OP_POPENV && ((word >> 16) & 0xFF) == 0xF0;
        const bool branch = op == VM_OP_B || op == VM_OP_BT || op == VM_OP_BF || op == VM_OP_PUSHENV ||
                            (op == VM_OP_POPENV && !exitForm);
        if (branch && int64_t(pc) + 4 * int64_t(VM_WordBranchOffset(word)) >= int64_t(code.size()))
            return false;
        if (op == VM_OP_EXIT || exitForm || (op == VM_OP_RET && VM_WordType1(word) != VM_TYPE_VARIABLE))
            return false;
        last = word;
        pc += size_t(VM_InstructionLength(word));
    }
    switch (VM_WordHandler(last)) {
        case VM_OP_PUSHLOCAL:
        case VM_OP_PUSHGLOBAL:
        case VM_OP_PUSHBUILTIN:
        case VM_OP_CALL:
            return true;
        case VM_OP_PUSH:
        case VM_OP_DUP:
        case VM_OP_RET:
            return VM_WordType1(last) == VM_TYPE_VARIABLE;
        case VM_OP_CONV:
            return VM_WordType2(last) == VM_TYPE_VARIABLE;
        default:
            return false;
    }
}

bool DebugBreak_ReadFixups(CDebugRequest& r, TDebugExpression& out, bool variables, bool& refused,
                           std::string& why)
{
    uint32_t count = 0;
    if (!r.Count(count, 8)) return false;
    if (count > kDebugMaxExpressionItems) return DebugBreak_Stop(refused, why, "too many fix-ups");
    const char* stopped = g_vmCurrentFrame ? g_vmCurrentFrame->m_codeName : nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        std::string name;
        uint32_t refs = 0;
        if (!r.String(name) || !r.Count(refs, variables ? 8 : 4)) return false;
        if (refs > kDebugMaxExpressionItems) return DebugBreak_Stop(refused, why, "too many references");
        int32_t id = -1;
        if (!variables && !Code_Function_Find(name.c_str(), &id)) id = -1;
        for (uint32_t k = 0; k < refs; ++k) {
            uint32_t scope = 0, offset = 0;
            if (variables && !r.U32(scope)) return false;
            if (!r.U32(offset)) return false;
            if (!DebugBreak_OperandFits(offset, out.code.size())) {
                DebugBreak_Refuse(refused, why, "a fix-up of \"" + name + "\" lies outside the code");
                continue;
            }
            if (refused) continue;
            if (variables) {
                const int32_t vid = Variable_FindIdByScope(name.c_str(), int(scope), stopped);
                const uint32_t old = DebugBreak_Get(out.code, offset + 4);
                DebugBreak_Patch(out.code, offset + 4, (old & 0xF0000000u) | (uint32_t(vid) & 0x0FFFFFFFu));
            } else {
                DebugBreak_Patch(out.code, offset + 4, uint32_t(id));
            }
        }
    }
    return true;
}
}  // namespace

bool Debug_ReadExpression(CDebugRequest& r, TDebugExpression& out, bool& refused, std::string& why)
{
    out = TDebugExpression();
    refused = false;
    uint32_t size = 0;
    if (!r.String(out.name) || !r.Count(size, 1)) return false;
    if (size > kDebugMaxExpressionCode)
        return DebugBreak_Stop(refused, why, "its code is larger than 64 KiB");
    out.code.resize(size);
    if (!r.Bytes(out.code.data(), size)) return false;
    if (!DebugBreak_ReadFixups(r, out, true, refused, why)) return false;
    if (!DebugBreak_ReadFixups(r, out, false, refused, why)) return false;
    uint32_t strings = 0;
    if (!r.Count(strings, 4)) return false;
    if (strings > kDebugMaxExpressionItems) return DebugBreak_Stop(refused, why, "too many strings");
    out.strings.resize(strings);
    for (std::string& s : out.strings)
        if (!r.String(s)) return false;
    uint32_t literals = 0;
    if (!r.Count(literals, 4)) return false;
    if (literals > kDebugMaxExpressionItems) return DebugBreak_Stop(refused, why, "too many string pushes");
    for (uint32_t i = 0; i < literals; ++i) {
        uint32_t offset = 0;
        if (!r.U32(offset)) return false;
        if (offset < 4 || offset % 4 != 0 || uint64_t(offset) + 4 > size) {
            DebugBreak_Refuse(refused, why, "a string push lies outside the code");
            continue;
        }
        if (!refused) DebugBreak_Patch(out.code, offset - 4, kDebugBreak_StringPush);
    }
    if (refused) return true;
    std::string fault;
    if (!VM_ValidateCode(out.code.data(), size, uint32_t(g_loader.strings.size()), fault))
        return DebugBreak_Refuse(refused, why, fault);
    if (!DebugBreak_StringsFit(out.code, out.strings.size()))
        return DebugBreak_Refuse(refused, why, "a string push names no string of the expression");
    if (!DebugBreak_EndsInValue(out.code))
        return DebugBreak_Refuse(refused, why, "the expression does not end with a value");
    return true;
}

bool Debug_EvaluateExpression(const TDebugExpression& e, RValue* out)
{
    RValue_Free(out);
    RValue_InitUnset(out);
    // Script code runs on the main thread only: the link's thread answers the request unevaluated.
    if (!Runner_IsMainThread() || !DebugBreak_run) return false;
    VMFrame* frame = g_vmCurrentFrame;
    std::unique_ptr<CInstance> own;
    CInstance* self = frame ? frame->m_self : nullptr;
    CInstance* other = frame ? frame->m_other : nullptr;
    if (!frame) {
        own.reset(new CInstance(0, 0, 0, 0, false));
        self = other = own.get();
    }
    CCode code(-1, 0);
    code.m_name = "watch";
    code.m_bytecode = new VMBuffer(e.code.data(), int32_t(e.code.size()), true);
    // The step and the pause are set aside, and the breakpoints kept out, while it runs.
    TDebugStep& step = Debug_StepRequest();
    const TDebugStep savedStep = step;
    const bool breakRequested = VM_BreakRequested();
    step.kind = -1;
    VM_SetStepWatch(false);
    VM_ClearBreakRequest();
    const bool wordsIn = VM_BreakWordsInCode();
    if (wordsIn) VM_RemoveAllBreakpoints();
    const bool silence = g_errorSilence, silenced = g_errorSilenced;
    g_errorSilence = true;
    g_errorSilenced = false;
    const std::vector<std::string>* strings = DebugBreak_strings;
    DebugBreak_strings = &e.strings;
    const int64_t bound = DebugBreak_requestBranches < 0
                              ? kDebugBreak_MaxBranches
                              : std::min(kDebugBreak_MaxBranches, DebugBreak_requestBranches);
    const uint32_t branchesBefore = g_vmBranchCount;
    VM_SetBranchBoundForTest(bound);
    const bool ran = bound > 0 && (code.m_bytecode->m_size <= 0 ||
                                   VM_ExecuteCode(&code, self, other, out, 0, nullptr,
                                                  frame ? VM_LocalsIfMade(frame) : nullptr));
    VM_SetBranchBoundForTest(-1);
    if (DebugBreak_requestBranches >= 0)
        DebugBreak_requestBranches -= std::min<int64_t>(int64_t(uint32_t(g_vmBranchCount - branchesBefore)),
                                                        DebugBreak_requestBranches);
    const bool ok = ran && !g_errorSilenced;
    DebugBreak_strings = strings;
    g_errorSilence = silence;
    g_errorSilenced = silenced;
    if (wordsIn) VM_RearmBreakpoints();
    step = savedStep;
    VM_SetStepWatch(step.kind >= 0);
    if (breakRequested) VM_RequestBreak();
    g_vmCurrentFrame = frame;
    // What was sent before may have been freed by the expression.
    Debug_SentAddresses().Clear();
    if (!ok) {
        RValue_Free(out);
        RValue_InitUnset(out);
    }
    return ok;
}

bool Debug_EvaluateCondition(const uint8_t* condition, uint32_t length, RValue* out)
{
    CDebugRequest r(condition, length);
    TDebugExpression e;
    bool refused = false;
    std::string why;
    if (!Debug_ReadExpression(r, e, refused, why) || refused) return false;
    return Debug_EvaluateExpression(e, out);
}

void Debug_BeginRequestExpressions(bool inRequest)
{
    DebugBreak_requestBranches = inRequest ? kDebugBreak_RequestBranches : -1;
}

void Debug_SetExpressionsRunForTest(bool run)
{
    DebugBreak_run = run;
}

const char* VM_DebugString(uint32_t index)
{
    const std::vector<std::string>* s = DebugBreak_strings;
    return s && index < s->size() ? (*s)[index].c_str() : nullptr;
}

void Debug_SetBreakpoints(CDebugRequest& r)
{
    uint32_t n = 0;
    if (!r.Count(n, 12)) return;
    // Each entry is looked up in the game's code: a request takes a bounded number of them.
    if (n > kDebugBreak_MaxEntries) {
        g_debugConsole->Output("Debugger: %u breakpoint entries, the first %u are taken\n", n,
                               kDebugBreak_MaxEntries);
        n = kDebugBreak_MaxEntries;
    }
    auto& conditions = DebugBreak_Conditions();
    for (uint32_t i = 0; i < n; ++i) {
        uint64_t address = 0;
        uint32_t set = 0, size = 0;
        if (!r.U64(address) || !r.U32(set)) return;
        std::vector<uint8_t> condition;
        if (g_loader.version2) {
            if (!r.Count(size, 1)) return;
            condition.resize(size);
            if (!r.Bytes(condition.data(), size)) return;
        }
        const uint32_t* at = DebugBreak_InstructionAt(address);
        if (!at) continue;
        if (!set) {
            VM_RemoveBreakpoint(at);
            conditions.erase(at);
            continue;
        }
        if (VM_FindBreakpoint(at)) continue;  // the first record stands, with its condition
        if (!condition.empty()) {
            CDebugRequest check(condition.data(), condition.size());
            TDebugExpression e;
            bool refused = false;
            std::string why;
            if (!Debug_ReadExpression(check, e, refused, why) || refused) {
                g_debugConsole->Output("Debugger: breakpoint condition refused: %s\n",
                                       refused ? why.c_str() : "it is cut short");
                continue;
            }
        }
        std::vector<uint8_t>& kept = conditions[at];
        kept = std::move(condition);
        VM_AddBreakpoint(at, uint32_t(kept.size()), kept.empty() ? nullptr : kept.data());
        // A full table takes no more.
        if (!VM_FindBreakpoint(at)) conditions.erase(at);
    }
}

void Debug_ClearBreakpoints()
{
    if (VM_BreakWordsInCode()) VM_RemoveAllBreakpoints();
    VM_ClearBreakpointTable();
    DebugBreak_Conditions().clear();
}

void Debug_ReadWatches(CDebugWriter& w, CDebugRequest& r)
{
    uint32_t n = 0;
    const size_t countAt = w.Reserve32();
    if (!r.Count(n, 8)) return;
    uint32_t done = 0;
    for (uint32_t i = 0; i < n && !w.Full(); ++i) {
        uint32_t id = 0;
        if (!r.U32(id)) break;
        TDebugExpression e;
        bool refused = false;
        std::string why;
        const bool whole = Debug_ReadExpression(r, e, refused, why);
        if (!whole && !refused) why = "it is cut short";
        RValue value;
        RValue_InitUnset(&value);
        if (refused || !whole) g_debugConsole->Output("Debugger: watch refused: %s\n", why.c_str());
        w.U32(id);
        if (whole && !refused && Debug_EvaluateExpression(e, &value)) {
            Debug_WriteValue(w, value);
        } else {
            RValue text;
            RValue_InitUnset(&text);
            RValue_CreateString(&text, "Unable to evaluate");
            Debug_WriteValue(w, text);
            RValue_Free(&text);
        }
        RValue_Free(&value);
        ++done;
        if (!whole) break;
    }
    w.PatchU32(countAt, done);
}

int32_t Debug_LineAt(const VMFrame* f, int32_t pc)
{
    const TLineEntry* pair = f ? Code_Function_FindLineEntry(f->m_lines, pc) : nullptr;
    if (!pair) return -1;
    if (f->m_text && *f->m_text) return Code_Function_MapLine(pair, f->m_text, nullptr);
    return pair->m_position;
}

int32_t Debug_CallDepth()
{
    int32_t depth = 0;
    for (const VMFrame* f = g_vmCurrentFrame; f; f = f->m_previous) depth += f->m_depth + 1;
    return depth;
}

bool VM_StepStops(VMFrame* f, int32_t pc)
{
    if (VM_BreakRequested()) {
        VM_ClearBreakRequest();
        return true;
    }
    TDebugStep& step = Debug_StepRequest();
    if (step.kind < 0 || !f->m_entry) return false;
    const int32_t line = Debug_LineAt(f, pc);
    if (f->m_entry == step.code && line == step.line) return false;
    const int32_t depth = Debug_CallDepth();
    const bool stop = step.kind == 0 || (depth <= step.depth && (step.kind == 1 || f->m_entry != step.code));
    if (!stop) return false;
    step.kind = -1;
    VM_SetStepWatch(false);
    return true;
}
