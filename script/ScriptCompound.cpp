/*
 * Manages the life of a script variable: its memory block, its storage, deep copies and assignment
 * by the language's conversion rules. Blocks of exactly sizeof(CScriptCompound) come from and
 * return to a per-thread free list, unless the build uses AddressSanitizer. Both constructors end
 * by pointing m_storage at OwnStorage: the inline union, an owned CStr, or null for values that
 * have only elements. CopyFrom rebuilds everything from the source, while Assign keeps the
 * target's name, type and shape and writes values through m_storage. Each copy or assignment adds
 * one to g_scriptCopyWork, and mismatched types throw exception 40 or 41.
 */
#include "script/ScriptCompound.h"

#include "script/ScriptConvert.h"
#include "script/ScriptException.h"

// ---------------------------------------------------------------------------------------------------
// CScriptCompound

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kReuseBlocks = false; // let the sanitizer see every use after free
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kReuseBlocks = false;
#else
// Without a sanitizer, or without __has_feature, freed blocks are kept and reused.
constexpr bool kReuseBlocks = true;
#endif
#else
constexpr bool kReuseBlocks = true;
#endif

// Freed compound blocks, linked through their first word; a bounded number is kept.
struct SFreeBlocks {
    // Each kept block's first word holds the next block. That word fits because the virtual
    // destructor gives every CScriptCompound at least a pointer-sized vtable pointer.
    void* head = nullptr;
    size_t count = 0;
    // Runs at thread exit and returns every kept block to the global heap.
    ~SFreeBlocks()
    {
        while (head) {
            void* next = *static_cast<void**>(head);
            ::operator delete(head);
            head = next;
        }
    }
};
// Once 4096 blocks are kept, later frees go straight to the global heap, which caps the idle
// memory per thread.
constexpr size_t kMaxFreeBlocks = 4096;
// Each thread has its own list, so there is no locking. A block freed on another thread joins the
// freeing thread's list.
thread_local SFreeBlocks g_freeBlocks;

} // namespace

void* CScriptCompound::operator new(size_t size)
{
    // Only exact-size requests are served from the list. A larger derived object asks for a
    // different size and falls through to global new.
    if (kReuseBlocks && size == sizeof(CScriptCompound) && g_freeBlocks.head) {
        void* block = g_freeBlocks.head;
        g_freeBlocks.head = *static_cast<void**>(block);
        --g_freeBlocks.count;
        return block;
    }
    return ::operator new(size);
}

// Sized delete receives the object's real size, so only blocks of exactly this class's size are
// kept.
void CScriptCompound::operator delete(void* block, size_t size)
{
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
    // The copied type reference takes the variable's name, replacing the name it came with.
    type.name = name;
    AllocateStorage();
}

// Skips AllocateStorage. The value is zero because m_inline is value-initialized by its default
// member initializer.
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

// Structures, arrays and lists have no value of their own, only elements, so they answer null. The
// const_cast lets a const method hand out writable inline storage.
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
    // Zeroes all four bytes, so F, L, U and C all read 0.
    m_inline.u = 0;
    switch (type.form) {
    case kScriptFormPlain:
        if (type.def->IsBasic()) {
            if (type.def->id == kScriptTypeString)
                m_string = new CStr();
        } else {
            // One child per member, in member order and with the member's name. Assign on
            // structures pairs children by this index.
            elements.reserve(type.def->members.size());
            for (const CScriptTypeRef& member : type.def->members)
                elements.push_back(std::make_unique<CScriptCompound>(member, member.name));
        }
        break;
    case kScriptFormArray: {
        // Array elements are plain variables of the array's own definition. An element count of 0
        // creates none.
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
    // Deleting a null m_string is a no-op for non-string values. Clearing m_storage also drops any
    // binding made by BindStorage.
    delete m_string;
    m_string = nullptr;
    m_storage = nullptr;
    elements.clear();
    keys.clear();
}

void CScriptCompound::CopyFrom(const CScriptCompound& other)
{
    // Without this guard, ReleaseStorage would destroy the source's own elements before they are
    // read.
    if (this == &other)
        return;
    ++g_scriptCopyWork;
    ReleaseStorage();
    name = other.name;
    ordinal = other.ordinal;
    type = other.type;
    m_inline.u = 0;
    // The value is read through other's accessors, so a source bound to outside storage gives that
    // bound value, but the copy gets storage of its own.
    if (IsBasicValue()) {
        if (type.def->id == kScriptTypeString)
            m_string = new CStr(other.S());
        else if (type.def->id == kScriptTypeChar)
            m_inline.c = other.C();
        else
            m_inline.u = other.U();
    }
    m_storage = OwnStorage();
    // Elements are copied recursively by the copy constructor, which calls CopyFrom, so each
    // nested copy also counts as work.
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
    // Forms must match: plain to plain, array to array, list to list.
    if (type.form != source.type.form)
        throw CScriptException(40);

    if (type.form == kScriptFormArray) {
        if (type.dims != source.type.dims)
            throw CScriptException(41);
        // Arrays of different element definitions are accepted only when both are basic. Each
        // element then converts by the plain rules below.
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
        // Copies are built before elements is replaced, so a copy that throws leaves the list
        // unchanged.
        std::vector<std::unique_ptr<CScriptCompound>> copies;
        copies.reserve(source.elements.size());
        for (const auto& e : source.elements)
            copies.push_back(std::make_unique<CScriptCompound>(*e));
        elements = std::move(copies);
        keys = source.keys;
        return;
    }
    // Structures must share one definition and are assigned member by member.
    if (!target->IsBasic() || !from->IsBasic()) {
        if (target != from)
            throw CScriptException(40);
        for (size_t i = 0; i < elements.size(); ++i)
            elements[i]->Assign(*source.elements[i]);
        return;
    }

    const int32_t to = target->id;
    const int32_t fromId = from->id;
    // A string accepts a string, or a char that becomes a one-character string. Numbers throw 40.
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
        // A long converts as signed and an unsigned as unsigned, so the same bits can give -1.0 or
        // 4294967295.0.
        case kScriptTypeLong: F() = static_cast<float>(source.L()); break;
        case kScriptTypeUnsigned: F() = static_cast<float>(source.U()); break;
        default: F() = static_cast<float>(source.C()); break;
        }
        break;
    case kScriptTypeLong:
    case kScriptTypeUnsigned:
        switch (fromId) {
        // A float truncates toward zero and keeps the low 32 bits: -2.7 becomes 0xFFFFFFFE, and
        // 1e20 becomes 0. A char is sign-extended: -1 becomes 0xFFFFFFFF. Between long and
        // unsigned the raw 32 bits are copied unchanged.
        case kScriptTypeFloat: U() = ScriptFloatToBits(source.F()); break;
        case kScriptTypeChar: L() = source.C(); break;
        default: U() = source.U(); break;
        }
        break;
    case kScriptTypeChar:
        if (fromId == kScriptTypeFloat)
            throw CScriptException(40);
        // Only the low byte of a long or unsigned is kept: 300 (0x12C) becomes 44.
        C() = fromId == kScriptTypeChar ? source.C() : static_cast<int8_t>(source.U() & 0xFF);
        break;
    default: throw CScriptException(40);
    }
}
