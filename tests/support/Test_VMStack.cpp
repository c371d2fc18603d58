/*
 * Lets a test call one VM instruction handler on a stack of its own. The stack grows down from the
 * end of a fixed byte array: each push lowers the stack pointer by the item's size before storing,
 * and each pop reads and then raises it. No types are recorded, so items must be popped in reverse
 * order with the matching method. References pushed with strings and values belong to the stack
 * until a handler or a pop takes them.
 */
#include "support/Test_VMStack.h"

#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <cstring>

CTestVMStack::CTestVMStack() : m_top(m_bytes + sizeof m_bytes), m_sp(m_top)
{
    frame.m_pc = 0;
    frame.m_codeLength = 4;
    frame.m_codeName = "vm_test";
    frame.m_stack = m_bytes;
    frame.m_stackSize = int32_t(sizeof m_bytes);
    frame.m_callFrame = reinterpret_cast<VMCallFrame*>(m_top);
}

void CTestVMStack::D(double x)
{
    m_sp -= 8;
    VM_Store(m_sp, x);
}
void CTestVMStack::F(float x)
{
    m_sp -= 4;
    VM_Store(m_sp, x);
}
void CTestVMStack::I(int32_t x)
{
    m_sp -= 4;
    VM_Store(m_sp, x);
}
void CTestVMStack::L(int64_t x)
{
    m_sp -= 8;
    VM_Store(m_sp, x);
}
void CTestVMStack::B(int32_t word)
{
    I(word);
}
void CTestVMStack::S(const char* text)
{
    m_sp -= 4;
    // A string lies on the stack as a 4-byte handle, not as a pointer, and 0 stands for the null
    // string.
    VM_Store<uint32_t>(m_sp, text ? VM_StringHandleNew(RefString::CreateFromText(text)) : 0);
}
void CTestVMStack::SRef(RefString* s)
{
    // The handle takes over one reference, so it gets a new one and the caller keeps its own.
    s->Inc();
    m_sp -= 4;
    VM_Store<uint32_t>(m_sp, VM_StringHandleNew(s));
}
void CTestVMStack::V(const RValue& value)
{
    RValue copy;
    RValue::InitCopy(&copy, &value);
    m_sp -= 16;
    // The stored bytes take over whatever the copy refers to, so the copy is not freed here.
    VM_Store(m_sp, copy);
}

void CTestVMStack::Run(VMHandler handler, uint32_t word)
{
    // Cleared for each call, so the flag afterwards tells about this handler alone.
    frame.m_aborted = false;
    m_sp = handler(word, m_sp, m_sp, &frame);
}

double CTestVMStack::PopD()
{
    const double d = VM_Load<double>(m_sp);
    m_sp += 8;
    return d;
}
float CTestVMStack::PopF()
{
    const float f = VM_Load<float>(m_sp);
    m_sp += 4;
    return f;
}
int32_t CTestVMStack::PopI()
{
    const int32_t i = VM_Load<int32_t>(m_sp);
    m_sp += 4;
    return i;
}
int64_t CTestVMStack::PopL()
{
    const int64_t l = VM_Load<int64_t>(m_sp);
    m_sp += 8;
    return l;
}
std::string CTestVMStack::PopS()
{
    // Taking the string gives up its handle; the reference that came with it is released once the
    // text is copied.
    RefString* s = VM_StringHandleTake(VM_Load<uint32_t>(m_sp));
    m_sp += 4;
    const std::string text = s ? std::string(s->m_text ? s->m_text : "") : "<null>";
    RefString::Release(s);
    return text;
}
CValueHolder CTestVMStack::PopV()
{
    const RValue v = VM_Load<RValue>(m_sp);
    m_sp += 16;
    return CValueHolder::Adopt(v);
}

std::string Test_VMErrorsOf(VMHandler handler, uint32_t word, const std::function<void(CTestVMStack&)>& push)
{
    CErrorRecorder errors;
    // The stack frees nothing when it goes, so a string handle the handler leaves behind shows up
    // as a higher count at the end.
    const int32_t handles = VM_StringHandlesInUse();
    {
        CTestVMStack stack;
        push(stack);
        stack.Run(handler, word);
        EXPECT_TRUE(stack.frame.m_aborted);
    }
    EXPECT_EQ(VM_StringHandlesInUse(), handles);
    return errors.Text();
}
