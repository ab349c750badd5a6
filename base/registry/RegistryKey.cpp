/*
 * Wraps the platform settings store in a reader and a writer that share CRegistryKey's handle and
 * access mode. The reader's constructor calls SettingsOpenKey and the writer's calls
 * SettingsCreateKey; each keeps the handle only on success. Every read or write fails while the
 * handle is null. On failure, reads leave a zero, an empty string or a zeroed buffer in the
 * output. Close, also run by the destructor, releases the handle and nulls it, so repeated calls
 * do nothing.
 */
#include "base/registry/RegistryKey.h"

#include <algorithm>
#include <cstring>

CRegistryKey::~CRegistryKey() { Close(); }

void CRegistryKey::Close()
{
    if (m_key != nullptr) {
        plat::SettingsCloseKey(m_key);
        m_key = nullptr;
        m_access = 0;
    }
}

CRegistryReader::CRegistryReader(HKEY parent, const char* subKey)
{
    Close();
    HKEY key = nullptr;
    if (plat::SettingsOpenKey(parent, subKey, kAccessRead, &key) == plat::kSettingsOk) {
        m_key = key;
        m_access = kAccessRead;
    }
}

bool CRegistryReader::ReadDword(const char* name, std::uint32_t* value)
{
    unsigned char bytes[4] = {};
    std::uint32_t type = 0, size = sizeof bytes;
    if (m_key != nullptr && plat::SettingsQueryValue(m_key, name, &type, bytes, &size) == plat::kSettingsOk &&
        type == plat::kSettingsTypeDword && size == 4) {
        *value = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
        return true;
    }
    *value = 0;
    return false;
}

bool CRegistryReader::ReadBool(const char* name, bool* value)
{
    std::uint32_t number = 0;
    // A failed ReadDword leaves number at 0, so the result is false; any nonzero stored value
    // reads as true.
    bool ok = ReadDword(name, &number);
    *value = number != 0;
    return ok;
}

bool CRegistryReader::ReadString(const char* name, char* buffer, std::uint32_t size)
{
    std::uint32_t type = 0, bytes = size + 1;
    if (m_key != nullptr && plat::SettingsQueryValue(m_key, name, &type, buffer, &bytes) == plat::kSettingsOk &&
        type == plat::kSettingsTypeString && bytes <= size + 1) {
        // A stored text without its terminator (written by hand) still ends inside the buffer.
        buffer[bytes < size + 1 ? bytes : size] = '\0';
        return true;
    }
    // On any failure the caller gets an empty string.
    buffer[0] = '\0';
    return false;
}

bool CRegistryReader::ReadString(const char* name, std::string& text)
{
    text.clear();
    // The first query passes no buffer, only to learn the stored size in bytes; the second reads
    // into a string of that size.
    std::uint32_t type = 0, bytes = 0;
    if (m_key == nullptr || plat::SettingsQueryValue(m_key, name, &type, nullptr, &bytes) != plat::kSettingsOk ||
        type != plat::kSettingsTypeString)
        return false;
    std::string stored(bytes, '\0');
    if (plat::SettingsQueryValue(m_key, name, &type, stored.data(), &bytes) != plat::kSettingsOk ||
        type != plat::kSettingsTypeString)
        return false;
    // Trimming to the reported size and then cutting at the first null drops the stored terminator
    // and anything after it.
    stored.resize(std::min<std::size_t>(bytes, stored.size()));
    text = stored.substr(0, stored.find('\0'));
    return true;
}

bool CRegistryReader::ReadBinary(const char* name, void* buffer, std::uint32_t size)
{
    std::uint32_t type = 0, stored = size;
    // One query: a value larger than the buffer answers "more data" and leaves it untouched; any other
    // mismatch (type, a smaller value) is cleared below.
    if (m_key != nullptr && plat::SettingsQueryValue(m_key, name, &type, buffer, &stored) == plat::kSettingsOk &&
        type == plat::kSettingsTypeBinary && stored == size)
        return true;
    if (size != 0)
        std::memset(buffer, 0, size);
    return false;
}

CRegistryWriter::CRegistryWriter(HKEY parent, const char* subKey)
{
    Close();
    HKEY key = nullptr;
    if (plat::SettingsCreateKey(parent, subKey, kAccessWrite, &key) == plat::kSettingsOk) {
        m_key = key;
        m_access = kAccessWrite;
    }
}

bool CRegistryWriter::WriteDword(const char* name, std::uint32_t value)
{
    if (m_key == nullptr)
        return false;
    unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                              static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    return plat::SettingsSetValue(m_key, name, plat::kSettingsTypeDword, bytes, 4) == plat::kSettingsOk;
}

bool CRegistryWriter::WriteString(const char* name, const char* text)
{
    if (m_key == nullptr || text == nullptr)
        return false;
    // The length passed counts the terminator, so the null is stored along with the text.
    return plat::SettingsSetValue(m_key, name, plat::kSettingsTypeString, text,
                                  static_cast<std::uint32_t>(std::strlen(text) + 1)) == plat::kSettingsOk;
}

bool CRegistryWriter::WriteBinary(const char* name, const void* data, std::uint32_t size)
{
    if (m_key == nullptr)
        return false;
    return plat::SettingsSetValue(m_key, name, plat::kSettingsTypeBinary, data, size) == plat::kSettingsOk;
}
