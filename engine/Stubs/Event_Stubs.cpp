#include "Stubs/Event_Stubs.h"

// TODO(issue 6): the timeline registry gives the names.
const char* TimeLine_Name(int)
{
    return "<undefined>";
}
