#pragma once
// The bottoms of the two provider stacks: whole files of the disk, named relative to the process's
// working directory (backslashes turned into slashes, components found without regard to case).

#include "base/filesystem/FileProvider.h"

class CDiskFileProvider final : public CFileProvider {
public:
    // The one instance, at the bottom of the reading stack for the whole run.
    static CDiskFileProvider& Instance();

    // Opens the file and measures it; errors as CDiskFile reports them.
    std::uint32_t GetSize(const char* name) override;
    // A buffer smaller than the file is the fatal "Out of buffer!".
    std::uint32_t Read(const char* name, void* buffer, std::uint32_t bufferSize) override;
    // A regular file of that name (components matched as for reading); never reports.
    bool Exists(const char* name) override;

private:
    CDiskFileProvider() : CFileProvider(BottomOfStack{}) {}
};

class CDiskFileWriteProvider final : public CFileWriteProvider {
public:
    static CDiskFileWriteProvider& Instance();

    // Writes the whole file beside the old one and renames it into place when complete, so a failure
    // half way never destroys the previous file.
    std::uint32_t Write(const char* name, const void* data, std::uint32_t size) override;

private:
    CDiskFileWriteProvider() : CFileWriteProvider(BottomOfStack{}) {}
};
