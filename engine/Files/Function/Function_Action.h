#pragma once

// The drag-and-drop actions' relative flag for the action being run; event dispatch clears it
// around each event's code (argument_relative reads it).
extern bool g_actionRelative;
