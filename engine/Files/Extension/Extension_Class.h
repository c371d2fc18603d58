#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CExtensionPackage;

// The records of one extension package as the data file declares them: a package holds files
// (each a library with its initialisation and finalisation function names), and each file the
// functions scripts call. Every text is owned; the data file's image is not kept.

constexpr int kExtensionMaxArgumentTypes = 16;
constexpr int32_t kExtensionTypeString = 1;  // any other argument or return type is a real

class CExtensionFunction
{
public:
    virtual ~CExtensionFunction() = default;

    std::string m_name;          // the script-side name
    std::string m_externalName;  // the library's export
    int32_t m_kind = 0;          // kept; the bridge does not read it
    int32_t m_id = 0;            // index into the per-id tables
    int32_t m_argCount = -1;
    int32_t m_argTypes[kExtensionMaxArgumentTypes] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    int32_t m_returnType = 2;
    CExtensionPackage* m_package = nullptr;  // set when the packages are prepared
};

class CExtensionConstant
{
public:
    virtual ~CExtensionConstant() = default;

    std::string m_name, m_value;
};

class CExtensionFile
{
public:
    virtual ~CExtensionFile() = default;

    std::string m_fileName;
    std::string m_initName, m_finalName;  // empty when absent
    int32_t m_kind = 0;                   // kept; every file is defined through the bridge
    std::vector<std::unique_ptr<CExtensionFunction>> m_functions;
    std::vector<std::unique_ptr<CExtensionConstant>> m_constants;  // the chunk never fills them
};

class CExtensionPackage
{
public:
    virtual ~CExtensionPackage() = default;

    // The first function of that name: files in order, functions in order, byte for byte.
    CExtensionFunction* Find(const char* name) const;

    std::string m_name, m_second, m_third;
    std::vector<std::unique_ptr<CExtensionFile>> m_files;  // null for a skipped slot
};
