#pragma once

// An in-memory stream. A script record could hold its source in one; none ever does here.
class MemoryStream
{
public:
    virtual ~MemoryStream() = default;
};
