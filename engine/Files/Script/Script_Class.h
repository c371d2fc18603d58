#pragma once

#include <cstddef>
#include <cstdint>

class CCode;
class MemoryStream;
struct TCompiledFunction;

// The record of one script of the game: its name, its code index from the SCPT chunk and
// the compiled function it is bound to. Scripts always run as compiled functions, so no
// record holds a source stream or a bytecode entry.
class CScript
{
public:
    explicit CScript(const char* name = nullptr);
    virtual ~CScript();
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;

    // Reads an SCPT entry (two 32-bit words: name offset, code index) that lies at entry
    // inside the data file [file, file + size). A name offset of 0 gives a null name. false
    // when the entry or its name lies outside the file.
    bool Load(const uint8_t* entry, const uint8_t* file, size_t size);
    // Binds the compiled function of the code index; false (and no binding) when the index
    // lies outside the compiled-function table.
    bool LinkCode();
    CCode* GetCode() const { return m_code; }
    // The script's source text: always a new empty text (one NUL from the engine allocator).
    char* GetSource() const;

    const char* Name() const { return m_name; }
    int32_t CodeIndex() const { return m_codeIndex; }
    const TCompiledFunction* CompiledEntry() const { return m_compiled; }

private:
    MemoryStream* m_source = nullptr;
    CCode* m_code = nullptr;
    const TCompiledFunction* m_compiled = nullptr;
    int32_t m_codeIndex = 0;
    const char* m_name = nullptr;  // points into the loaded data file
};
