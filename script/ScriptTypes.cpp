/*
 * Sizes type references, and builds, copies, assigns and frees runtime variables (compounds) and
 * the named scopes that hold them. A compound builds its storage from its type reference when
 * constructed: a plain basic value lives in an inline cell or a heap text, a structure or array
 * holds one child compound per member or element, and lists start empty. Freed compound blocks are
 * recycled through a per-thread free list unless an address sanitizer is active. A scope keeps
 * entries in insertion order; each entry either owns its compound or only refers to it. Names are
 * found by hash and then by text, with the last hit tried first.
 */
#include "script/ScriptTypes.h"

#include "script/ScriptConvert.h"
#include "script/ScriptException.h"

int64_t CScriptTypeRef::ElementCount() const
{
    // An empty dims gives 1, so a reference with no dimensions counts as a single element.
    int64_t count = 1;
    for (int32_t d : dims)
        count *= d;
    return count;
}

int64_t CScriptTypeRef::Cells() const
{
    const int64_t one = def->cells;
    // An array counts one variable for itself plus one instance per element. For example, dims
    // {2,3} of a type with cells 4 gives 1 + 6*4 = 25. Any other form counts one instance.
    return form == kScriptFormArray ? 1 + ElementCount() * one : one;
}

// ---------------------------------------------------------------------------------------------------
// CScriptCompound

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kReuseBlocks = false; // let the sanitizer see every use after free
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kReuseBlocks = false;
#else
constexpr bool kReuseBlocks = true;
#endif
#else
constexpr bool kReuseBlocks = true;
#endif

// Freed compound blocks, linked through their first word; a bounded number is kept.
struct SFreeBlocks {
    void* head = nullptr;
    size_t count = 0;
    ~SFreeBlocks()
    {
        while (head) {
            void* next = *static_cast<void**>(head);
            ::operator delete(head);
            head = next;
        }
    }
};
// Caps the kept blocks; past this, delete hands blocks back to the global allocator.
constexpr size_t kMaxFreeBlocks = 4096;
// Each thread has its own list, so no locking is needed; blocks still listed at thread exit are
// released by the destructor.
thread_local SFreeBlocks g_freeBlocks;

} // namespace

void* CScriptCompound::operator new(size_t size)
{
    // Only requests of exactly this class's size are served from the list; any other size goes to
    // the global allocator.
    if (kReuseBlocks && size == sizeof(CScriptCompound) && g_freeBlocks.head) {
        void* block = g_freeBlocks.head;
        // A free block's first word links to the next one, so it is read before the block is
        // handed out.
        g_freeBlocks.head = *static_cast<void**>(block);
        --g_freeBlocks.count;
        return block;
    }
    return ::operator new(size);
}

void CScriptCompound::operator delete(void* block, size_t size)
{
    // The same size test admits only blocks that new could serve again; the block's first word is
    // overwritten with the link.
    if (kReuseBlocks && size == sizeof(CScriptCompound) && g_freeBlocks.count < kMaxFreeBlocks) {
        *static_cast<void**>(block) = g_freeBlocks.head;
        g_freeBlocks.head = block;
        ++g_freeBlocks.count;
        return;
    }
    ::operator delete(block);
}

CScriptCompound::CScriptCompound(const CScriptTypeRef& typeRef, std::string varName)
    : type(typeRef), name(std::move(varName))
{
    type.name = name;
    AllocateStorage();
}

// A bare unnamed basic value; basic is dereferenced, so it must not be null.
CScriptCompound::CScriptCompound(const CScriptTypeDef* basic)
{
    type.def = basic;
    type.form = kScriptFormPlain;
    if (basic->id == kScriptTypeString)
        m_string = new CStr();
    m_storage = OwnStorage();
}

CScriptCompound::CScriptCompound(const CScriptCompound& other) { CopyFrom(other); }

CScriptCompound::~CScriptCompound() { ReleaseStorage(); }

const std::string& CScriptCompound::TypeName() const { return type.def->name; }

// Answers where a basic value's bytes live: the heap text for a string, otherwise the inline cell;
// other values get null. m_storage caches this answer, so it is reset whenever m_string or the
// type changes.
void* CScriptCompound::OwnStorage() const
{
    if (!IsBasicValue())
        return nullptr;
    if (type.def->id == kScriptTypeString)
        return m_string;
    return const_cast<void*>(static_cast<const void*>(&m_inline));
}

void CScriptCompound::AllocateStorage()
{
    // Zeroes the cell so a new numeric variable starts at 0.
    m_inline.u = 0;
    switch (type.form) {
    case kScriptFormPlain:
        // A plain basic needs only its cell or a text; a plain structure gets one child compound
        // per member, named after that member.
        if (type.def->IsBasic()) {
            if (type.def->id == kScriptTypeString)
                m_string = new CStr();
        } else {
            elements.reserve(type.def->members.size());
            for (const CScriptTypeRef& member : type.def->members)
                elements.push_back(std::make_unique<CScriptCompound>(member, member.name));
        }
        break;
    case kScriptFormArray: {
        // Each element is a plain instance of the array's type, so a structure array nests member
        // compounds in every element; dims {2,3} makes 6 elements.
        CScriptTypeRef plain(type.def, kScriptFormPlain);
        const int64_t count = type.ElementCount();
        elements.reserve(static_cast<size_t>(count));
        for (int64_t i = 0; i < count; ++i)
            elements.push_back(std::make_unique<CScriptCompound>(plain));
        break;
    }
    default: break; // lists start empty
    }
    m_storage = OwnStorage();
}

void CScriptCompound::ReleaseStorage()
{
    // m_storage is nulled along with the text, since it may point into that text.
    delete m_string;
    m_string = nullptr;
    m_storage = nullptr;
    elements.clear();
    keys.clear();
}

void CScriptCompound::CopyFrom(const CScriptCompound& other)
{
    // Returning early matters: ReleaseStorage would otherwise destroy the source before it is
    // read.
    if (this == &other)
        return;
    // Every copied compound increments the shared counter, children included, through their own
    // copy constructors.
    ++g_scriptCopyWork;
    ReleaseStorage();
    name = other.name;
    ordinal = other.ordinal;
    type = other.type;
    m_inline.u = 0;
    // Only a basic value's content is copied here; structures and arrays get theirs from the
    // element copies below.
    if (IsBasicValue()) {
        if (type.def->id == kScriptTypeString)
            m_string = new CStr(other.S());
        else if (type.def->id == kScriptTypeChar)
            m_inline.c = other.C();
        else
            m_inline.u = other.U();
    }
    m_storage = OwnStorage();
    // Elements are deep-copied, so the copy shares no child with the source.
    elements.reserve(other.elements.size());
    for (const auto& e : other.elements)
        elements.push_back(std::make_unique<CScriptCompound>(*e));
    keys = other.keys;
}

void CScriptCompound::Assign(const CScriptCompound& source)
{
    if (this == &source)
        return;
    ++g_scriptCopyWork;
    const CScriptTypeDef* target = type.def;
    const CScriptTypeDef* from = source.type.def;
    // Assignment keeps the target's shape: the forms must match, or the assignment fails with code
    // 40.
    if (type.form != source.type.form)
        throw CScriptException(40);

    if (type.form == kScriptFormArray) {
        // Arrays need identical dimensions (code 41). Element types may differ only when both are
        // basic, and then each element converts on its own, e.g. a float array taking a long array
        // of the same dims.
        if (type.dims != source.type.dims)
            throw CScriptException(41);
        if (target != from && (!target->IsBasic() || !from->IsBasic()))
            throw CScriptException(40);
        for (size_t i = 0; i < elements.size(); ++i)
            elements[i]->Assign(*source.elements[i]);
        return;
    }
    if (type.form != kScriptFormPlain) {
        // Lists and indexed lists copy their elements (and keys) from a list of the same type.
        if (target != from)
            throw CScriptException(40);
        // Copies are built before the old elements are replaced, so a throwing copy leaves the
        // target unchanged.
        std::vector<std::unique_ptr<CScriptCompound>> copies;
        copies.reserve(source.elements.size());
        for (const auto& e : source.elements)
            copies.push_back(std::make_unique<CScriptCompound>(*e));
        elements = std::move(copies);
        keys = source.keys;
        return;
    }
    // A structure takes its members one by one, and only from a structure of the same definition.
    if (!target->IsBasic() || !from->IsBasic()) {
        if (target != from)
            throw CScriptException(40);
        for (size_t i = 0; i < elements.size(); ++i)
            elements[i]->Assign(*source.elements[i]);
        return;
    }

    const int32_t to = target->id;
    const int32_t fromId = from->id;
    // A text takes a text or a single char; any number is refused with code 40.
    if (to == kScriptTypeString) {
        if (fromId == kScriptTypeString)
            S() = source.S();
        else if (fromId == kScriptTypeChar)
            S() = CStr(static_cast<char>(source.C()));
        else
            throw CScriptException(40);
        return;
    }
    if (fromId == kScriptTypeString)
        throw CScriptException(40);
    switch (to) {
    case kScriptTypeFloat:
        switch (fromId) {
        case kScriptTypeFloat: F() = source.F(); break;
        case kScriptTypeLong: F() = static_cast<float>(source.L()); break;
        case kScriptTypeUnsigned: F() = static_cast<float>(source.U()); break;
        default: F() = static_cast<float>(source.C()); break;
        }
        break;
    case kScriptTypeLong:
    case kScriptTypeUnsigned:
        switch (fromId) {
        // A float goes through ScriptFloatToBits instead of a numeric cast.
        case kScriptTypeFloat: U() = ScriptFloatToBits(source.F()); break;
        // A char widens with its sign: -1 stays -1, which reads as 0xFFFFFFFF when unsigned.
        case kScriptTypeChar: L() = source.C(); break;
        // Long and unsigned share the same 32 bits, so either copies unchanged.
        default: U() = source.U(); break;
        }
        break;
    case kScriptTypeChar:
        if (fromId == kScriptTypeFloat)
            throw CScriptException(40);
        // A long or unsigned keeps only its low byte, e.g. 300 (0x12C) becomes 0x2C = 44.
        C() = fromId == kScriptTypeChar ? source.C() : static_cast<int8_t>(source.U() & 0xFF);
        break;
    default: throw CScriptException(40);
    }
}

// ---------------------------------------------------------------------------------------------------
// CScriptScope

CScriptScope::CScriptScope(const CScriptScope& other) : name(other.name), m_lastOrdinal(other.m_lastOrdinal)
{
    m_entries.reserve(other.m_entries.size());
    // Owned entries are deep-copied, so each scope frees its own; referenced entries share the
    // same compound.
    for (const Entry& e : other.m_entries)
        m_entries.push_back({e.owned ? new CScriptCompound(*e.var) : e.var, e.owned, e.name, e.hash});
}

CScriptScope::~CScriptScope() { Clear(); }

void CScriptScope::Clear()
{
    // Only owned compounds are deleted; referenced ones are freed elsewhere.
    for (Entry& e : m_entries)
        if (e.owned)
            delete e.var;
    m_entries.clear();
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
    // The last hit is tried first; the bounds test keeps a stale cache harmless. The hash filters
    // before names are compared.
    if (m_cache < m_entries.size() && m_entries[m_cache].hash == hash && SameName(m_entries[m_cache].name, varName))
        return m_cache;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].hash == hash && SameName(m_entries[i].name, varName)) {
            m_cache = i;
            return i;
        }
    }
    // SIZE_MAX marks a missing name.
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
    // Erasing shifts the later entries, so the cache is reset rather than left on a different
    // name.
    m_cache = 0;
    return true;
}

CScriptCompound* CScriptScope::AddCopy(const CScriptCompound& var)
{
    return AddOwned(std::make_unique<CScriptCompound>(var));
}

CScriptCompound* CScriptScope::AddOwned(std::unique_ptr<CScriptCompound> var)
{
    // An empty or taken name is refused: the compound is destroyed with the unique_ptr, and the
    // call answers null.
    if (var->name.empty() || IndexOf(var->name) != SIZE_MAX)
        return nullptr;
    // Each owned variable gets a larger ordinal than those added before it; references get none.
    var->ordinal = ++m_lastOrdinal;
    CScriptCompound* raw = var.release();
    m_entries.push_back({raw, true, raw->name, ScriptNameHash(raw->name)});
    return raw;
}

bool CScriptScope::AddReference(CScriptCompound* var, std::string_view varName)
{
    // A reference is refused on an empty or taken name; the scope never frees it.
    if (varName.empty() || IndexOf(varName) != SIZE_MAX)
        return false;
    m_entries.push_back({var, false, std::string(varName), ScriptNameHash(varName)});
    return true;
}

void CScriptScope::BindReference(CScriptCompound* var, std::string_view varName)
{
    const size_t i = IndexOf(varName);
    // An unknown name gets a new reference. A known one is rebound in place, freeing an owned
    // compound first, so the entry keeps its position.
    if (i == SIZE_MAX) {
        m_entries.push_back({var, false, std::string(varName), ScriptNameHash(varName)});
        return;
    }
    Entry& e = m_entries[i];
    if (e.owned)
        delete e.var;
    e.var = var;
    e.owned = false;
}
