/*
 * Keeps a per-thread record of the files that get opened and turns such a record into a depfile.
 * Both read overloads share one template, which notes a path once its stream has opened. Creating
 * a log makes it the thread's current one and destroying it puts the former one back, so nested
 * logs must end in reverse order on the thread that made them. The depfile text is built and
 * checked before the target is opened, so a refused path leaves an existing depfile as it was.
 */
#include "datafile/DataFile_Inputs.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {
thread_local CDataFileInputLog* t_inputLog = nullptr;

std::string DataFileInputs_Escaped(const std::string& path)
{
    // The error_code overload reports failure without throwing; the path is then used as it was
    // given.
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(path, error);
    const std::string plain = error ? path : full.lexically_normal().string();
    std::string out;
    for (const char c : plain) {
        if (c == ' ' || c == '#') out += '\\';
        if (c == '$') out += '$';
        out += c;
    }
    return out;
}

template <class Bytes>
bool DataFileInputs_Read(const std::string& path, Bytes& out)
{
    out.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    DataFile_NoteInput(path);
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}
}  // namespace

CDataFileInputLog::CDataFileInputLog() : m_previous(t_inputLog)
{
    t_inputLog = this;
}

CDataFileInputLog::~CDataFileInputLog()
{
    t_inputLog = m_previous;
}

void DataFile_NoteInput(const std::string& path)
{
    CDataFileInputLog* log = t_inputLog;
    // Paths are compared as text, so "a.txt" and "./a.txt" are two entries.
    if (!log || std::find(log->m_paths.begin(), log->m_paths.end(), path) != log->m_paths.end()) return;
    log->m_paths.push_back(path);
}

bool DataFile_ReadInput(const std::string& path, std::string& out)
{
    return DataFileInputs_Read(path, out);
}

bool DataFile_ReadInput(const std::string& path, std::vector<uint8_t>& out)
{
    return DataFileInputs_Read(path, out);
}

bool DataFile_DepfileText(const std::string& output, const std::vector<std::string>& inputs,
                          std::string& text, std::string& why)
{
    // A line break ends a rule in a depfile and cannot be escaped.
    std::vector<std::string> all{output};
    all.insert(all.end(), inputs.begin(), inputs.end());
    for (const std::string& path : all)
        if (path.find_first_of("\r\n") != std::string::npos) {
            why = "a line break in the path " + path;
            return false;
        }
    text = DataFileInputs_Escaped(output) + ":";
    for (const std::string& path : inputs) text += " " + DataFileInputs_Escaped(path);
    text += "\n";
    return true;
}

bool DataFile_WriteDepfile(const std::string& path, const std::string& output,
                           const std::vector<std::string>& inputs, std::string& why)
{
    std::string text;
    if (!DataFile_DepfileText(output, inputs, text, why)) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        why = "cannot open " + path + " for writing";
        return false;
    }
    out.write(text.data(), std::streamsize(text.size()));
    // Closing flushes buffered bytes, so a late write failure shows in the stream state tested
    // next.
    out.close();
    if (!out) {
        why = "cannot write " + path;
        return false;
    }
    return true;
}
