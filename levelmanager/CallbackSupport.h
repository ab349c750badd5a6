#pragma once
// What every script callback shares: its context (the calling level manager, the user word given at
// binding) and the reading of its argument list in script order. A callback trusts the number and
// kinds of its arguments: the binding checked the script's declaration against the callback's.
//
// Main thread only (callbacks run inside the level manager's calls into the script).

#include <cstdint>
#include <utility>

#include "base/strings/CStr.h"
#include "levelmanager/LevelManager.h"
#include "script/ScriptCompound.h"
#include "world/objects/Object.h"

namespace script_callbacks {

inline CScriptLevelManager& Manager(uintptr_t userWord) { return *reinterpret_cast<CScriptLevelManager*>(userWord); }

// The argument storage in order; a script passes what its declaration fixes, which the binding checked.
class CArgs {
public:
    explicit CArgs(CScriptArgumentList& list) : node_(list.GetHeadNode()), sentinel_(list.GetSentinel()) {}

    void* Next()
    {
        if (node_ == sentinel_)
            return nullptr;
        void* storage = node_->element->storage;
        node_ = node_->next;
        return storage;
    }
    const char* Str() { return static_cast<CStr*>(Next())->c_str(); }
    CStr& StrOut() { return *static_cast<CStr*>(Next()); }
    float Float() { return *static_cast<float*>(Next()); }
    float& FloatOut() { return *static_cast<float*>(Next()); }
    int32_t Long() { return *static_cast<int32_t*>(Next()); }

private:
    using NodePtr = decltype(std::declval<CScriptArgumentList&>().GetHeadNode());
    NodePtr node_;
    NodePtr sentinel_;
};

// The name of the object's prototype (its type), or its own name for a prototype without one.
inline const char* PrototypeName(const rts_object_c* object)
{
    const rts_object_c* prototype = object->get_prototype();
    return prototype != nullptr ? prototype->name.c_str() : object->name.c_str();
}

} // namespace script_callbacks
