#pragma once

#include "Files/Code/Code_VM.h"
#include "Files/Code/Code_Value.h"

#include <cstdint>
#include <functional>
#include <string>

// A value stack and frame for calling one instruction handler directly: items are pushed
// with their stack types, the handler runs, and the result is read back by its type.
class CTestVMStack
{
public:
    CTestVMStack();
    CTestVMStack(const CTestVMStack&) = delete;
    CTestVMStack& operator=(const CTestVMStack&) = delete;

    void D(double x);
    void F(float x);
    void I(int32_t x);
    void L(int64_t x);
    void B(int32_t word);
    void S(const char* text);     // null pushes the null string
    void SRef(RefString* s);      // a handle holding one more reference to s
    void V(const RValue& value);  // a copy

    // Calls the handler with the word; sp follows what it returns.
    void Run(VMHandler handler, uint32_t word);
    // Bytes on the stack now.
    size_t Used() const { return size_t(m_top - m_sp); }
    uint8_t* Sp() { return m_sp; }
    // The top item read and popped by its type (a string's text, "<null>" for the null string).
    double PopD();
    float PopF();
    int32_t PopI();
    int64_t PopL();
    std::string PopS();
    CValueHolder PopV();

    VMFrame frame;

private:
    alignas(16) uint8_t m_bytes[4096];
    uint8_t* m_top;
    uint8_t* m_sp;
};

// An instruction word: handler index, first type (R, the top item), second type, mode bits 8-15.
constexpr uint32_t Test_VMWord(int handler, int first, int second = 0, int mode = 0)
{
    return (uint32_t(handler) << 24) | (uint32_t(first) << 16) | (uint32_t(second) << 20) |
           (uint32_t(mode & 0xFF) << 8);
}

// Runs the handler on what push leaves on a fresh stack and returns the errors it reported
// (joined as CErrorRecorder joins them), expecting the frame to be aborted and every string
// handle to be given back.
std::string Test_VMErrorsOf(VMHandler handler, uint32_t word, const std::function<void(CTestVMStack&)>& push);
