#pragma once
// The data model of the script language: type definitions, type references with array dimensions,
// variables (compounds) with their storage, and scopes of variables.

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/strings/CStr.h"

// Identifiers of the five basic types; structure types have id 0.
enum EScriptTypeId : int32_t {
    kScriptTypeStruct = 0,
    kScriptTypeFloat = 1,
    kScriptTypeLong = 2,
    kScriptTypeUnsigned = 3,
    kScriptTypeChar = 4,
    kScriptTypeString = 5,
};

// The form of a declared thing.
enum EScriptForm : int32_t {
    kScriptFormPlain = 1,
    kScriptFormArray = 2,
    kScriptFormIndexed = 3, // an element list indexed by position (no declaration produces it)
    kScriptFormList = 4,    // declared with "<>"
};

class CScriptTypeDef;

// The type of one declared thing: a type definition, a form and, for an array, its dimensions.
class CScriptTypeRef {
public:
    CScriptTypeRef() = default;
    CScriptTypeRef(const CScriptTypeDef* def, int32_t form, std::string name = {})
        : def(def), form(form), name(std::move(name))
    {}

    const CScriptTypeDef* def = nullptr;
    int32_t form = kScriptFormPlain;
    std::string name;
    std::vector<int32_t> dims; // array dimension sizes, in declaration order

    // The number of elements of an array (product of the dimensions).
    int64_t ElementCount() const;
    // The number of variables an instance of this reference is made of.
    int64_t Cells() const;
};

// One entry of a program's type table.
class CScriptTypeDef {
public:
    CScriptTypeDef(std::string name, int32_t id, int32_t size) : name(std::move(name)), id(id), size(size) {}

    std::string name;
    int32_t id;
    int32_t size;
    std::vector<CScriptTypeRef> members; // of a structure, in declaration order
    int32_t reserved = 0;
    int64_t cells = 1; // variables that one plain instance is made of (itself and its members)

    bool IsBasic() const { return members.empty() && id != 0; }
};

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

// The hash by which scopes compare names before their bytes.
inline uint32_t ScriptNameHash(std::string_view name)
{
    uint32_t h = 2166136261u;
    for (char c : name)
        h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h;
}

// A list of variables, each owned or merely referenced, searched by name with a one-entry cache.
class CScriptScope {
public:
    CScriptScope() = default;
    CScriptScope(const CScriptScope& other); // owned variables deep-copied, references kept
    CScriptScope& operator=(const CScriptScope&) = delete;
    ~CScriptScope();

    CScriptCompound* Find(std::string_view name) const { return Find(name, ScriptNameHash(name)); }
    CScriptCompound* Find(std::string_view name, uint32_t hash) const;
    bool Remove(std::string_view name);
    // Adds a copy of `var` under its own name: null when the name is empty or already present.
    CScriptCompound* AddCopy(const CScriptCompound& var);
    // Takes ownership of a new variable under its own name: null (and the variable deleted) when the
    // name is empty or already present.
    CScriptCompound* AddOwned(std::unique_ptr<CScriptCompound> var);
    // Adds a variable that the scope does not own; false when the name is present.
    bool AddReference(CScriptCompound* var, std::string_view name);
    // Binds `name` to `var` (not owned), replacing whatever the name held.
    void BindReference(CScriptCompound* var, std::string_view name);
    void Clear();
    size_t Count() const { return m_entries.size(); }
    CScriptCompound* At(size_t i) const { return m_entries[i].var; }

    std::string name;

private:
    struct Entry {
        CScriptCompound* var;
        bool owned;
        std::string name;
        uint32_t hash;
    };
    size_t IndexOf(std::string_view name) const { return IndexOf(name, ScriptNameHash(name)); }
    size_t IndexOf(std::string_view name, uint32_t hash) const;

    std::vector<Entry> m_entries;
    mutable size_t m_cache = 0;
    int32_t m_lastOrdinal = 0;
};

// What evaluating a node yields.
class CScriptValue {
public:
    enum : int32_t { kNone = 0, kConstant = 1, kTemporary = 2, kCopy = 3, kReference = 4 };

    CScriptValue() = default;
    CScriptValue(const CScriptValue&) = delete;
    CScriptValue& operator=(const CScriptValue&) = delete;
    CScriptValue(CScriptValue&& other) noexcept { Take(other); }
    CScriptValue& operator=(CScriptValue&& other) noexcept
    {
        if (this != &other) {
            Clear();
            Take(other);
        }
        return *this;
    }
    ~CScriptValue() { Clear(); }

    void Clear()
    {
        if (kind == kTemporary || kind == kCopy)
            delete var;
        kind = kNone;
        var = nullptr;
        elementIndex = 0;
        elementFlag = 0;
    }
    void SetOwned(int32_t k, CScriptCompound* v)
    {
        Clear();
        kind = k;
        var = v;
    }
    void SetBorrowed(int32_t k, CScriptCompound* v)
    {
        Clear();
        kind = k;
        var = v;
    }

    int32_t kind = kNone;
    CScriptCompound* var = nullptr;
    uint32_t elementIndex = 0;
    uint8_t elementFlag = 0;

private:
    void Take(CScriptValue& other)
    {
        kind = other.kind;
        var = other.var;
        elementIndex = other.elementIndex;
        elementFlag = other.elementFlag;
        other.kind = kNone;
        other.var = nullptr;
    }
};
