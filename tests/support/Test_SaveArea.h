#pragma once

#include "Files/IO/LoadSave.h"

#include <memory>
#include <string>

class CTestEnv;

// A save area for the game named by the caller under a temporary $XDG_DATA_HOME, and a
// program folder beside it (the data file's folder and the working folder), for the length
// of a scope. Everything is removed at the end.
class CTestSaveArea
{
public:
    explicit CTestSaveArea(const char* gameName);
    ~CTestSaveArea();
    CTestSaveArea(const CTestSaveArea&) = delete;
    CTestSaveArea& operator=(const CTestSaveArea&) = delete;

    const std::string& Area() const { return m_area; }        // ends in '/'
    const std::string& Program() const { return m_program; }  // ends in '/'
    // The bytes of a file, or "<none>" when it cannot be read.
    static std::string Slurp(const std::string& path);
    static void Put(const std::string& path, const std::string& bytes);

private:
    std::string m_base, m_area, m_program, m_oldGameFile, m_oldWorking;
    std::unique_ptr<CTestEnv> m_xdg;
    const char* m_oldGameName = nullptr;
};

// While it lives, the save area is the only place a game may write: the option to write outside
// it is off, no folder is listed for writing and no parent game's area is open (an earlier test
// or game may have left any of them open); all three are given back as they were.
class CTestClosedSandbox
{
public:
    CTestClosedSandbox();
    ~CTestClosedSandbox();
    CTestClosedSandbox(const CTestClosedSandbox&) = delete;
    CTestClosedSandbox& operator=(const CTestClosedSandbox&) = delete;

private:
    bool m_outside = false;
    TWhitelist m_writes;
    std::string m_parent;
};
