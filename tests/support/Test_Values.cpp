/*
 * Makes runtime values for tests, prints them, calls built-ins by name and records the errors they
 * report. Each value is built as a raw RValue and adopted by a CValueHolder, which then owns it.
 * The error recorder is a trap that appends to one list shared by the whole process, so only one
 * recorder should be alive at a time.
 */
#include "support/Test_Values.h"

#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

namespace {
std::vector<std::string> TestValues_errors;

void TestValues_Trap(const char* text, bool)
{
    // A report without text is kept as "", so it still counts as a report.
    TestValues_errors.emplace_back(text ? text : "");
}

CValueHolder TestValues_Make(uint32_t kind, int64_t payload)
{
    RValue v;
    v.m_i64 = payload;
    v.m_flags = 0;
    v.m_kind = kind;
    return CValueHolder::Adopt(v);
}
}  // namespace

CValueHolder Test_Real(double d)
{
    RValue v;
    v.m_real = d;
    v.m_flags = 0;
    v.m_kind = VALUE_REAL;
    return CValueHolder::Adopt(v);
}

CValueHolder Test_Bool(double d)
{
    RValue v;
    // The payload of a bool is a double, so a test can also make one that is neither 0 nor 1, such
    // as 0.5.
    v.m_real = d;
    v.m_flags = 0;
    v.m_kind = VALUE_BOOL;
    return CValueHolder::Adopt(v);
}

CValueHolder Test_Str(const char* text)
{
    RValue v;
    v.m_flags = 0;
    RValue_CreateString(&v, text);
    return CValueHolder::Adopt(v);
}

CValueHolder Test_I32(int32_t n)
{
    RValue v;
    // Clears all eight payload bytes first, since the number fills only four of them.
    v.m_i64 = 0;
    v.m_i32 = n;
    v.m_flags = 0;
    v.m_kind = VALUE_INT32;
    return CValueHolder::Adopt(v);
}

CValueHolder Test_I64(int64_t n)
{
    return TestValues_Make(VALUE_INT64, n);
}
CValueHolder Test_Undef()
{
    return TestValues_Make(VALUE_UNDEFINED, 0);
}
CValueHolder Test_Null()
{
    return TestValues_Make(VALUE_NULL, 0);
}
CValueHolder Test_Unset()
{
    return TestValues_Make(VALUE_UNSET, 0);
}
CValueHolder Test_Kind(uint32_t kind)
{
    return TestValues_Make(kind, 0);
}

CValueHolder Test_Array(std::initializer_list<std::initializer_list<CValueHolder>> rows)
{
    CValueHolder a;
    int32_t r = 0;
    for (const auto& row : rows) {
        int32_t c = 0;
        for (const CValueHolder& item : row) {
            // Rows and columns share one index: the second item of the third row goes to 2 *
            // kArrayRowSplit + 1. The first assignment makes the holder an array; with no rows it
            // stays as it was created.
            Variable_AssignWithIndex(a.Get(), item.Get(), r * kArrayRowSplit + c);
            ++c;
        }
        ++r;
    }
    return a;
}

std::string Test_Print(const RValue* value)
{
    size_t capacity = 16;
    char* start = static_cast<char*>(MemoryManager::Alloc(capacity, "tests", __LINE__, false));
    char* cursor = start;
    *cursor = 0;
    RValue_PrintToBuffer(cursor, start, capacity, value);
    // The printer moves the cursor past what it wrote, so its distance from start is the length of
    // the text.
    std::string text(start, static_cast<size_t>(cursor - start));
    MemoryManager::Free(start);
    return text;
}

CErrorRecorder::CErrorRecorder()
{
    // Emptied before the trap is set, so a recorder starts without the reports of an earlier one.
    TestValues_errors.clear();
    Error_SetTrap(TestValues_Trap);
}

CErrorRecorder::~CErrorRecorder()
{
    Error_SetTrap(nullptr);
    TestValues_errors.clear();
}

const std::vector<std::string>& CErrorRecorder::Texts() const
{
    return TestValues_errors;
}

std::string CErrorRecorder::Text() const
{
    std::string all;
    for (const std::string& t : TestValues_errors) {
        if (!all.empty()) all += " | ";
        all += t;
    }
    return all;
}

void CErrorRecorder::Clear()
{
    TestValues_errors.clear();
}

CValueHolder Test_CallBuiltin(const char* name, std::initializer_list<CValueHolder> args)
{
    return Test_CallBuiltinAs(nullptr, name, args);
}

CValueHolder Test_CallBuiltinAs(CInstance* self, const char* name, std::initializer_list<CValueHolder> args)
{
    int32_t id = -1;
    CValueHolder result;
    // An unknown name fails the test but does not stop it; the caller gets the holder as it was
    // created.
    if (!Code_Function_Find(name, &id)) {
        ADD_FAILURE() << "no built-in named " << name;
        return result;
    }
    std::vector<RValue*> pointers;
    // The built-in gets pointers to the values in the argument list, not copies; the cast is there
    // because it takes them as non-const.
    for (const CValueHolder& a : args) pointers.push_back(const_cast<RValue*>(a.Get()));
    // The same instance serves as self and other; Test_CallBuiltin passes null for both.
    VM_CallBuiltin(self, self, result.Get(), static_cast<int>(pointers.size()), id, pointers.data());
    return result;
}
