#include "Files/Code/Code_VM.h"
#include "Files/Code/Code_VMDecode.h"
#include "datafile/DataFile_Bytecode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
std::vector<uint8_t> VMBufferTest_Bytes(const std::vector<uint32_t>& words)
{
    std::vector<uint8_t> out;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(w >> (8 * i)));
    return out;
}
}  // namespace

TEST(VMBuffer, InstructionLengthFollowsTheOperandFlagAndFirstType)
{
    EXPECT_EQ(VM_InstructionLength(0x40000000u | (0u << 16)), 12);  // a double operand
    EXPECT_EQ(VM_InstructionLength(0x40000000u | (8u << 16)), 4);   // types 8-15 carry none
    EXPECT_EQ(VM_InstructionLength(0x40000000u | (5u << 16)), 8);   // a variable reference
    EXPECT_EQ(VM_InstructionLength(0x00000000u | (0u << 16)), 4);   // no operand flag
}

TEST(VMBuffer, HandlerTableMapsInstructionStartsAndLeavesOperandWordsAtZero)
{
    // push.d (3 words), popz.v, break.
    const auto bytes = VMBufferTest_Bytes({0xC0000000u, 0, 0x3FF00000u, 0x9E050000u, 0xFF00FFFFu});
    VMBuffer buffer(bytes.data(), int32_t(bytes.size()), true);
    buffer.BuildHandlerTable();
    const std::vector<int32_t> map(buffer.m_offsetMap, buffer.m_offsetMap + 6);
    EXPECT_EQ(map, (std::vector<int32_t>{0, 0, 0, 1, 2, 3}));
    EXPECT_EQ(buffer.m_handlers[0], DoPush);
    // Opcodes 0x9E and 0xFF both reach the pop handler, which passes break words on.
    EXPECT_EQ(buffer.m_handlers[1], DoPopNull);
    EXPECT_EQ(buffer.m_handlers[2], DoPopNull);

    VMBuffer empty(nullptr, 0, false);
    empty.BuildHandlerTable();
    ASSERT_NE(empty.m_handlers, nullptr);
    EXPECT_EQ(empty.m_offsetMap[0], 0);
}

TEST(VMBuffer, ValidationAcceptsWhatTheLoopCanRunAndNamesTheFirstFault)
{
    struct TCase
    {
        const char* name;
        std::vector<uint32_t> words;
        uint32_t strings;
        const char* why;  // empty: valid
    };
    const TCase cases[] = {
        {"branch to itself", {0xB6000000u}, 0, ""},
        {"branch to the end", {0xB6000001u}, 0, ""},
        {"popenv exit form has no target", {0xBBF00000u}, 0, ""},
        {"string inside the table", {0xC0060000u, 1}, 2, ""},
        {"branch before the start",
         {0xB67FFFFFu},
         0,
         "offset 0: the branch target is not the start of an instruction"},
        {"branch into an operand",
         {0xC0020000u, 7, 0xB67FFFFFu},
         0,
         "offset 8: the branch target is not the start of an instruction"},
        {"string past the table",
         {0xC0060000u, 2},
         2,
         "offset 0: the string index lies outside the string table"},
        {"operand past the end", {0xC0000000u, 0}, 0, "offset 0: the operand runs past the end of the entry"},
        // A constant push, a local push or a script call without its operand would read the
        // next instruction (or, last in the entry, the bytes after it) as its operand.
        {"real constant without its operand",
         {0x80000000u},
         0,
         "offset 0: the instruction lacks the operand it reads"},
        {"integer constant without its operand, last",
         {0xB6000001u, 0x80020000u},
         0,
         "offset 4: the instruction lacks the operand it reads"},
        {"local push without its operand",
         {0x81050000u},
         0,
         "offset 0: the instruction lacks the operand it reads"},
        {"script call without its id",
         {0x99020000u},
         0,
         "offset 0: the instruction lacks the operand it reads"},
        {"immediate push needs none", {0x840F0007u}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = VMBufferTest_Bytes(c.words);
        std::string why;
        EXPECT_EQ(VM_ValidateCode(bytes.data(), uint32_t(bytes.size()), c.strings, why),
                  std::string(c.why).empty());
        EXPECT_EQ(why, c.why);
    }
    std::string why;
    const uint8_t odd[6] = {0x00, 0x00, 0x00, 0xB6, 0, 0};
    EXPECT_FALSE(VM_ValidateCode(odd, 6, 0, why));
    EXPECT_EQ(why, "offset 6: the code size is not a whole number of words");
}

TEST(VMBuffer, InstructionsThatTakeMoreThanEveryWayInLeavesStopTheCodeAndNoOthers)
{
    // The byte offsets of the instructions whose decoded operation stops the code.
    const struct
    {
        const char* code;
        std::vector<int32_t> stops;
    } cases[] = {
        {"popz.v\nexit", {0}},                                                   // nothing on the stack yet
        {"push.d 1\npush.d 2\nb L\nL:\nadd.v.v\nexit", {28}},                    // reals taken as values
        {"push.i.e 1\nconv.i.v\ncall.i f 2\nexit", {8}},                         // one argument of two
        {"push.d 1\npop.v.v local.x\npush.i.e 2\npop.v.i local.x\nexit", {12}},  // a real stored as a value
        {"push.d 1\nbt L\nL:\nexit", {12}},                                      // a real taken as a bool
        {"push.d 1\npush.d 2\nset.d.d 1\nbf L\nand.d.d\nL:\nexit", {32}},        // the operands went
        // Ways in that leave other shapes: nothing below what they agree on is judged.
        {"push.i.e 1\nbt A\npush.i 2\nb M\nA:\npush.d 3\nM:\npopz.d\npopz.v\nexit", {}},
        // An instruction the check cannot follow: nothing below what follows it is judged.
        {"push.d 1\ndup.d 0\npopz.d\npopz.d\npopz.v\nexit", {}},
        {"push.i.e 1\nconv.i.v\npush.d 2\nconv.d.v\nadd.v.v\npopz.v\nexit", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        std::string text = std::string(".code f\n    ") + c.code + "\n";
        for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos && at + 1 < text.size(); at += 5)
            text.replace(at, 1, "\n    ");
        TBytecodeProgram program;
        std::string why;
        ASSERT_TRUE(DataFile_Assemble(text, 15, program, why)) << why;
        const std::vector<uint8_t>& bytes = program.entries[0].code;
        VMBuffer buffer(bytes.data(), int32_t(bytes.size()), true);
        buffer.BuildHandlerTable();
        std::vector<int32_t> stops;
        for (int32_t i = 0; i < buffer.m_decoded.count; ++i)
            if (buffer.m_decoded.ops[i].code == VMOP_STACK_FAULT) stops.push_back(buffer.m_decoded.pcs[i]);
        EXPECT_EQ(stops, c.stops);
    }
}
