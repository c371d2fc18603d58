#include "Stubs/Event_Stubs.h"

// TODO(issue 5): the room and timeline registries give the names.
const char* Room_CurrentName()
{
    return "<undefined>";
}
const char* TimeLine_Name(int)
{
    return "<undefined>";
}
