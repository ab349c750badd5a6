/*
 * Keeps each loaded wave in a singly linked list of entries appended at the tail, found either by
 * name or by wave pointer. Add loads a CMemoryWave or a CFileWave, as the constructor's flag
 * chose. CWaveRef pairs AddRef in its constructors with Release in its destructor, so each live
 * reference counts once. Free reports entries whose count is still above zero but deletes them all
 * anyway.
 */
#include "audio/WaveCache.h"

#include <ostream>

#include "base/errors/ErrorLog.h"
#include "base/filesystem/FileShell.h"

namespace {
constexpr const char* kWaveCacheModule = "AUDIO";
}

CWaveCache::~CWaveCache() { Free(); }

CWave* CWaveCache::Find(const char* name) const
{
    // Linear walk from the head; Add never checks for an existing name, so with duplicate names
    // the earliest entry wins.
    for (Entry* e = m_head; e; e = e->next)
        if (e->name == name)
            return e->wave;
    return nullptr;
}

CWave* CWaveCache::Add(const char* name)
{
    // The wave is loaded first: a file that fails leaves the cache as it was.
    CWave* wave = m_inMemory ? static_cast<CWave*>(new CMemoryWave(name)) : static_cast<CWave*>(new CFileWave(name));
    auto* entry = new Entry;
    entry->name = name;
    entry->wave = wave;
    if (m_tail)
        m_tail->next = entry;
    else
        m_head = entry;
    m_tail = entry;
    ++m_count;
    return wave;
}

CWaveCache::Entry* CWaveCache::FindEntry(const CWave* wave) const
{
    for (Entry* e = m_head; e; e = e->next)
        if (e->wave == wave)
            return e;
    return nullptr;
}

void CWaveCache::AddRef(CWave* wave)
{
    Entry* e = FindEntry(wave);
    if (!e)
        ErrorLog::Fatal(kWaveCacheModule, "Wave cache failure!");
    ++e->useCount;
}

void CWaveCache::Release(CWave* wave)
{
    Entry* e = FindEntry(wave);
    if (!e) {
        ErrorLog::Warn(kWaveCacheModule, "Wave cache failure!");
        return;
    }
    --e->useCount;
}

std::uint32_t CWaveCache::GetMemoryUsed() const
{
    std::uint32_t total = 0;
    for (Entry* e = m_head; e; e = e->next)
        total += e->wave->GetMemoryUsed();
    return total;
}

void CWaveCache::WriteInfo(std::ostream& out) const
{
    // The shift by 10 truncates to whole KB: 3000 bytes show as 2 KB. File waves add 0.
    out << "Wave Cache: " << (GetMemoryUsed() >> 10) << " KB, " << m_count << " sample(s)\n";
    for (Entry* e = m_head; e; e = e->next) {
        const WAVEFORMATEX& f = e->wave->GetFormat();
        out << '"' << e->name.c_str() << "\", " << f.channels << "/" << f.samplesPerSec << "/" << f.bitsPerSample
            << ", " << (e->wave->GetMemoryUsed() >> 10) << " KB, " << e->useCount << " hit(s)\n";
    }
}

void CWaveCache::Free()
{
    // The warning pass stops once a fatal error is pending; the deleting pass below runs
    // regardless.
    for (Entry* e = m_head; e != nullptr && !ErrorLog::FatalPending(); e = e->next)
        if (e->useCount > 0)
            ErrorLog::Warn(kWaveCacheModule, e->name.c_str(), "Could not free cache - wave in use!");
    Entry* e = m_head;
    while (e) {
        Entry* next = e->next;
        delete e->wave;
        delete e;
        e = next;
    }
    m_head = m_tail = nullptr;
    m_count = 0;
}

CWaveRef::CWaveRef(CWaveCache* cache, CWave* wave) : m_cache(cache), m_wave(wave) { m_cache->AddRef(m_wave); }

// A copy takes its own use count, so each copy's destructor releases exactly one.
CWaveRef::CWaveRef(const CWaveRef& other) : m_cache(other.m_cache), m_wave(other.m_wave) { m_cache->AddRef(m_wave); }

CWaveRef::~CWaveRef() { m_cache->Release(m_wave); }
