#include "Files/Extension/Extension_Main.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Value.h"
#include "Files/Extension/Extension_Class.h"
#include "Files/Extension/Extension_DLL.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Instances.h"
#include "Files/Runner/Runner_ByteReader.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Runner/Runner_FormReader.h"
#include "Files/Script/Script_Main.h"
#include "Main/Quillborn_Settings.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
// Packages from the data file, in the chunk's order; a null entry is an empty slot.
std::vector<std::unique_ptr<CExtensionPackage>> ExtensionMain_packages;

// The per-id tables: the bridge handle (-1 until defined), the kind (-1 until defined, 0 a
// library function) and the record of each id.
struct TExtensionMain_Ids
{
    std::vector<int32_t> handles, kinds;
    std::vector<CExtensionFunction*> records;
};
TExtensionMain_Ids ExtensionMain_ids;

const char* const kExtensionMain_EngineMaker = "ZuvoGames";
// Set by a game start, cleared by the game end that follows: the shutdown ends the game a
// second time when it releases the rooms, and a library's finalisation must not run twice.
bool ExtensionMain_started = false;

// Reads the records the chunk points at. Every word and text is checked against the data
// file first: a damaged file must not read past its end. A failure leaves why set.
class CExtensionMain_Reader
{
public:
    CExtensionMain_Reader(const uint8_t* image, size_t size) : m_image(image), m_size(size) {}

    bool Word(size_t at, uint32_t& out) const { return CByteReader(m_image, m_size).PeekU32At(at, out); }
    bool Int(size_t at, int32_t& out) const
    {
        uint32_t v = 0;
        if (!Word(at, v)) return false;
        out = int32_t(v);
        return true;
    }
    // The text whose offset is stored at `at`; offset 0 gives the empty text.
    bool Text(size_t at, std::string& out, const std::string& what)
    {
        uint32_t offset = 0;
        const char* text = nullptr;
        if (!Word(at, offset) || !Form_ReadString(m_image, m_size, offset, text))
            return Fail(what + ": a text does not end inside the file");
        out = text ? text : "";
        return true;
    }
    // A record of fixed bytes followed by a count and count words must lie inside the file.
    bool Record(uint32_t offset, size_t fixed, uint32_t& count, const std::string& what)
    {
        if (offset > m_size || fixed + 4 > m_size - offset || !Word(offset + fixed, count))
            return Fail(what + ": the record lies outside the file");
        if (count > (m_size - offset - fixed - 4) / 4)
            return Fail(what + ": its count runs past the end of the file");
        return true;
    }
    bool Fail(const std::string& text)
    {
        m_why = text;
        return false;
    }
    const std::string& Why() const { return m_why; }

private:
    const uint8_t* m_image;
    size_t m_size;
    std::string m_why;
};

bool ExtensionMain_ReadFunction(CExtensionMain_Reader& in, uint32_t at, const std::string& what,
                                CExtensionFunction& fn)
{
    uint32_t args = 0;
    if (!in.Record(at, 20, args, what)) return false;
    int32_t returnType = 0;
    if (!in.Text(at, fn.m_name, what) || !in.Int(at + 4, fn.m_id) || !in.Int(at + 8, fn.m_kind) ||
        !in.Int(at + 12, returnType) || !in.Text(at + 16, fn.m_externalName, what))
        return false;
    if (fn.m_id < 0 || fn.m_id > kExtensionMaxFunctionId)
        return in.Fail(what + ": its id " + std::to_string(fn.m_id) + " is outside 0 to " +
                       std::to_string(kExtensionMaxFunctionId));
    fn.m_returnType = returnType;
    fn.m_argCount = int32_t(args);
    // Types after the sixteenth are not kept; the bridge refuses such a function anyway.
    for (uint32_t i = 0; i < args && i < uint32_t(kExtensionMaxArgumentTypes); ++i)
        in.Int(at + 24 + 4 * i, fn.m_argTypes[i]);
    return true;
}

bool ExtensionMain_ReadFile(CExtensionMain_Reader& in, uint32_t at, const std::string& what,
                            CExtensionFile& file)
{
    uint32_t count = 0;
    if (!in.Record(at, 16, count, what)) return false;
    if (!in.Text(at, file.m_fileName, what) || !in.Text(at + 4, file.m_finalName, what) ||
        !in.Text(at + 8, file.m_initName, what) || !in.Int(at + 12, file.m_kind))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset = 0;
        in.Word(at + 20 + 4 * i, offset);
        auto fn = std::make_unique<CExtensionFunction>();
        if (!ExtensionMain_ReadFunction(in, offset, what + " function " + std::to_string(i), *fn))
            return false;
        file.m_functions.push_back(std::move(fn));
    }
    return true;
}

bool ExtensionMain_ReadPackage(CExtensionMain_Reader& in, uint32_t at, const std::string& what,
                               CExtensionPackage& pkg)
{
    uint32_t count = 0;
    if (!in.Record(at, 12, count, what)) return false;
    if (!in.Text(at, pkg.m_name, what) || !in.Text(at + 4, pkg.m_second, what) ||
        !in.Text(at + 8, pkg.m_third, what))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset = 0;
        in.Word(at + 16 + 4 * i, offset);
        if (offset == 0) {
            pkg.m_files.push_back(nullptr);
            continue;
        }
        auto file = std::make_unique<CExtensionFile>();
        if (!ExtensionMain_ReadFile(in, offset, what + " file " + std::to_string(i), *file)) return false;
        pkg.m_files.push_back(std::move(file));
    }
    return true;
}

bool ExtensionMain_IsEngineMaker(const CExtensionPackage& pkg)
{
    return pkg.m_name == kExtensionMain_EngineMaker;
}

// Shows a fatal error that ends the game; the run then ends as failed, never as a success.
void ExtensionMain_Fail(const char* text)
{
    Error_Show(text, true);
    g_runnerSettings.exitCode = 1;
}

// Runs the code of one initialisation or finalisation name with a scratch instance as self
// and other. False after the fatal error has been shown.
bool ExtensionMain_RunOne(const CExtensionPackage& pkg, const std::string& name, bool init)
{
    auto* scratch = new CInstance(0, 0, 0, 0, false);
    RoomInstances_SetDummy(scratch);
    bool ok = true;
    RValue result;
    RValue_InitUnset(&result);
    const int script = Script_Find(name.c_str());
    if (script >= 0) {
        if (!Script_Perform(script, scratch, scratch, 0, &result, nullptr)) {
            ExtensionMain_Fail(g_errorLastText && g_errorLastText->m_text ? g_errorLastText->m_text : "");
            ok = false;
        }
    } else if (const CExtensionFunction* fn = pkg.Find(name.c_str())) {
        Extension_Call(fn->m_id, 0, nullptr, &result);
    } else {
        char text[1024];
        std::snprintf(text, sizeof text,
                      init ? "Could not locate initialization function %s"
                           : "Could not locate finalization function %s",
                      name.c_str());
        ExtensionMain_Fail(text);
        ok = false;
    }
    RValue_Free(&result);
    RoomInstances_SetDummy(nullptr);
    Room_ForgetInstance(scratch);
    delete scratch;
    return ok;
}

bool ExtensionMain_RunFunctions(bool init)
{
    for (const auto& pkg : ExtensionMain_packages) {
        if (!pkg) continue;
        for (const auto& file : pkg->m_files) {
            if (!file) continue;
            const std::string& name = init ? file->m_initName : file->m_finalName;
            if (!name.empty() && !ExtensionMain_RunOne(*pkg, name, init)) return false;
        }
    }
    return true;
}
}  // namespace

CExtensionFunction* CExtensionPackage::Find(const char* name) const
{
    if (!name) return nullptr;
    for (const auto& file : m_files) {
        if (!file) continue;
        for (const auto& fn : file->m_functions)
            if (std::strcmp(fn->m_name.c_str(), name) == 0) return fn.get();
    }
    return nullptr;
}

void Extension_Free()
{
    ExtensionMain_started = false;
    ExtensionMain_packages.clear();
    ExtensionMain_ids = TExtensionMain_Ids();
}

bool Extension_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image)
{
    Extension_Free();
    CExtensionMain_Reader in(image, Loader_ImageSize(image));
    CByteReader body(chunk, length);
    uint32_t count = 0;
    bool ok = body.ReadU32(count) && count <= body.Remaining() / 4;
    if (!ok) in.Fail("the package count runs past the end of the chunk");
    std::vector<std::unique_ptr<CExtensionPackage>> packages;
    for (uint32_t i = 0; ok && i < count; ++i) {
        uint32_t offset = 0;
        body.ReadU32(offset);
        if (offset == 0) {
            packages.push_back(nullptr);
            continue;
        }
        auto pkg = std::make_unique<CExtensionPackage>();
        ok = ExtensionMain_ReadPackage(in, offset, "package " + std::to_string(i), *pkg);
        packages.push_back(std::move(pkg));
    }
    if (!ok) {
        g_debugConsole->Output("EXTN: %s\n", in.Why().c_str());
        return false;
    }
    ExtensionMain_packages = std::move(packages);
    return true;
}

bool Extension_Prepare()
{
    TExtensionMain_Ids& ids = ExtensionMain_ids;
    int32_t largest = 0;
    for (auto& pkg : ExtensionMain_packages) {
        // The engine maker's own package defines nothing and runs nothing.
        if (pkg && ExtensionMain_IsEngineMaker(*pkg)) pkg.reset();
        if (!pkg) continue;
        for (const auto& file : pkg->m_files)
            if (file)
                for (const auto& fn : file->m_functions) largest = fn->m_id > largest ? fn->m_id : largest;
    }
    const size_t size = size_t(largest) + 1;
    ids.handles.assign(size, -1);
    ids.kinds.assign(size, -1);
    ids.records.assign(size, nullptr);
    for (const auto& pkg : ExtensionMain_packages) {
        if (!pkg) continue;
        for (const auto& file : pkg->m_files) {
            if (!file) continue;
            for (const auto& fn : file->m_functions) {
                fn->m_package = pkg.get();
                const size_t id = size_t(fn->m_id);
                ids.records[id] = fn.get();
                bool kinds[kDLLMaxArguments + 1] = {};
                for (int i = 0; i < kExtensionMaxArgumentTypes; ++i)
                    kinds[i] = fn->m_argTypes[i] == kExtensionTypeString;
                ids.handles[id] = DLL_Define(file->m_fileName.c_str(), fn->m_externalName.c_str(), false,
                                             fn->m_argCount, kinds, fn->m_returnType == kExtensionTypeString);
                ids.kinds[id] = 0;
            }
        }
    }
    return true;
}

int Extension_FindFunction(const char* name)
{
    for (const auto& pkg : ExtensionMain_packages) {
        // Checked here as well: names are looked up while the file loads, before preparation.
        if (!pkg || ExtensionMain_IsEngineMaker(*pkg)) continue;
        if (const CExtensionFunction* fn = pkg->Find(name)) return fn->m_id;
    }
    return -1;
}

int Extension_FunctionCount()
{
    return int(ExtensionMain_ids.kinds.size());
}

int Extension_FunctionKind(int function)
{
    if (function < 0 || function >= Extension_FunctionCount()) return -1;
    return ExtensionMain_ids.kinds[size_t(function)];
}

bool Extension_Call(int function, int argc, const RValue* args, RValue* result)
{
    if (Extension_FunctionKind(function) != 0) return false;
    DLL_Call(ExtensionMain_ids.handles[size_t(function)], argc, args, result);
    return true;
}

void Extension_CallExternal(int function, int argc, RValue* args, RValue* result)
{
    Extension_Call(function, argc, args, result);
}

void Extension_CallScript(int, int, RValue*, RValue*) {}

bool Extension_RunInitFunctions()
{
    ExtensionMain_started = true;
    return ExtensionMain_RunFunctions(true);
}

bool Extension_RunFinalFunctions()
{
    if (!ExtensionMain_started) return true;
    ExtensionMain_started = false;
    return ExtensionMain_RunFunctions(false);
}
