#include "support/Test_Xvfb.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {
std::string TestXvfb_ReadLine(std::FILE* in)
{
    std::string line;
    for (int c = std::fgetc(in); c != EOF && c != '\n'; c = std::fgetc(in)) line += char(c);
    return line;
}

bool TestXvfb_IsNumber(const std::string& text)
{
    if (text.empty()) return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}
}  // namespace

CTestXvfb::CTestXvfb(const std::string& arguments)
{
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) {
        m_why = "Xvfb is not installed (scripts/setup.sh installs it)";
        return;
    }
    // The shell prints the server's id at once; the server writes its display number on
    // descriptor 3 once it takes clients, or closes it when it cannot start. It must not reset
    // when its last client goes: a test that closes its window and opens another would race
    // the reset.
    const std::string command = "Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 640x480x24 " + arguments +
                                " 3>&1 1>/dev/null 2>&1 & echo $!";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        m_why = "the shell could not be started";
        return;
    }
    m_pid = TestXvfb_ReadLine(pipe);
    const std::string display = TestXvfb_ReadLine(pipe);
    pclose(pipe);
    if (!TestXvfb_IsNumber(m_pid)) {
        m_pid.clear();
        m_why = "Xvfb could not be started";
        return;
    }
    if (!TestXvfb_IsNumber(display)) {
        m_why = "Xvfb stopped before it took clients";
        return;
    }
    m_display = ":" + display;
}

CTestXvfb::~CTestXvfb()
{
    if (!m_pid.empty()) std::system(("kill " + m_pid + " 2>/dev/null").c_str());
}

std::string Test_CommandOutput(const std::string& command)
{
    std::string out;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    for (int c = std::fgetc(pipe); c != EOF; c = std::fgetc(pipe)) out += char(c);
    pclose(pipe);
    return out;
}
