#pragma once

// The platform-service family and its parts of the start-up tables.

// Registers the platform-service built-ins, in start-up order.
void Zuvo_RegisterFunctions();

// Registers the read-only platform variables os_type, os_device, os_version, os_browser,
// browser_width and browser_height; called last by the game-wide variable registration.
void Zuvo_RegisterVariables();
// Appends the further os_* constants and the device_*, browser_*, kbv_*, asset_*,
// ds_type_*, achievement_*, leaderboard_* and of_challenge_* families; called last by the
// built-in constant set-up.
void Platform_AddConstants();
// Lets the platform services finish their queued requests; they may fire their own
// asynchronous events (the asynchronous phase calls it first).
void Zuvo_FinishRequests();
