#include "Stubs/Event_Stubs.h"

// TODO(issue 5): event dispatch keeps the context; the object, room and timeline registries
// give the names.
TEventContext& Event_CurrentContext()
{
    static TEventContext context;
    return context;
}
const char* Object_Name(int)
{
    return "<undefined>";
}
const char* Room_CurrentName()
{
    return "<undefined>";
}
const char* TimeLine_Name(int)
{
    return "<undefined>";
}
