#include "Files/javascript/JS_Runtime.h"

#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_Variable.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
bool JSStubs_IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

double JSStubs_ParseNumber(const char* text)
{
    const char* begin = text;
    while (JSStubs_IsSpace(*begin)) ++begin;
    const char* end = begin + std::strlen(begin);
    while (end > begin && JSStubs_IsSpace(end[-1])) --end;
    const size_t n = static_cast<size_t>(end - begin);
    if (n == 0) return 0.0;
    if (n > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) {
        double v = 0;
        for (const char* p = begin + 2; p < end; ++p) {
            const char c = *p;
            int d = (c >= '0' && c <= '9')   ? c - '0'
                    : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                             : -1;
            if (d < 0) return NAN;
            v = v * 16 + d;
        }
        return v;
    }
    const char* p = begin;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (static_cast<size_t>(end - p) == 8 && std::strncmp(p, "Infinity", 8) == 0)
        return negative ? -INFINITY : INFINITY;
    // Only plain decimal forms: the C library would also take "inf", "nan" and hex floats.
    for (const char* q = p; q < end; ++q) {
        if (!((*q >= '0' && *q <= '9') || *q == '.' || *q == 'e' || *q == 'E' || *q == '+' || *q == '-'))
            return NAN;
    }
    char buffer[128];
    if (n >= sizeof buffer) return NAN;
    std::memcpy(buffer, begin, n);
    buffer[n] = 0;
    char* stop = nullptr;
    const double v = std::strtod(buffer, &stop);
    return (stop == buffer + n) ? v : NAN;
}
}  // namespace

// TODO(the object-runtime issue): objects convert through their primitive value; plain
// objects have none yet and give NaN.
double JS_ToNumber(const RValue* value)
{
    switch (value->Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            return value->m_real;
        case VALUE_INT32:
            return value->m_i32;
        case VALUE_INT64:
            return static_cast<double>(value->m_i64);
        case VALUE_STRING: {
            const char* text = RValue_GetStringPtr(value);
            return text ? JSStubs_ParseNumber(text) : 0.0;
        }
        case VALUE_NULL:
            return 0.0;
        default:
            return NAN;
    }
}

// TODO(the object-runtime issue): property hooks and prototype rules of the object runtime; for
// now a property is the object's own named variable, else its prototypes' in turn.
void JS_GetProperty(ZVObjectBase* object, RValue* result, const char* name)
{
    RValue_InitUnset(result);
    int guard = 0;
    for (ZVObjectBase* o = object; o && guard < 1000; o = o->m_prototype, ++guard) {
        const int32_t id = Variable_FindIdForObject(o, name);
        if (id < 0) continue;
        RValue* v = o->m_slots ? (uint32_t(id) < o->m_slotCapacity ? &o->m_slots[id] : nullptr) : o->FindMapNode(id);
        if (v && v->Kind() != VALUE_UNSET) {
            RValue::InitCopy(result, v);
            return;
        }
    }
}
bool JS_IsCallable(const RValue* value)
{
    return value->Kind() == VALUE_OBJECT && value->m_obj &&
           value->m_obj->m_objectKind == OBJECT_KIND_SCRIPTREF;
}
// TODO(the object-runtime issue): code references run through the call layer; built-ins are
// called with the object as self and other.
int JS_CallValue(ZVObjectBase* self, RValue* result, const RValue* function, int argc, RValue* args)
{
    if (!JS_IsCallable(function)) return 1;
    auto* ref = static_cast<CScriptRef*>(function->m_obj);
    if (ref->m_native) {
        CInstance* as = reinterpret_cast<CInstance*>(self);
        ref->m_native(*result, as, as, argc, args);
    }
    return 0;
}

// TODO(the text-and-data-objects issue): regular expressions.
void JS_RegExp_Free(void*, void*) {}
// TODO(the object-runtime issue): calls of accessor functions.
void JS_CallGetter(ZVObjectBase*, ZVObjectBase*, RValue* result) { RValue_InitUnset(result); }
void JS_CallSetter(ZVObjectBase*, ZVObjectBase*, const RValue*) {}
