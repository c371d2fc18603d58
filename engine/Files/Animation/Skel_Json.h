#pragma once

#include <cstddef>
#include <memory>
#include <string>

class CSkelAtlas;
class CSkelData;

// Reads skeleton data from the JSON text of a skeleton file (docs/skeletons.md), finding
// every image an attachment shows in the atlas. Every name, index and count the text gives is
// checked before use; a text that fails a check gives no data and the reason.
class CSkelJsonReader
{
public:
    explicit CSkelJsonReader(const CSkelAtlas* atlas) : m_atlas(atlas) {}

    // length bytes of text, no terminator needed. Null on failure (see Error).
    std::unique_ptr<CSkelData> Read(const char* text, size_t length);
    const std::string& Error() const { return m_error; }

private:
    const CSkelAtlas* m_atlas;
    std::string m_error;
};
