#pragma once
// Registry access of the settings and the renderer: a reader and a writer over one key of the settings
// store (platform/settings). Nothing here reports errors: every read or write answers true or false, and
// a failed read leaves a defined zero value in the caller's variable, so callers keep their defaults by
// testing the answer.

#include <cstdint>
#include <string>

#include "platform/settings/SettingsStore.h"

// The key handle type and the root of the user's keys, under the names the callers use.
using HKEY = plat::SettingsKey;
inline HKEY const HKEY_CURRENT_USER = plat::kSettingsCurrentUser;

// The open key that a reader and a writer share when one class derives from both.
class CRegistryKey {
public:
    static constexpr std::uint32_t kAccessRead = 0x20019;
    static constexpr std::uint32_t kAccessWrite = 0x20006;

    CRegistryKey() = default;
    virtual ~CRegistryKey();
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;

    // Closes the key when one is open; handle and access become 0.
    void Close();
    bool IsOpen() const { return m_key != nullptr; }
    std::uint32_t GetAccess() const { return m_access; }

protected:
    HKEY m_key = nullptr;
    std::uint32_t m_access = 0;
};

class CRegistryReader : public virtual CRegistryKey {
public:
    // Opens an existing key for reading; on failure the object stays without a key.
    CRegistryReader(HKEY parent, const char* subKey);

    // Each answers true only for a value of exactly the asked type and size; otherwise the caller's
    // variable gets the zero value. A null name reads the key's default value.
    bool ReadDword(const char* name, std::uint32_t* value);
    bool ReadBool(const char* name, bool* value);
    // `size` counts characters without the terminator: the buffer holds size + 1 bytes.
    bool ReadString(const char* name, char* buffer, std::uint32_t size);
    // The whole text of a string value, whatever its length (up to its first NUL); empty on failure.
    bool ReadString(const char* name, std::string& text);
    bool ReadBinary(const char* name, void* buffer, std::uint32_t size);

protected:
    CRegistryReader() = default; // for classes that open the key themselves
};

class CRegistryWriter : public virtual CRegistryKey {
public:
    // Opens the key for writing, creating it and missing keys above it.
    CRegistryWriter(HKEY parent, const char* subKey);

    bool WriteDword(const char* name, std::uint32_t value);
    bool WriteString(const char* name, const char* text);
    // Not used by the game's settings, but the renderer and tests store blocks this way.
    bool WriteBinary(const char* name, const void* data, std::uint32_t size);

protected:
    CRegistryWriter() = default;
};
