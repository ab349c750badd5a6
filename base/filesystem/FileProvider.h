#pragma once
// The two provider stacks of the Vazu Dorer, the program's virtual file system.
//
// A reading provider answers whole-file reads: the size of a named file and its bytes. A writing
// provider takes whole files. Each stack has the disk provider at the bottom from before any
// constructor runs, so it is never empty; a provider pushes itself on construction and pops itself on
// destruction (strictly nested in normal use). Names reach providers backslash-separated and without
// the root backslash: "\maps\a.txt" arrives as "maps\a.txt".
//
// Used from the main thread only.

#include <cstdint>

class CFileProvider {
public:
    CFileProvider();
    virtual ~CFileProvider();
    CFileProvider(const CFileProvider&) = delete;
    CFileProvider& operator=(const CFileProvider&) = delete;

    // The file's size in bytes; a missing file is fatal.
    virtual std::uint32_t GetSize(const char* name) = 0;
    // Reads the whole file into the buffer and answers the bytes read; a buffer smaller than the file
    // is the fatal "Out of buffer!".
    virtual std::uint32_t Read(const char* name, void* buffer, std::uint32_t bufferSize) = 0;
    // Whether this provider holds the file; never reports anything. A provider that cannot tell answers
    // false (it holds nothing that could be asked for without a report).
    virtual bool Exists(const char* name) { return false; }

    // The top of the reading stack, which answers every whole-file read.
    static CFileProvider* Top();
    CFileProvider* GetNext() const { return m_next; }

protected:
    struct BottomOfStack {};
    // The disk provider: the bottom, in place from the start, never pushed or popped.
    explicit CFileProvider(BottomOfStack) : m_next(nullptr), m_bottom(true) {}

private:
    CFileProvider* m_next; // the provider below
    bool m_bottom = false;
};

class CFileWriteProvider {
public:
    CFileWriteProvider();
    // May report (the archive writer finishes its file when destroyed).
    virtual ~CFileWriteProvider() noexcept(false);
    CFileWriteProvider(const CFileWriteProvider&) = delete;
    CFileWriteProvider& operator=(const CFileWriteProvider&) = delete;

    // Writes a whole file and answers the bytes written.
    virtual std::uint32_t Write(const char* name, const void* data, std::uint32_t size) = 0;

    static CFileWriteProvider* Top();
    CFileWriteProvider* GetNext() const { return m_next; }

protected:
    struct BottomOfStack {};
    explicit CFileWriteProvider(BottomOfStack) : m_next(nullptr), m_bottom(true) {}

private:
    CFileWriteProvider* m_next;
    bool m_bottom = false;
};
