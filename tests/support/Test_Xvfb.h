#pragma once

#include <string>

// An X server of the test's own (Xvfb) on a display no other server uses, for the tests that
// need a real window system (the clipboard, window titles). It is ready when the constructor
// returns: the server names its display once it accepts clients, so nothing waits on a clock.
// Stopped, by its process id, with the object.
class CTestXvfb
{
public:
    // Extra server arguments, such as "-dpi 120".
    explicit CTestXvfb(const std::string& arguments = "");
    ~CTestXvfb();
    CTestXvfb(const CTestXvfb&) = delete;
    CTestXvfb& operator=(const CTestXvfb&) = delete;

    bool Running() const { return !m_display.empty(); }
    // ":N" while running; why the server could not start otherwise.
    const std::string& Display() const { return m_display; }
    const std::string& Why() const { return m_why; }

private:
    std::string m_display;
    std::string m_why;
    std::string m_pid;
};

// Runs a shell command line and returns what it printed on standard output.
std::string Test_CommandOutput(const std::string& command);
