#pragma once

#include <cstdint>

class CInstance;

// Motion planning: straight-line and potential-field steps and paths towards a goal, and the
// table of planning grids (a grid id is its slot). A bad grid id or an empty slot does nothing;
// cells outside a grid are ignored. Every step and path routine answers true when the goal
// is reached (a path: when one to the goal was found). target is -3 to test against every
// instance (solid ones only unless checkAll) or an object or instance to test against alone.
// A path search leaves the instance's position and direction as they were; a missing
// instance or path, or a goal that is not a finite position, answers false.
bool Motion_LinearStep(CInstance* self, float xgoal, float ygoal, float stepSize, int32_t target,
                       bool checkAll);
bool Motion_PotentialStep(CInstance* self, float xgoal, float ygoal, float stepSize, int32_t target,
                          bool checkAll);
bool Motion_LinearPath(CInstance* self, int32_t path, float xgoal, float ygoal, float stepSize,
                       int32_t target, bool checkAll);
bool Motion_PotentialPath(CInstance* self, int32_t path, float xgoal, float ygoal, float stepSize,
                          float factor, int32_t target, bool checkAll);
// Each number is raised to at least 1 (a number that is not one becomes 1).
void Motion_PotentialSettings(float maxRotation, float rotationStep, float ahead, bool onSpot);
// The potential-field settings: degrees, degrees, steps; they start at 30, 10, 3 and on.
struct TMotionPotentialSettings
{
    float maxRotation, rotationStep, ahead;
    bool onSpot;
};
TMotionPotentialSettings Motion_GetPotentialSettings();
// Degrees from (x1, y1) towards (x2, y2), counter-clockwise on the screen, 0..360; 0 for one point.
float Motion_Direction(float x1, float y1, float x2, float y2);

// The id of a new grid with every cell free (the first empty slot, or a new one at the end).
// A size it cannot hold (fewer than one column, row or pixel a cell, more than 2^24 cells) is
// reported and answers -1 with nothing made.
int32_t MPGrid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth,
                      int32_t cellHeight);
void MPGrid_Destroy(int32_t id);
// At shutdown: every grid and the search's storage.
void Motion_FreeAllGrids();
int32_t Motion_GridCount();  // grids that exist
void MPGrid_ClearAll(int32_t id);
void MPGrid_AddCell(int32_t id, int32_t h, int32_t v);
void MPGrid_ClearCell(int32_t id, int32_t h, int32_t v);
void MPGrid_AddRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void MPGrid_ClearRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void MPGrid_AddInstance(int32_t id, CInstance* instance, bool precise);
// The cell's value (0 free, -1 blocked); -1 for a bad id.
int32_t MPGrid_GetCell(int32_t id, int32_t h, int32_t v);
// Searches the grid for a way from start to goal and writes it into the path (CGrid::FindPath);
// false for a bad grid or path id.
bool MPGrid_Path(int32_t id, int32_t path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal,
                 bool allowDiagonal);
void MPGrid_Draw(int32_t id);
// Copies the cells into the data-structure grid as reals. A missing grid of either kind or a
// size that differs is reported (the game goes on) and answers false.
bool MPGrid_ToDSGrid(int32_t id, int32_t dsGrid);
