#pragma once

// A bytecode code record. Compiled games bind none; only the type is needed so far.
class CCode
{
public:
    virtual ~CCode() = default;
};
