#pragma once
// The form of a program callback bound to a procedure that a script declares `external`.
//
// The callback receives the argument list (one cell per parameter, in parameter order, each pointing
// at the storage of that parameter: float, int32_t (long), uint32_t (unsigned), int8_t (char) or a
// CStr (string); for a parameter passed by reference, the caller's own variable), the storage of the
// procedure's result (null when it returns nothing; the callback writes the result there) and the
// user word given when the callback was bound.

#include <cstdint>
#include <utility>

#include "base/containers/CList.h"
#include "base/strings/CStr.h"

struct SScriptArgument {
    void* storage;
};

using CScriptArgumentList = CList<SScriptArgument>;

using ScriptExternalCallback = void (*)(CScriptArgumentList& arguments, void* result, uintptr_t userWord);

// The storage of argument `index` (0 = the first), or null past the last.
inline void* ScriptArgumentAt(const CScriptArgumentList& arguments, int32_t index)
{
    auto* node = arguments.GetHeadNode();
    for (; index > 0 && node != arguments.GetSentinel(); --index)
        node = node->next;
    return node == arguments.GetSentinel() ? nullptr : node->element->storage;
}

// Reads a callback's argument storage in parameter order. A callback trusts the number and kinds of its
// arguments: the binding checked the script's declaration against the callback's.
class CScriptArgumentReader {
public:
    explicit CScriptArgumentReader(CScriptArgumentList& list) : node_(list.GetHeadNode()), sentinel_(list.GetSentinel())
    {}

    // The next argument's storage, or null past the last.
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
