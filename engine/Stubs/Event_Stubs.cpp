#include "Stubs/Event_Stubs.h"

// TODO(issue 5): the room registry gives the name.
const char* Room_CurrentName()
{
    return "<undefined>";
}
