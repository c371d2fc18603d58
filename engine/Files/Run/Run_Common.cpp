/*
 * Resets g_common: wholly in Common_Init, only the game id and application surface fields in
 * Common_Free.
 */
#include "Files/Run/Run_Common.h"

void Common_Init()
{
    g_common = TCommonState();
}

void Common_Free()
{
    g_common.gameId = 0;
    g_common.appSurface = 0xFEEEDEAD;
    g_common.appSurfaceWidth = g_common.appSurfaceHeight = -1;
    g_common.requestedAppSurfaceWidth = g_common.requestedAppSurfaceHeight = -1;
}
