#pragma once
// A variable of the script language with its storage.

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/strings/CStr.h"
#include "script/ScriptTypeDef.h"

// A variable; also the form of constants, parameters, members, array and list elements. A plain
// variable of a basic type holds its value in storage of its own, or in storage bound from outside
// (the caller's variable of an embedding call) while such a binding lasts.
class CScriptCompound {
public:
    // Creates the variable and its storage: a zero value, the members of a structure, the elements
    // of an array; lists start empty.
    CScriptCompound(const CScriptTypeRef& type, std::string name = {});
    // An unnamed plain variable of a basic type (an operator's result), made without copying a type
    // reference.
    explicit CScriptCompound(const CScriptTypeDef* basic);
    CScriptCompound(const CScriptCompound& other);
    CScriptCompound& operator=(const CScriptCompound&) = delete;
    virtual ~CScriptCompound();

    // Every operator result is a new variable: freed blocks are kept for reuse.
    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size);

    // Becomes a deep copy of `other` (name, ordinal, type, value, elements).
    virtual void CopyFrom(const CScriptCompound& other);
    // Assigns the value of `source` by the conversion rules of the language; throws
    // CScriptException 40 (types that do not convert) or 41 (arrays of different shapes).
    virtual void Assign(const CScriptCompound& source);

    bool IsArray() const { return type.form == kScriptFormArray; }
    bool IsList() const { return type.form == kScriptFormList; }
    bool IsIndexed() const { return type.form == kScriptFormIndexed; }
    bool IsPlain() const { return type.form == kScriptFormPlain; }
    bool IsBasicValue() const { return type.form == kScriptFormPlain && type.def->IsBasic(); }
    int32_t TypeId() const { return type.def->id; }
    const std::string& TypeName() const;

    void ReleaseStorage();

    // Storage of a plain basic value (ids 1-4: 4 bytes or one byte; id 5: a CStr object).
    void* Storage() const { return m_storage; }
    float& F() const { return *static_cast<float*>(m_storage); }
    int32_t& L() const { return *static_cast<int32_t*>(m_storage); }
    uint32_t& U() const { return *static_cast<uint32_t*>(m_storage); }
    int8_t& C() const { return *static_cast<int8_t*>(m_storage); }
    CStr& S() const { return *static_cast<CStr*>(m_storage); }

    // Makes the value live in outside storage of the same basic type until UnbindStorage.
    void BindStorage(void* storage) { m_storage = storage; }
    void UnbindStorage() { m_storage = OwnStorage(); }

    CScriptTypeRef type;
    std::vector<std::unique_ptr<CScriptCompound>> elements; // members, array or list elements
    // A list's keys, one per element: the key of an element added through v[k] += x, kNoKey for one
    // copied in from another list.
    static constexpr int64_t kNoKey = INT64_MIN;
    std::vector<int64_t> keys;
    std::string name;
    int32_t ordinal = 0;

private:
    void AllocateStorage();
    void* OwnStorage() const;

    union {
        float f;
        int32_t l;
        uint32_t u;
        int8_t c;
    } m_inline{};
    CStr* m_string = nullptr; // own string storage of a string variable
    void* m_storage = nullptr;
};

// Variables copied or assigned one by one since the counter was last read: the interpreter charges
// this work to its step budget, so that copying large arrays and scopes counts as it costs.
inline thread_local uint64_t g_scriptCopyWork = 0;
