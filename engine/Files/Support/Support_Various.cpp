/*
 * Turns comma-separated text into a grid of strings. The loader reads the whole file into one
 * buffer, counts its lines, cuts the buffer in place into line pointers, sizes the grid from the
 * line count and the first line's fields, and then fills it cell by cell. Counting fields and
 * filling cells follow the same quote rules, so a change to one must be made to the other, or the
 * width no longer fits the fields.
 */
#include "Files/Support/Support_Various.h"

#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/IO/LoadSave.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Grid.h"
#include "Platform/MemoryManager.h"

#include <cstring>
#include <string>

int32_t CSV_CountLines(const char* text)
{
    if (!text || !*text) return 0;
    int32_t lines = 0;
    bool afterCr = false;
    for (const char* p = text; *p; ++p) {
        if (*p == '\r') {
            if (!afterCr) ++lines;
            // The flag outlives a following LF and falls only at an ordinary character, so CR LF
            // is one line end: "a\r\nb" gives 2 and "a\r\n" gives 1.
            afterCr = true;
        } else if (*p == '\n') {
            if (!afterCr) ++lines;
        } else {
            afterCr = false;
        }
    }
    return afterCr ? lines : lines + 1;
}

// The slots point into text, which must outlive them. An empty line between others takes no slot:
// "a\n\nb" with count 3 gives a, b and null.
std::vector<char*> CSV_SplitLines(char* text, int32_t count)
{
    std::vector<char*> slots(count > 0 ? size_t(count) : 0, nullptr);
    int32_t done = 0;
    bool afterCr = false, atStart = true;
    char* p = text;
    for (; *p && done < count; ++p) {
        if (*p == '\r') {
            *p = 0;
            if (!afterCr && !atStart) ++done;
            afterCr = true;
            atStart = false;
        } else if (*p == '\n') {
            *p = 0;
            if (!afterCr && !atStart) ++done;
            atStart = true;
            afterCr = false;
        } else {
            if (afterCr || atStart) slots[size_t(done)] = p;
            afterCr = atStart = false;
        }
    }
    const bool insideLine = !afterCr && !atStart;
    // After a closing line end the next slot gets the terminator, an empty line: "a\n" with count
    // 2 gives "a" and "".
    if (!insideLine && done < count && !slots[size_t(done)]) slots[size_t(done)] = p;
    return slots;
}

int32_t CSV_CountFields(const char* line)
{
    int32_t count = 1;
    bool quoted = false, afterComma = false;
    for (const char* p = line; *p; ++p) {
        if (*p == ',') {
            if (!quoted) {
                ++count;
                afterComma = true;
                continue;
            }
        } else if (*p == '"') {
            // A quote closes only before a comma or the end and opens only at the start of a
            // field, so "a,b",c counts 2.
            if (quoted && (p[1] == ',' || p[1] == 0))
                quoted = false;
            else if (p == line || afterComma)
                quoted = true;
        }
        afterComma = false;
    }
    return count;
}

void Support_GridSetString(CDS_Grid* grid, int32_t column, int32_t row, const char* text)
{
    if (!grid || !text || !grid->InRange(column, row)) return;
    RValue value;
    RValue_CreateString(&value, text);
    grid->SetCell(column, row, &value);
    RValue_Free(&value);
}

bool CSV_FillGrid(const std::vector<char*>& lines, int32_t gridId)
{
    CDS_Grid* grid = g_dsGrids.Get(gridId);
    if (!grid) return false;
    bool pending = false;  // not reset between fields: a lone quote waits for the next one
    for (size_t r = 0; r < lines.size(); ++r) {
        const char* line = lines[r];
        // A row no line was recorded for keeps its cells.
        if (!line) continue;
        std::string field;
        int32_t column = 0;
        bool quoted = false, afterComma = false;
        for (const char* p = line; *p; ++p) {
            if (*p == ',' && !quoted) {
                Support_GridSetString(grid, column++, int32_t(r), field.c_str());
                field.clear();
                afterComma = true;
                continue;
            }
            // Opening and closing quotes are dropped. Of the others, the first only sets pending
            // and the second adds one quote, so "x ""y"" z" gives x "y" z.
            if (*p == '"') {
                if (quoted && (p[1] == ',' || p[1] == 0))
                    quoted = false;
                else if (p == line || afterComma)
                    quoted = true;
                else if (pending)
                    field += '"', pending = false;
                else
                    pending = true;
            } else {
                field += *p;
            }
            afterComma = false;
        }
        Support_GridSetString(grid, column, int32_t(r), field.c_str());
    }
    return true;
}

int32_t CSV_LoadToGrid(const char* name)
{
    if (!name) return -1;
    size_t size = 0;
    char* text = nullptr;
    if (LoadSave_SaveFileExists(name))
        text = LoadSave_ReadSaveFile(name, &size);
    else if (LoadSave_BundleFileExists(name))
        text = LoadSave_ReadBundleFile(name, &size);
    if (!text) return -1;
    // A zero byte inside ends the text, as for any other text read whole.
    const int32_t count = CSV_CountLines(text);
    int32_t id = -1;
    if (count > 0) {
        const std::vector<char*> lines = CSV_SplitLines(text, count);
        const int32_t width = lines[0] ? CSV_CountFields(lines[0]) : 1;
        id = DS_GridCreate(width, count);
        if (!CSV_FillGrid(lines, id)) id = -1;
    }
    // Freed only now, because lines points into this buffer until the grid is filled.
    MemoryManager::Free(text);
    return id;
}
