#pragma once
// A list of variables searched by name: the global variables of a program.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "script/ScriptCompound.h"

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
