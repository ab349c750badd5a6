#pragma once
// Saves the Vazu Dorer's current directory for the length of one data-file read and puts it back when
// destroyed. Data readers use the form with a path, so that names inside a data file are taken
// relative to that file's directory.

#include "base/strings/CCountedString.h"

class CDirectoryScope {
public:
    // Saves the current directory and sets the root.
    CDirectoryScope();
    // Saves the current directory and sets the directory part of `path` (up to and including its last
    // backslash); a path without a backslash leaves the directory unchanged.
    explicit CDirectoryScope(const CCountedString& path);
    ~CDirectoryScope();
    CDirectoryScope(const CDirectoryScope&) = delete;
    CDirectoryScope& operator=(const CDirectoryScope&) = delete;

    const CCountedString& GetSaved() const { return m_saved; }

private:
    CCountedString m_saved;
};
