#include "script/loader/ScriptLoader.h"

#include <array>

#include "base/errors/ErrorLog.h"
#include "base/filesystem/DirectoryScope.h"
#include "base/filesystem/MemoryFile.h"

namespace {

// Bytes that end a run of plain characters while a line is assembled.
constexpr std::array<bool, 256> kLineSpecial = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : {'\r', '\n', '/', ';', '\\'})
        table[c] = true;
    return table;
}();

inline bool IsBlank(unsigned char c) { return c == ' ' || c == '\t'; }
inline bool IsLineEnd(unsigned char c) { return c == '\r' || c == '\n'; }

// The first carriage return or line feed at or after p, or end.
inline const unsigned char* SkipToLineEnd(const unsigned char* p, const unsigned char* end)
{
    while (p < end && !IsLineEnd(*p))
        ++p;
    return p;
}

bool IsIncludeCommand(const char* name)
{
    static constexpr char kInclude[] = "#include";
    for (int i = 0;; ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
        if (c != kInclude[i])
            return false;
        if (c == '\0')
            return true;
    }
}

} // namespace

CScriptLoader::CScriptLoader(const char* fileName) : CScriptLoader(fileName, 0) {}

CScriptLoader::CScriptLoader(const char* fileName, int depth)
    : ownedFile_(std::make_unique<CMemoryFile>(fileName)), file_(ownedFile_.get()), depth_(depth)
{
    data_ = static_cast<const unsigned char*>(file_->GetData());
    cursor_ = data_;
    end_ = data_ + file_->GetSize();
}

CScriptLoader::CScriptLoader(const CMemoryFile& file) : file_(&file)
{
    data_ = static_cast<const unsigned char*>(file_->GetData());
    cursor_ = data_;
    end_ = data_ + file_->GetSize();
}

CScriptLoader::~CScriptLoader()
{
    nested_.reset();
    scope_.reset();
    ownedFile_.reset();
}

void CScriptLoader::Rewind()
{
    ClearParameters();
    cursor_ = data_;
    line_.clear();
    nested_.reset();
    scope_.reset();
}

const char* CScriptLoader::NextCommand()
{
    const char* name = ReadCommand(*this);
    if (name == nullptr)
        scope_.reset();
    return name;
}

const char* CScriptLoader::GetFileName() const { return file_->GetName().c_str(); }

double CScriptLoader::GetProgress() const
{
    const auto size = static_cast<std::size_t>(end_ - data_);
    if (size == 0)
        return 0.0;
    return static_cast<double>(cursor_ - data_) / static_cast<double>(size);
}

const char* CScriptLoader::ReadCommand(CScriptParameters& target)
{
    // Names inside the file resolve against its directory while it is read.
    if (!scope_)
        scope_ = std::make_unique<CDirectoryScope>(file_->GetName());

    for (;;) {
        if (nested_) {
            if (const char* name = nested_->ReadCommand(target))
                return name;
            nested_.reset(); // back in this file's directory
        }
        if (cursor_ >= end_)
            return nullptr;

        AssembleLine();
        // A line without a positional token (empty, comments only, named parameters only) is skipped.
        const char* name = target.ParseCommand(line_.c_str());
        if (name == nullptr)
            continue;
        if (IsIncludeCommand(name)) {
            OpenInclude(target);
            continue;
        }
        return name;
    }
}

void CScriptLoader::OpenInclude(const CScriptParameters& target)
{
    const char* name = target.GetParameter(1);
    if (depth_ >= kMaxIncludeDepth) {
        ErrorLog::Fatal("SCRIPT", name, "Include nested too deep!");
        return;
    }
    nested_.reset(new CScriptLoader(name, depth_ + 1));
}

void CScriptLoader::AssembleLine()
{
    const unsigned char* p = cursor_;
    const unsigned char* const end = end_;
    while (p < end && (IsBlank(*p) || IsLineEnd(*p)))
        ++p;
    line_.clear();

    while (p < end) {
        const unsigned char c = *p;
        if (!kLineSpecial[c]) {
            const unsigned char* run = p;
            while (p < end && !kLineSpecial[*p])
                ++p;
            line_.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
            continue;
        }
        if (IsLineEnd(c))
            break; // left for the next line's leading skip

        if (c == '/') {
            // "//" comments out the rest of the line; a single "/" is dropped.
            if (p + 1 < end && p[1] == '/')
                p = SkipToLineEnd(p + 2, end);
            else
                ++p;
            continue;
        }
        if (c == ';') {
            p = SkipToLineEnd(p + 1, end);
            continue;
        }

        // A backslash: look past blanks, comments and single slashes for the line end that makes it a
        // continuation; before anything else it is an ordinary character (path names keep theirs).
        const unsigned char* q = p + 1;
        while (q < end) {
            if (IsBlank(*q)) {
                ++q;
            } else if (*q == '/') {
                q = (q + 1 < end && q[1] == '/') ? SkipToLineEnd(q + 2, end) : q + 1;
            } else if (*q == ';') {
                q = SkipToLineEnd(q + 1, end);
            } else {
                break;
            }
        }
        if (q >= end) { // the data ends: the backslash is dropped
            ++p;
            continue;
        }
        if (!IsLineEnd(*q)) {
            line_.push_back('\\');
            ++p;
            continue;
        }
        // Continuation: one line end (CR, CR LF or LF) consumed, the next line's opening blanks and
        // tabs skipped, and the two joined by exactly one blank.
        if (*q == '\r') {
            ++q;
            if (q < end && *q == '\n')
                ++q;
        } else {
            ++q;
        }
        while (q < end && IsBlank(*q))
            ++q;
        line_.push_back(' ');
        p = q;
    }
    cursor_ = p;

    std::size_t length = line_.size();
    while (length > 0 && IsBlank(static_cast<unsigned char>(line_[length - 1])))
        --length;
    line_.resize(length);
}
