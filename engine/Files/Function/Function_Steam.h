#pragma once

// The Steam family. Its registrar first starts Steam (when the data file carries an app id),
// then registers the 82 steam_* built-ins in start-up order.
void Steam_RegisterBuiltins();
