/*
 * Holds one script's record. Load reads its name and code index from the data file, and LinkCode
 * then ties that index either to a bytecode entry the record owns or to a row of the
 * compiled-function table, which it only points at. Loading, linking and destruction each move
 * g_scriptCodeGeneration on before the old code goes away.
 */
#include "Files/Script/Script_Class.h"

#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_Load.h"
#include "Files/Code/Code_Record.h"
#include "Files/Runner/Runner_ByteReader.h"
#include "Files/Script/Script_Main.h"
#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"

#include <cstring>

CScript::CScript(const char* name) : m_name(name) {}

CScript::~CScript()
{
    ++g_scriptCodeGeneration;
    delete m_source;
    delete m_code;
    m_source = nullptr;
    m_code = nullptr;
    m_compiled = nullptr;
    m_name = nullptr;
}

bool CScript::Load(const uint8_t* entry, const uint8_t* file, size_t size)
{
    ++g_scriptCodeGeneration;
    delete m_source;
    delete m_code;
    m_source = nullptr;
    m_code = nullptr;
    m_name = nullptr;
    // The entry's two words and the name must lie inside the file: a damaged entry must not
    // point the name anywhere else.
    if (!entry || !file || entry < file || size < 8 || static_cast<size_t>(entry - file) > size - 8)
        return false;
    uint32_t nameOffset = 0;
    int32_t codeIndex = 0;
    // Copied with memcpy because an entry need not lie on a four-byte boundary. The index is
    // stored unchecked; LinkCode tests its range.
    std::memcpy(&nameOffset, entry, 4);
    std::memcpy(&codeIndex, entry + 4, 4);
    m_codeIndex = codeIndex;
    if (nameOffset == 0) return true;
    m_name = CByteReader(file, size).StringAt(nameOffset);
    return m_name != nullptr;
}

bool CScript::LinkCode()
{
    ++g_scriptCodeGeneration;
    m_compiled = nullptr;
    if (!g_codeIsCompiled) {
        // Interpreted: the script owns the code entry of its index.
        delete m_code;
        m_code = nullptr;
        if (m_codeIndex < 0 || m_codeIndex >= g_codeChunkCount) return false;
        // An entry without bytecode makes the link fail but stays owned here, until the next
        // LinkCode, Load or the destructor deletes it.
        m_code = new CCode(m_codeIndex, 0);
        return m_code->m_bytecode != nullptr;
    }
    if (!g_compiledFunctionTable || m_codeIndex < 0 || m_codeIndex >= g_compiledFunctionCount) return false;
    m_compiled = &g_compiledFunctionTable[m_codeIndex];
    return true;
}

char* CScript::GetSource() const
{
    char* text = static_cast<char*>(MemoryManager::Alloc(1, "Files/Script/Script_Class", __LINE__, false));
    text[0] = 0;
    return text;
}
