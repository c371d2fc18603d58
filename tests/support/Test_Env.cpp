/*
 * Overrides an environment variable for a scope, noting whether it existed so that an empty value
 * is told from an unset one.
 */
#include "support/Test_Env.h"

#include "os/Process.h"

CTestEnv::CTestEnv(const char* name, const char* value)
    : m_name(name), m_had(Process_HasEnv(name)), m_old(Process_GetEnv(name))
{
    Process_SetEnv(name, value);
}

CTestEnv::~CTestEnv()
{
    Process_SetEnv(m_name, m_had ? m_old.c_str() : nullptr);
}
