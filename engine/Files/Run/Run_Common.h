#pragma once

#include "Main/Quillborn_Settings.h"  // g_common, a part of the run's settings

#include <cstdint>
#include <string>

void Common_Init();
void Common_Free();
