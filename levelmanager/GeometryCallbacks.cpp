// The callbacks that compute from their arguments alone (and the script's own random state): points
// on spheres, angles and directions, random numbers and number texts. RayOnSphere and Direction serve
// the orders too.

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "base/errors/ErrorLog.h"
#include "base/math/Angles.h"
#include "levelmanager/CallbackGroups.h"
#include "levelmanager/CallbackSupport.h"
#include "world/body/BodyMath.h"

namespace script_callbacks {

namespace {

void Fail(const char* message) { ErrorLog::Fatal(message); }

// Reads three floats and overwrites them with the answer of `convert`.
template <class F> void Convert3(CScriptArgumentList& list, F&& convert)
{
    CArgs args(list);
    float* x = static_cast<float*>(args.Next());
    float* y = static_cast<float*>(args.Next());
    float* z = static_cast<float*>(args.Next());
    const CVector3 answer = convert(CVector3(*x, *y, *z));
    *x = answer.x;
    *y = answer.y;
    *z = answer.z;
}

} // namespace

// ---- points on spheres

// Where the ray from p along the unit direction d meets the sphere (centre, radius): the smaller or the
// larger root. A ray that misses is fatal before a sphere wholly behind the origin is.
CVector3 RayOnSphere(const CVector3& p, const CVector3& d, const CVector3& centre, float radius, bool larger)
{
    const CVector3 e = centre - p;
    const float b = -2.0f * e.Dot(d);
    const float c = e.Dot(e) - radius * radius;
    const float disc = b * b - 4.0f * c;
    if (disc < 0.0f) {
        Fail("Nie ma rozwiazania");
        return p;
    }
    const float s = std::sqrt(disc);
    const float t1 = (-b - s) * 0.5f;
    const float t2 = (s - b) * 0.5f;
    if (t1 < 0.0f && t2 < 0.0f) {
        Fail("T1 < 0 && T2 < 0");
        return p;
    }
    return p + d * (larger ? t2 : t1);
}

CVector3 Direction(const CVector3& from, const CVector3& to)
{
    CVector3 d = to - from;
    d.Normalize(); // a zero vector ends the program: "Could not divide by zero!"
    return d;
}

void CalculatePointOnSphere(CScriptArgumentList& list, void*, uintptr_t)
{
    CArgs args(list);
    const float radius = args.Float();
    const float cx = args.Float(), cy = args.Float(), cz = args.Float();
    const float px = args.Float(), py = args.Float(), pz = args.Float();
    const float qx = args.Float(), qy = args.Float(), qz = args.Float();
    const CVector3 p(px, py, pz);
    const CVector3 exit = RayOnSphere(p, Direction(p, CVector3(qx, qy, qz)), CVector3(cx, cy, cz), radius, true);
    *static_cast<float*>(args.Next()) = exit.x;
    *static_cast<float*>(args.Next()) = exit.y;
    *static_cast<float*>(args.Next()) = exit.z;
}

void CalculateEndPoint(CScriptArgumentList& list, void*, uintptr_t)
{
    CArgs args(list);
    const float radius = args.Float();
    const float px = args.Float(), py = args.Float(), pz = args.Float();
    const float qx = args.Float(), qy = args.Float(), qz = args.Float();
    const CVector3 p(px, py, pz);
    const CVector3 exit = RayOnSphere(p, Direction(p, CVector3(qx, qy, qz)), CVector3(), radius, true);
    *static_cast<float*>(args.Next()) = exit.x;
    *static_cast<float*>(args.Next()) = exit.y;
    *static_cast<float*>(args.Next()) = exit.z;
}

// ---- angles

void DirToAlpha(CScriptArgumentList& list, void*, uintptr_t)
{
    Convert3(list, [](const CVector3& direction) { return rts_angles_of_direction(direction); });
}

void AlphaToDir(CScriptArgumentList& list, void*, uintptr_t)
{
    Convert3(list, [](const CVector3& angles) { return vector_from_angles(angles); });
}

// ---- numbers

void Random(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    CArgs args(list);
    const float min = args.Float();
    const float max = args.Float();
    uint32_t* state = Manager(userWord).randomState;
    state[0] = state[0] * 134775813u + 22695477u;
    state[1] = state[1] * 22695477u + 134775813u;
    const uint32_t r = (state[0] * state[1]) & 0xFFFFu;
    const long double exact = (static_cast<long double>(max) - static_cast<long double>(min)) *
                                  static_cast<long double>(r) * 0.0000152587890625L +
                              static_cast<long double>(min);
    float answer = static_cast<float>(exact);
    // A narrow range far from 0 can round up to max itself: the range is [min, max).
    if (min < max && answer >= max)
        answer = std::nextafter(max, min);
    *static_cast<float*>(result) = answer;
}

void itoa(CScriptArgumentList& list, void* result, uintptr_t)
{
    CArgs args(list);
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(args.Long()));
    *static_cast<CStr*>(result) = text;
}

} // namespace script_callbacks
