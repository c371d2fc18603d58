#pragma once

// The engine generator lives with the other random routines.
#include "Files/Support/Support_Random.h"
