#pragma once
// The main data archive and a patch archive searched first, as the top reading provider of the Vazu
// Dorer while the pair lives. It sets the current directory to the root while it lives, so that a name
// resolved from the root reaches it as the bare entry name.

#include <memory>

#include "base/archive/PackedArchive.h"
#include "base/filesystem/DirectoryScope.h"
#include "base/filesystem/FileProvider.h"

class CArchivePair final : public CFileProvider {
public:
    // Pushes itself, sets the root directory, opens the main archive and, when `patchName` is not null,
    // the patch archive. A missing file ends the program through the file layer's open failure.
    CArchivePair(const char* mainName, const char* patchName);
    // Closes the patch archive, then the main one, restores the directory and pops itself.
    ~CArchivePair() override;

    // The entry's size from the patch archive when it has the name, else from the main archive
    // ("File does not exist!" when neither has it).
    std::uint32_t GetSize(const char* name) override;
    std::uint32_t Read(const char* name, void* buffer, std::uint32_t bufferSize) override;
    // Whether either archive holds the name; never reports, counts no hit.
    bool Exists(const char* name) override;

    CPackedArchive& GetMain() { return *m_main; }
    CPackedArchive* GetPatch() { return m_patch.get(); }

private:
    CPackedArchive& Holder(const char* name, const ZrkEntry*& entry);

    CDirectoryScope m_scope;
    std::unique_ptr<CPackedArchive> m_main;
    std::unique_ptr<CPackedArchive> m_patch; // may be null
};
