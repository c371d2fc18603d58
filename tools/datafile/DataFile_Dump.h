#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A listing of a data file: one line per chunk (tag, payload offset and size), then, for
// chunks that hold a list of records, one line per entry with its index and name ("-" for an
// empty slot, "?" when the record has no readable name). False, with the reason, when the
// container itself is damaged; a chunk that is not a list is listed without entries.
bool DataFile_Dump(const std::vector<uint8_t>& file, std::string& out, std::string& why);
