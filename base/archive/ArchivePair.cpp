/*
 * Sends every named access to the patch archive when it holds the name and to the main archive
 * otherwise. Holder makes that choice for GetSize and Read, so both count a hit and fail fatally
 * on a name neither archive has, while Exists asks each archive's Contains and counts nothing.
 */
#include "base/archive/ArchivePair.h"

CArchivePair::CArchivePair(const char* mainName, const char* patchName)
    : m_scope(), m_main(std::make_unique<CPackedArchive>(mainName))
{
    if (patchName != nullptr)
        m_patch = std::make_unique<CPackedArchive>(patchName);
}

CArchivePair::~CArchivePair()
{
    m_patch.reset();
    m_main.reset();
    // m_scope restores the directory, then the provider base pops the pair.
}

CPackedArchive& CArchivePair::Holder(const char* name, const ZrkEntry*& entry)
{
    if (m_patch) {
        entry = m_patch->Find(name);
        if (entry != nullptr)
            return *m_patch;
    }
    // FindOrFail ends the program on a miss, so entry is never null on return and GetSize can
    // dereference it directly.
    entry = &m_main->FindOrFail(name);
    return *m_main;
}

std::uint32_t CArchivePair::GetSize(const char* name)
{
    const ZrkEntry* entry = nullptr;
    Holder(name, entry);
    return entry->size;
}

std::uint32_t CArchivePair::Read(const char* name, void* buffer, std::uint32_t bufferSize)
{
    const ZrkEntry* entry = nullptr;
    CPackedArchive& archive = Holder(name, entry);
    return archive.ReadEntry(entry, buffer, bufferSize);
}

bool CArchivePair::Exists(const char* name) { return (m_patch && m_patch->Contains(name)) || m_main->Contains(name); }
