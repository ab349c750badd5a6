// The shared pieces of the script callbacks (CallbackSupport.h).

#include "levelmanager/CallbackSupport.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/strings/StrUtil.h"
#include "levelmanager/LevelManager.h"
#include "script/ScriptException.h"
#include "world/behaviour/Behaviour.h"
#include "world/body/PhysicalBody.h"
#include "world/level/Layout.h"
#include "world/objects/ObjectClass.h"
#include "world/objects/Species.h"

namespace script_callbacks {

namespace {

// A number read from the script's text as atoi reads it (leading blanks, one sign, digits), held at
// the ends of the 32-bit range instead of overflowing.
int32_t ReadNumber(const char* text)
{
    // Skips the same blanks that isspace accepts in the C locale.
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\v' || *text == '\f' || *text == '\r')
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    int64_t value = 0;
    // A negative number may reach 2147483648 so that negating it gives INT32_MIN. For example,
    // "-99999999999" returns -2147483648 and "3000000000" returns 2147483647.
    const int64_t limit = negative ? 2147483648LL : 2147483647LL;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        // Stopping at the limit keeps the 64-bit value from growing further. Any digits after that
        // point are ignored.
        if (value >= limit) {
            value = limit;
            break;
        }
    }
    // Text with no digits, such as "" or "-x", gives 0.
    return static_cast<int32_t>(negative ? -value : value);
}

} // namespace

float Finite(float value, const char* callback, const char* argument)
{
    // NaN and both infinities raise script error 32. Every other float, zero included, passes
    // unchanged.
    if (!std::isfinite(value)) {
        CScriptException error(32);
        char detail[128];
        // snprintf cuts the "callback: argument" detail to 127 characters.
        std::snprintf(detail, sizeof detail, "%s: %s", callback, argument);
        error.SetDetail(detail);
        throw error;
    }
    return value;
}

CVector3 ReadPoint(CArgs& args, const char* callback)
{
    // Separate statements fix the order of the reads as x, y, z. Reads placed as constructor
    // arguments would run in an unspecified order.
    const float x = Finite(args.Float(), callback, "x");
    const float y = Finite(args.Float(), callback, "y");
    const float z = Finite(args.Float(), callback, "z");
    return CVector3(x, y, z);
}

rts_object_c* FindPrototype(rts_layout_c* level, const char* side, const char* objectClass, const char* type)
{
    // The lookup narrows in three steps: the side first, then the class within that side, then the
    // type within that class.
    return level->find_species(side)->find_object_class(objectClass)->find_object(type);
}

bool HasPrefix(const rts_object_c* object, const char* prefix)
{
    // Only the prefix's length is compared, so "tank12" has the prefix "tank".
    return std::strncmp(object->get_name().c_str(), prefix, std::strlen(prefix)) == 0;
}

bool InRange(const rts_object_c* object, const char* prefix, int32_t min, int32_t max)
{
    // This skips the prefix's length without checking the characters. The name must be at least
    // that long, as a true HasPrefix ensures. For example, with name "unit7", prefix "unit" and
    // range [0, 7), 7 is not below 7, so the result is false.
    const int32_t n = ReadNumber(object->get_name().c_str() + std::strlen(prefix));
    return min <= n && n < max;
}

bool AtRest(const rts_object_c* object)
{
    rts_physical_object_c* body = object->get_body();
    // An object without a body counts as at rest.
    return body == nullptr || body->would_settle();
}

bool InGroup(const rts_object_c* object)
{
    // An object without a behaviour is never in a group.
    return object->get_behaviour() != nullptr && object->get_behaviour()->in_group();
}

bool IsKind(const rts_object_c* object, const char* type, const char* objectClass, const char* side)
{
    // The type compared is the prototype's name, or the object's own name when it has no
    // prototype.
    return StrCmpNoCase(PrototypeName(object), type) == 0 && StrCmpNoCase(object->get_class_name(), objectClass) == 0 &&
           StrCmpNoCase(object->get_species_name(), side) == 0;
}

bool OfSpecies(const rts_object_c* object, const char* species)
{
    return StrCmpNoCase(object->get_species_name(), species) == 0;
}

rts_object_c* FindIn(const rts_environment_c* environment, const char* name)
{
    // The walk returns the first match in list order. Objects later in the list with the same name
    // are never reached.
    for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
        if (StrCmpNoCase(o->get_name().c_str(), name) == 0)
            return o;
    return nullptr;
}

SObjectKind SObjectKind::Read(CArgs& args, Order order)
{
    SObjectKind kind;
    // The references bind to the struct's fields, so one sequence of reads serves both orders. For
    // kSideFirst, `first` is side and `last` is type. The class is always the middle name.
    const char*& first = order == kTypeFirst ? kind.type : kind.side;
    const char*& last = order == kTypeFirst ? kind.side : kind.type;
    first = args.Str();
    kind.objectClass = args.Str();
    last = args.Str();
    return kind;
}

} // namespace script_callbacks
