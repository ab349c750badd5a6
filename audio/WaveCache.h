#pragma once
// The wave cache: every WAV file loaded once per device, shared by name (without regard to letter
// case) between all sources, with a use count per entry. Entries stay until the cache is freed.

#include <cstdint>
#include <iosfwd>

#include "audio/Wave.h"
#include "base/strings/CCountedString.h"

class CWaveCache {
public:
    // Entries leave only all together (Free), so one link forward is enough.
    struct Entry {
        Entry* next = nullptr;
        CCountedString name;
        CWave* wave = nullptr; // owned
        int useCount = 0;
    };

    explicit CWaveCache(bool inMemory) : m_inMemory(inMemory) {}
    ~CWaveCache();
    CWaveCache(const CWaveCache&) = delete;
    CWaveCache& operator=(const CWaveCache&) = delete;

    // The wave of the first entry with this name (case-insensitive), or null.
    CWave* Find(const char* name) const;
    // Loads the file into a new entry at the tail and answers its wave.
    CWave* Add(const char* name);
    // Use counts: "Wave cache failure!" (fatal for AddRef, a warning for Release) for a wave that no
    // entry holds.
    void AddRef(CWave* wave);
    void Release(CWave* wave);
    std::uint32_t GetMemoryUsed() const;
    int GetCount() const { return m_count; }
    const Entry* GetHead() const { return m_head; }
    // "Wave Cache: ..." and one line per entry.
    void WriteInfo(std::ostream& out) const;
    // Warns about entries still in use, then deletes every entry and its wave.
    void Free();

private:
    Entry* FindEntry(const CWave* wave) const;

    Entry* m_head = nullptr;
    Entry* m_tail = nullptr;
    int m_count = 0;
    bool m_inMemory;
};

// A use of a cached wave: holds one use count while it lives.
class CWaveRef {
public:
    CWaveRef(CWaveCache* cache, CWave* wave);
    CWaveRef(const CWaveRef& other);
    ~CWaveRef();
    CWaveRef& operator=(const CWaveRef&) = delete;
    CWave* GetWave() const { return m_wave; }
    CWaveCache* GetCache() const { return m_cache; }

private:
    CWaveCache* m_cache;
    CWave* m_wave;
};
