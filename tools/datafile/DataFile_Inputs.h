#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The files a build reads, so a build system can rebuild a data file when any of them changes.
// Every input file the writer opens goes through DataFile_ReadInput (or, when a library opens
// it, DataFile_NoteInput), which adds it to the log in effect on the calling thread, if any.

class CDataFileInputLog
{
public:
    // Takes effect on this thread until destroyed; the log it replaced then takes effect again.
    CDataFileInputLog();
    ~CDataFileInputLog();
    CDataFileInputLog(const CDataFileInputLog&) = delete;
    CDataFileInputLog& operator=(const CDataFileInputLog&) = delete;

    // The files opened, each once, in the order they were first opened.
    const std::vector<std::string>& Paths() const { return m_paths; }

private:
    friend void DataFile_NoteInput(const std::string& path);
    std::vector<std::string> m_paths;
    CDataFileInputLog* m_previous;
};

// Adds a file that was opened to the current log.
void DataFile_NoteInput(const std::string& path);
// Reads a whole file; false when it cannot be opened (out is then empty). A file opened is noted.
bool DataFile_ReadInput(const std::string& path, std::string& out);
bool DataFile_ReadInput(const std::string& path, std::vector<uint8_t>& out);

// A Make/Ninja depfile: "OUTPUT: INPUT INPUT ...", the paths made absolute, spaces and '#'
// escaped with a backslash and '$' doubled. Fails on a path holding a line break.
bool DataFile_DepfileText(const std::string& output, const std::vector<std::string>& inputs,
                          std::string& text, std::string& why);
bool DataFile_WriteDepfile(const std::string& path, const std::string& output,
                           const std::vector<std::string>& inputs, std::string& why);
