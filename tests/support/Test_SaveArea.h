#pragma once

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
