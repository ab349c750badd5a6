#pragma once
// The program callbacks a mission script reaches through procedures it declares `external`, in the
// order the level manager binds them. A callback whose name is in the table but that this program does
// not provide yet stays unbound, so a script that calls it gets the script error of an unbound
// external (code 79).
//
// Each callback carries the declaration it expects, checked when it is bound (the callback reads its
// arguments through bare storage pointers, so a declaration of other kinds would be read wrongly):
// one letter per parameter, then ':' and the result.
//   s f l   string, float, long read by the callback (passed by value or by reference)
//   S F L   the same written by the callback (must be passed by reference)
//   w       a 32-bit word read unchanged: long, unsigned or float
//   ?       a value of any basic kind, not read
//   result  v (void), s, f or l
// A long also accepts `unsigned` (both are 32-bit words).

#include <cstddef>
#include <cstdint>

#include "script/ScriptExternal.h"

class CScriptProcedure;

// What a callback reaches, marked on its row of the table.
enum class ScriptCallbackReach : uint8_t {
    // Reads or changes what this machine shows and who plays on it: the camera, the cursor, the
    // selection, the highlight and objective shown, the active environment and side, camera motions and
    // cut scenes. Its answers may differ between the machines of one game.
    kView,
    // Reads or changes only the world every machine shares (objects, sides, orders, the opponents, the
    // script's random state), or computes from its arguments alone.
    kWorld,
};

struct SScriptCallback {
    const char* name;
    ScriptExternalCallback callback; // null: not provided (left unbound)
    const char* signature;           // null when the callback is null
    ScriptCallbackReach reach;
};

// The number of callbacks, and the entry after which the math functions are bound.
constexpr std::size_t kScriptCallbackCount = 119;
constexpr std::size_t kMathFunctionsAfter = 95;

// The table in binding order (kScriptCallbackCount entries).
const SScriptCallback* ScriptCallbackTable();

// The declaration matches the signature (see above).
bool ScriptDeclarationMatches(const CScriptProcedure& procedure, const char* signature);
