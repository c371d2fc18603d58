#pragma once

#include <cstdint>
#include <vector>

class CDS_Grid;

// The comma-separated text reader behind load_csv. Lines end with CR, LF or CR LF; fields
// are separated by commas; a field in double quotes may hold commas, and a doubled double
// quote in it stands for one.

// A new grid of strings, as wide as the first line has fields and as high as the text has
// lines: the file read from the save area when it is there, else from the program folder.
// -1 when it is in neither or holds no line. Cells no field reaches keep the real 0.
int32_t CSV_LoadToGrid(const char* name);
// The line count: CR LF is one line end, a lone LF after a text ending in CR LF adds one
// empty line, and a text ending in a lone LF has one more (empty) line.
int32_t CSV_CountLines(const char* text);
// Cuts text in place into at most count lines; a slot no line starts in is null.
std::vector<char*> CSV_SplitLines(char* text, int32_t count);
int32_t CSV_CountFields(const char* line);
// Fills the grid row by row; null lines leave their row as it is. False when there is no grid.
bool CSV_FillGrid(const std::vector<char*>& lines, int32_t gridId);
// Sets one cell to a string of text; a missing grid or text, or a cell outside, is ignored.
void Support_GridSetString(CDS_Grid* grid, int32_t column, int32_t row, const char* text);
