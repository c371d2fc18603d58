#pragma once

#include "datafile/DataFile_Writer.h"

#include <cstdint>
#include <string>
#include <vector>

// EXTN: extension packages, each a list of files (a library with its initialisation and
// finalisation function names) and each file a list of functions scripts call by id. Every
// text is a string reference; an empty finalisation or initialisation name is written as 0.
struct TExtensionFunctionDesc
{
    std::string name, external;
    int32_t id = 0, kind = 0;
    int32_t returnType = 2;          // 1 text, else real
    std::vector<int32_t> arguments;  // per argument: 1 text, else real
};
struct TExtensionFileDesc
{
    std::string fileName, init, final;
    int32_t kind = 1;
    std::vector<TExtensionFunctionDesc> functions;
};
struct TExtensionDesc
{
    std::string name, second, third;
    std::vector<TExtensionFileDesc> files;
};
void DataFile_WriteEXTN(CDataFileWriter& file, const std::vector<TExtensionDesc>& packages);
