/*
 * A list of variables, each either owned (deleted by Clear, Remove or a rebinding) or only
 * referenced. Lookups compare the precomputed FNV-style hash before the bytes of the name. A
 * one-entry cache keeps the index of the last hit. Each variable added by AddOwned gets the next
 * ordinal, starting at 1.
 */
#include "script/ScriptScope.h"

CScriptScope::CScriptScope(const CScriptScope& other) : name(other.name), m_lastOrdinal(other.m_lastOrdinal)
{
    m_entries.reserve(other.m_entries.size());
    for (const Entry& e : other.m_entries)
        m_entries.push_back({e.owned ? new CScriptCompound(*e.var) : e.var, e.owned, e.name, e.hash});
}

CScriptScope::~CScriptScope() { Clear(); }

void CScriptScope::Clear()
{
    for (Entry& e : m_entries)
        if (e.owned)
            delete e.var;
    m_entries.clear();
    // Index 0 is always a valid cache value, because IndexOf checks it against the size before
    // use.
    m_cache = 0;
}

namespace {

// Names are short: a plain loop beats a call of memcmp.
inline bool SameName(const std::string& a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < b.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

} // namespace

size_t CScriptScope::IndexOf(std::string_view varName, uint32_t hash) const
{
    // The cache is tried first, because repeated lookups of the same name are answered without a
    // scan.
    if (m_cache < m_entries.size() && m_entries[m_cache].hash == hash && SameName(m_entries[m_cache].name, varName))
        return m_cache;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].hash == hash && SameName(m_entries[i].name, varName)) {
            m_cache = i;
            return i;
        }
    }
    // SIZE_MAX stands for "not found" in Find, Remove and the Add methods.
    return SIZE_MAX;
}

CScriptCompound* CScriptScope::Find(std::string_view varName, uint32_t hash) const
{
    const size_t i = IndexOf(varName, hash);
    return i == SIZE_MAX ? nullptr : m_entries[i].var;
}

bool CScriptScope::Remove(std::string_view varName)
{
    const size_t i = IndexOf(varName);
    if (i == SIZE_MAX)
        return false;
    if (m_entries[i].owned)
        delete m_entries[i].var;
    m_entries.erase(m_entries.begin() + static_cast<ptrdiff_t>(i));
    // Erasing shifts the later indexes, so the cache is reset rather than left pointing at another
    // entry.
    m_cache = 0;
    return true;
}

CScriptCompound* CScriptScope::AddCopy(const CScriptCompound& var)
{
    return AddOwned(std::make_unique<CScriptCompound>(var));
}

CScriptCompound* CScriptScope::AddOwned(std::unique_ptr<CScriptCompound> var)
{
    // When the name is rejected, `var` still owns the variable and deletes it on return. The
    // ordinal is spent only on success.
    if (var->name.empty() || IndexOf(var->name) != SIZE_MAX)
        return nullptr;
    var->ordinal = ++m_lastOrdinal;
    CScriptCompound* raw = var.release();
    m_entries.push_back({raw, true, raw->name, ScriptNameHash(raw->name)});
    return raw;
}

bool CScriptScope::AddReference(CScriptCompound* var, std::string_view varName)
{
    if (varName.empty() || IndexOf(varName) != SIZE_MAX)
        return false;
    m_entries.push_back({var, false, std::string(varName), ScriptNameHash(varName)});
    return true;
}

void CScriptScope::BindReference(CScriptCompound* var, std::string_view varName)
{
    const size_t i = IndexOf(varName);
    if (i == SIZE_MAX) {
        m_entries.push_back({var, false, std::string(varName), ScriptNameHash(varName)});
        return;
    }
    Entry& e = m_entries[i];
    // The entry keeps its place in the list; only its variable and its ownership change.
    if (e.owned)
        delete e.var;
    e.var = var;
    e.owned = false;
}
