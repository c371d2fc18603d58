#pragma once

#include <string>

// Sets (or, with a null value, removes) one environment variable for the life of the object,
// and puts back what was there before.
class CTestEnv
{
public:
    CTestEnv(const char* name, const char* value);
    ~CTestEnv();
    CTestEnv(const CTestEnv&) = delete;
    CTestEnv& operator=(const CTestEnv&) = delete;

private:
    const char* m_name;
    bool m_had;
    std::string m_old;
};
