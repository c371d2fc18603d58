#pragma once

#include <string>

// The machine's identifier: the first line of /etc/machine-id (else of
// /var/lib/dbus/machine-id), trimmed; "NOT SUPPORTED" when neither can be read.
std::string Platform_GetUDID();
