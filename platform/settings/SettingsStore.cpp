/*
 * Keeps a registry-like tree of keys and typed values in memory and mirrors it to one text
 * settings file, behind handle-based open, create, query, set and delete calls. Each call reaches
 * the single Store through TheStore(), which compares the file's stat stamp with the last one seen
 * and reloads the whole tree when the file or its path changed. Changes go through Changed(),
 * which rewrites the whole file at once through a temporary file and a rename, or, while a
 * SettingsBatch is open, only marks the tree dirty so the outermost batch's end writes it once.
 * Key handles hold a list of names rather than tree pointers; key and value names match without
 * regard to ASCII case.
 */
#include "platform/settings/SettingsStore.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/paths/UserPaths.h"
#include "platform/process/StopSignal.h"

// Holding names instead of Node pointers keeps a handle usable after a reload rebuilds the tree;
// every use walks the names again from the root.
struct plat::SettingsKeyHandle {
    std::vector<std::string> path; // key names from the root, as first given
    std::uint32_t access = 0;
};

namespace plat {
namespace {

constexpr const char* kFileName = "settings.reg";
constexpr const char* kFileHeader = "BRANDELKORUM SETTINGS 1";

// The root handle has an empty path and no access bits; the query and set functions skip the
// access check for it, and closing it deletes nothing.
SettingsKeyHandle g_rootHandle;

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Only A to Z are folded, so bytes of 0x80 and above must match exactly.
bool SameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

struct Value {
    std::string name; // empty: the default value
    std::uint32_t type = kSettingsTypeNone;
    std::vector<unsigned char> data;
};

struct Node {
    std::string name;
    std::vector<std::unique_ptr<Node>> children;
    std::vector<Value> values;

    Node* Child(const std::string& childName) const
    {
        for (const auto& child : children)
            if (SameName(child->name, childName))
                return child.get();
        return nullptr;
    }
    // Returning an existing case-insensitive match keeps "Game" and "game" from becoming two keys;
    // a new key keeps the spelling it was first given.
    Node* AddChild(const std::string& childName)
    {
        if (Node* existing = Child(childName))
            return existing;
        children.push_back(std::make_unique<Node>());
        children.back()->name = childName;
        return children.back().get();
    }
    Value* Find(const std::string& valueName)
    {
        for (Value& value : values)
            if (SameName(value.name, valueName))
                return &value;
        return nullptr;
    }
};

// Backslash-separated key names; empty names (doubled or outer backslashes) are skipped.
std::vector<std::string> SplitKeyPath(const char* subKey)
{
    // Example: "\\A\\\\B\\" gives {"A", "B"}; a null or empty subKey gives no names, which then
    // means the parent key itself.
    std::vector<std::string> names;
    if (subKey == nullptr)
        return names;
    std::string current;
    for (const char* p = subKey;; ++p) {
        if (*p == '\\' || *p == '\0') {
            if (!current.empty())
                names.push_back(current);
            current.clear();
            if (*p == '\0')
                break;
        } else {
            current += *p;
        }
    }
    return names;
}

// ---- The file format -------------------------------------------------------------------------------
// First line kFileHeader; then for each key that holds values a line "[name\name\...]" followed by its
// values, one per line: "name"=dword:XXXXXXXX, "name"=sz:"text", "name"=hex(T):xx,xx,... with @ for
// the default value's name. Quoted texts escape '"', '\' and bytes below 0x20 and 0x7F as \" \\ \xHH;
// key names escape '%', ']', '[' and those bytes as %HH. Lines that do not parse are skipped.

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

void AppendHex(std::string& out, unsigned value, int digits)
{
    // Writes exactly `digits` digits, most significant first, and drops higher bits:
    // AppendHex(out, 0x1F, 2) appends "1f".
    static const char kDigits[] = "0123456789abcdef";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += kDigits[(value >> shift) & 0xF];
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void AppendQuoted(std::string& out, const unsigned char* text, std::size_t length)
{
    out += '"';
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char c = text[i];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (IsControl(c)) {
            // A control byte such as 0x0A becomes the four characters \x0a, so a value never spans
            // lines.
            out += "\\x";
            AppendHex(out, c, 2);
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

// Parses a quoted text at `pos`; on success `pos` is past the closing quote.
bool ParseQuoted(const std::string& line, std::size_t& pos, std::string& text)
{
    if (pos >= line.size() || line[pos] != '"')
        return false;
    text.clear();
    for (++pos; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c != '\\') {
            text += c;
            continue;
        }
        if (++pos >= line.size())
            return false;
        if (line[pos] == 'x') {
            if (pos + 2 >= line.size())
                return false;
            int high = HexDigit(line[pos + 1]), low = HexDigit(line[pos + 2]);
            if (high < 0 || low < 0)
                return false;
            text += static_cast<char>(high * 16 + low);
            pos += 2;
        } else {
            text += line[pos];
        }
    }
    return false;
}

void AppendKeyName(std::string& out, const std::string& name)
{
    for (unsigned char c : name) {
        if (c == '%' || c == '[' || c == ']' || IsControl(c)) {
            out += '%';
            AppendHex(out, c, 2);
        } else {
            out += static_cast<char>(c);
        }
    }
}

bool ParseKeyName(const std::string& escaped, std::string& name)
{
    name.clear();
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != '%') {
            name += escaped[i];
            continue;
        }
        // A '%' needs two hex digits after it; an escape that decodes to an empty name is refused
        // by the final check.
        if (i + 2 >= escaped.size())
            return false;
        int high = HexDigit(escaped[i + 1]), low = HexDigit(escaped[i + 2]);
        if (high < 0 || low < 0)
            return false;
        name += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return !name.empty();
}

void WriteValue(std::string& out, const Value& value)
{
    if (value.name.empty())
        out += '@';
    else
        AppendQuoted(out, reinterpret_cast<const unsigned char*>(value.name.data()), value.name.size());
    out += '=';
    const std::vector<unsigned char>& d = value.data;
    // The dword form is used only for a dword of exactly four bytes, read little-endian: bytes 01
    // 00 00 00 give dword:00000001. Other sizes fall through to the hex form.
    if (value.type == kSettingsTypeDword && d.size() == 4) {
        out += "dword:";
        // d[3] is cast before the shift because as a promoted int a byte of 0x80 or more shifted
        // by 24 would not fit.
        AppendHex(out, d[0] | d[1] << 8 | d[2] << 16 | static_cast<unsigned>(d[3]) << 24, 8);
    } else if (value.type == kSettingsTypeString && !d.empty() && d.back() == 0 &&
               std::memchr(d.data(), 0, d.size() - 1) == nullptr) {
        out += "sz:";
        AppendQuoted(out, d.data(), d.size() - 1);
    } else {
        out += "hex(";
        // The type is written in decimal inside hex(...), e.g. a type of 3 with bytes 0a ff gives
        // hex(3):0a,ff.
        out += std::to_string(value.type);
        out += "):";
        for (std::size_t i = 0; i < d.size(); ++i) {
            if (i != 0)
                out += ',';
            AppendHex(out, d[i], 2);
        }
    }
    out += '\n';
}

void WriteNode(std::string& out, const Node& node, std::string& path)
{
    // A header is written for a key with values, and for one with no children so that an empty
    // leaf key comes back on load; a key holding only children is implied by its descendants'
    // headers.
    if (!node.values.empty() || node.children.empty()) {
        out += '[';
        out += path;
        out += "]\n";
        for (const Value& value : node.values)
            WriteValue(out, value);
    }
    for (const auto& child : node.children) {
        // path is one buffer shared down the recursion; it is cut back to the mark after each
        // child so siblings start from the same prefix.
        std::string::size_type mark = path.size();
        if (!path.empty())
            path += '\\';
        AppendKeyName(path, child->name);
        WriteNode(out, *child, path);
        path.resize(mark);
    }
}

bool ParseValueLine(const std::string& line, Value& value)
{
    std::size_t pos = 0;
    // Callers pass only non-empty lines, so line[0] exists.
    if (line[0] == '@') {
        value.name.clear();
        pos = 1;
    } else if (!ParseQuoted(line, pos, value.name)) {
        return false;
    }
    if (pos >= line.size() || line[pos] != '=')
        return false;
    std::string rest = line.substr(pos + 1);
    value.data.clear();
    if (rest.compare(0, 6, "dword:") == 0) {
        // "dword:" plus eight hex digits is fourteen characters; any other length is refused.
        if (rest.size() != 14)
            return false;
        unsigned number = 0;
        for (std::size_t i = 6; i < 14; ++i) {
            int digit = HexDigit(rest[i]);
            if (digit < 0)
                return false;
            number = number * 16 + static_cast<unsigned>(digit);
        }
        value.type = kSettingsTypeDword;
        for (int i = 0; i < 4; ++i)
            value.data.push_back(static_cast<unsigned char>(number >> (8 * i)));
        return true;
    }
    if (rest.compare(0, 3, "sz:") == 0) {
        std::size_t textPos = 3;
        std::string text;
        // The closing quote must be the line's last character; the zero terminator is added back
        // after the text.
        if (!ParseQuoted(rest, textPos, text) || textPos != rest.size())
            return false;
        value.type = kSettingsTypeString;
        value.data.assign(text.begin(), text.end());
        value.data.push_back(0);
        return true;
    }
    if (rest.compare(0, 4, "hex(") == 0) {
        std::size_t close = rest.find("):");
        // close == 4 means no digits; close > 14 means more than ten digits, which together with
        // the check below keeps the type within 32 bits and the accumulator from overflowing.
        if (close == std::string::npos || close == 4 || close > 14)
            return false;
        unsigned long long type = 0;
        for (std::size_t i = 4; i < close; ++i) {
            if (rest[i] < '0' || rest[i] > '9')
                return false;
            type = type * 10 + static_cast<unsigned>(rest[i] - '0');
        }
        if (type > 0xFFFFFFFFull)
            return false;
        value.type = static_cast<std::uint32_t>(type);
        // Bytes come in groups of two hex digits each followed by a comma unless it is the last;
        // "hex(3):" with nothing after gives an empty value.
        for (std::size_t i = close + 2; i < rest.size(); i += 3) {
            if (i + 1 >= rest.size())
                return false;
            int high = HexDigit(rest[i]), low = HexDigit(rest[i + 1]);
            if (high < 0 || low < 0 || (i + 2 < rest.size() && rest[i + 2] != ','))
                return false;
            value.data.push_back(static_cast<unsigned char>(high * 16 + low));
        }
        return true;
    }
    return false;
}

// ---- The store ---------------------------------------------------------------------------------------

class Store {
public:
    // Brings the tree up to date with the file (when it moved or changed) and answers the root.
    Node& Current()
    {
        // Once a batch has loaded, the file is not read again until the batch ends, so a change to
        // the file by another writer cannot replace the batch's edits mid-way.
        if (batchDepth_ > 0 && loaded_)
            return root_; // a batch works on its own copy until it ends
        loaded_ = true;
        std::string path = SettingsFilePath();
        struct stat info {};
        bool exists = ::stat(path.c_str(), &info) == 0;
        // The stamp combines existence, inode, size and modification time; a rename over the file
        // gives a new inode, so a replacement of the same size and time is still seen.
        Stamp stamp{exists, exists ? info.st_ino : 0, exists ? info.st_size : 0, exists ? info.st_mtim.tv_sec : 0,
                    exists ? info.st_mtim.tv_nsec : 0};
        // A changed path, such as a new home override, or a changed stamp discards the whole tree
        // and reads it again.
        if (path != path_ || !(stamp == stamp_)) {
            path_ = path;
            stamp_ = stamp;
            Load();
        }
        return root_;
    }

    // Finds without creating: the first missing name gives null.
    Node* Find(const std::vector<std::string>& names)
    {
        Node* node = &Current();
        for (const std::string& name : names) {
            node = node->Child(name);
            if (node == nullptr)
                return nullptr;
        }
        return node;
    }

    // Walks the path, adding each missing key; *added tells whether any was added.
    Node& Make(const std::vector<std::string>& names, bool* added = nullptr)
    {
        Node* node = &Current();
        for (const std::string& name : names) {
            Node* child = node->Child(name);
            if (child == nullptr) {
                child = node->AddChild(name);
                if (added != nullptr)
                    *added = true;
            }
            node = child;
        }
        return *node;
    }

    // Records a change: written at once, or at the end of the running batch.
    bool Changed()
    {
        // Inside a batch the change is only marked and reported as done; whether it reached the
        // file is EndBatch's answer.
        if (batchDepth_ > 0) {
            dirty_ = true;
            return true;
        }
        return Save();
    }

    void BeginBatch()
    {
        // Only the outermost batch reads the file; nested ones just deepen the count.
        if (batchDepth_ == 0) {
            Current(); // start from the file as it is now
            dirty_ = false;
        }
        ++batchDepth_;
    }

    bool EndBatch()
    {
        // Inner ends only decrement; the outermost writes when its batch changed something or an
        // earlier write failed, and an end with no batch open answers true.
        if (batchDepth_ == 0 || --batchDepth_ > 0 || (!dirty_ && !unsaved_))
            return true;
        dirty_ = false;
        return Save();
    }

    // Writes the whole tree: a temporary file beside the settings file, then renamed over it.
    bool Save()
    {
        std::string text = kFileHeader;
        text += '\n';
        std::string path;
        for (const auto& child : root_.children) {
            path.clear();
            AppendKeyName(path, child->name);
            WriteNode(text, *child, path);
        }
        if (!MakeDirectories(SettingsDirectory()))
            return Failed("could not make the folder " + SettingsDirectory(), errno);
        // The process id in the name keeps two processes from writing the same temporary file.
        std::string temporary = path_ + ".tmp" + std::to_string(::getpid());
        // An end on a stop signal that cuts the write short removes the temporary file.
        plat::TemporaryFileGuard guard(temporary.c_str());
        int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return Failed("could not make " + temporary, errno);
        std::size_t done = 0;
        errno = 0;
        while (done < text.size()) {
            ssize_t written = ::write(fd, text.data() + done, text.size() - done);
            // A write cut short by a signal is retried; a return of zero or any other error stops
            // the loop and the shortfall is reported.
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                break;
            done += static_cast<std::size_t>(written);
        }
        // A short write that left errno at zero is reported as EIO.
        int error = done == text.size() ? 0 : (errno != 0 ? errno : EIO);
        // The data is synced and the file closed before the rename, so the settings path holds
        // either the old file or the complete new one.
        if (error == 0 && ::fsync(fd) != 0)
            error = errno;
        if (::close(fd) != 0 && error == 0)
            error = errno;
        if (error == 0 && ::rename(temporary.c_str(), path_.c_str()) != 0)
            error = errno;
        if (error != 0) {
            ::unlink(temporary.c_str());
            return Failed("could not write " + path_, error);
        }
        lastWriteError_.clear();
        unsaved_ = false;
        struct stat info {};
        // Taking the stamp of the file just written keeps the next Current() from reloading what
        // this process itself wrote.
        if (::stat(path_.c_str(), &info) == 0)
            stamp_ = Stamp{true, info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
        return true;
    }

    const std::string& LastWriteError() const { return lastWriteError_; }

private:
    // Notes why a write failed ("what: system message") and answers false.
    bool Failed(const std::string& what, int error)
    {
        // strerror(0) would read as success, so a missing error number becomes EIO.
        lastWriteError_ = what + ": " + std::strerror(error != 0 ? error : EIO);
        unsaved_ = true;
        return false;
    }

    struct Stamp {
        bool exists = false;
        ino_t inode = 0;
        off_t size = 0;
        time_t seconds = 0;
        long nanoseconds = 0;
        bool operator==(const Stamp&) const = default;
    };

    void Load()
    {
        // The tree is emptied first, so a missing or unreadable file reads as no settings.
        root_ = Node();
        std::FILE* file = std::fopen(path_.c_str(), "rb");
        if (file == nullptr)
            return;
        std::string line;
        Node* key = nullptr;
        bool first = true;
        // A damaged file is kept aside before the next write replaces it: without its header it is
        // read as empty, with a damaged key or value line what can be read is kept.
        bool damaged = false;
        // Reading byte by byte, with EOF ending a line like a newline, handles a last line without
        // a newline.
        for (int c = std::fgetc(file);; c = std::fgetc(file)) {
            if (c != EOF && c != '\n') {
                line += static_cast<char>(c);
                continue;
            }
            // A carriage return before the newline is dropped, so CRLF files read the same.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (first) {
                first = false;
                if (line != kFileHeader) {
                    // A file that is empty or has no newline before EOF and nothing else is not
                    // damaged; any other first line that is not the header keeps the tree empty
                    // and marks the file damaged.
                    damaged = !(line.empty() && c == EOF); // an empty file is only new
                    break; // not ours: start empty
                }
            } else if (!line.empty() && line[0] == '[' && line.back() == ']') {
                key = &root_;
                std::string escaped = line.substr(1, line.size() - 2);
                std::size_t start = 0;
                // start <= size lets the part after the last backslash be read too; empty parts
                // from doubled backslashes are skipped.
                while (key != nullptr && start <= escaped.size()) {
                    std::size_t end = escaped.find('\\', start);
                    if (end == std::string::npos)
                        end = escaped.size();
                    std::string name;
                    if (end > start) {
                        if (ParseKeyName(escaped.substr(start, end - start), name))
                            key = key->AddChild(name);
                        else {
                            // With key null, the value lines that follow are skipped until the
                            // next header; value lines before any header are skipped the same way
                            // without marking damage.
                            key = nullptr; // a damaged header: its values are skipped
                            damaged = true;
                        }
                    }
                    start = end + 1;
                }
            } else if (!line.empty() && key != nullptr) {
                Value value;
                if (ParseValueLine(line, value)) {
                    // A value name that repeats within a key keeps the later line.
                    if (Value* existing = key->Find(value.name))
                        *existing = std::move(value);
                    else
                        key->values.push_back(std::move(value));
                } else {
                    damaged = true;
                }
            }
            line.clear();
            if (c == EOF)
                break;
        }
        std::fclose(file);
        if (damaged)
            KeepDamagedCopy();
    }

    // Copies the file byte for byte to the first free "settings.reg.damaged-N" beside it and warns.
    void KeepDamagedCopy() const
    {
        std::FILE* in = std::fopen(path_.c_str(), "rb");
        if (in == nullptr)
            return;
        std::string bytes;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
            bytes.append(buffer, n);
        std::fclose(in);
        // O_EXCL never overwrites an earlier copy: with damaged-1 and damaged-2 present the copy
        // becomes damaged-3; after 999 taken names, or any other open error, only the warning is
        // printed.
        for (int n = 1; n < 1000; ++n) {
            const std::string copy = path_ + ".damaged-" + std::to_string(n);
            const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            if (fd < 0) {
                if (errno == EEXIST)
                    continue;
                break;
            }
            // The whole file goes in one write; a partial one counts as not kept.
            bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
            written = ::fsync(fd) == 0 && written;
            written = ::close(fd) == 0 && written;
            std::fprintf(stderr, written ? "brandelkorum: the settings file %s is damaged; it is kept as %s\n"
                                         : "brandelkorum: the settings file %s is damaged; could not keep it as %s\n",
                         path_.c_str(), copy.c_str());
            return;
        }
        std::fprintf(stderr, "brandelkorum: the settings file %s is damaged\n", path_.c_str());
    }

    std::string path_;
    Stamp stamp_;
    Node root_;
    // False until the first Current(), so a batch begun before any call still loads the file once.
    bool loaded_ = false;
    int batchDepth_ = 0;
    bool dirty_ = false;         // changed inside the running batch
    std::string lastWriteError_; // why the last write failed; empty after one that succeeded
    // The tree holds changes a failed write did not bring to the file: the next batch writes them even
    // when it changes nothing itself, so that its answer tells whether the file holds the settings.
    bool unsaved_ = false;
};

Store& TheStore()
{
    static Store store;
    return store;
}

long OpenOrCreate(SettingsKey parent, const char* subKey, std::uint32_t access, SettingsKey* result, bool create)
{
    if (result == nullptr)
        return kSettingsInvalidParameter;
    *result = nullptr;
    if (parent == nullptr)
        return kSettingsInvalidHandle;
    // The parent's names are copied, so the new handle stays valid after the parent is closed.
    std::vector<std::string> names = parent->path;
    for (std::string& name : SplitKeyPath(subKey))
        names.push_back(std::move(name));
    Store& store = TheStore();
    if (create) {
        // One look at the file per call: the walk that creates the missing keys also tells whether
        // there were any, and only then is the file written.
        bool added = false;
        store.Make(names, &added);
        // The file is written only when the walk added a key; creating a key that already exists
        // touches nothing and succeeds.
        if (added && !store.Changed())
            return kSettingsWriteFault;
    } else if (store.Find(names) == nullptr) {
        return kSettingsNotFound;
    }
    // The caller owns the handle and gives it back through SettingsCloseKey.
    auto* handle = new SettingsKeyHandle;
    handle->path = std::move(names);
    handle->access = access;
    *result = handle;
    return kSettingsOk;
}

} // namespace

SettingsKey const kSettingsCurrentUser = &g_rootHandle;

std::string SettingsFilePath() { return SettingsDirectory() + "/" + kFileName; }

std::string SettingsWriteError() { return TheStore().LastWriteError(); }

long SettingsOpenKey(SettingsKey parent, const char* subKey, std::uint32_t access, SettingsKey* result)
{
    return OpenOrCreate(parent, subKey, access, result, false);
}

long SettingsCreateKey(SettingsKey parent, const char* subKey, std::uint32_t access, SettingsKey* result)
{
    return OpenOrCreate(parent, subKey, access, result, true);
}

long SettingsCloseKey(SettingsKey key)
{
    if (key == nullptr)
        return kSettingsInvalidHandle;
    // The root handle is a static object and is never deleted.
    if (key != kSettingsCurrentUser)
        delete key;
    return kSettingsOk;
}

long SettingsQueryValue(SettingsKey key, const char* name, std::uint32_t* type, void* data, std::uint32_t* size)
{
    if (key == nullptr)
        return kSettingsInvalidHandle;
    if (key != kSettingsCurrentUser && (key->access & kSettingsAccessQuery) == 0)
        return kSettingsAccessDenied;
    if (data != nullptr && size == nullptr)
        return kSettingsInvalidParameter;
    Node* node = TheStore().Find(key->path);
    // A null name means the default value, stored under the empty name.
    Value* value = node ? node->Find(name ? name : "") : nullptr;
    if (value == nullptr)
        return kSettingsNotFound;
    if (type != nullptr)
        *type = value->type;
    std::uint32_t needed = static_cast<std::uint32_t>(value->data.size());
    // When the buffer is too small, only the needed size is reported and nothing is copied: a
    // 6-byte value with *size of 4 sets *size to 6 and answers kSettingsMoreData. With data null
    // the call just reports type and size.
    if (data != nullptr && *size < needed) {
        *size = needed;
        return kSettingsMoreData;
    }
    if (data != nullptr && needed != 0)
        std::memcpy(data, value->data.data(), needed);
    if (size != nullptr)
        *size = needed;
    return kSettingsOk;
}

long SettingsSetValue(SettingsKey key, const char* name, std::uint32_t type, const void* data, std::uint32_t size)
{
    if (key == nullptr)
        return kSettingsInvalidHandle;
    if (key != kSettingsCurrentUser && (key->access & kSettingsAccessSet) == 0)
        return kSettingsAccessDenied;
    if (data == nullptr && size != 0)
        return kSettingsInvalidParameter;
    // Make recreates any missing key on the handle's path, so setting a value through a handle
    // whose key was deleted brings the key back.
    Node& node = TheStore().Make(key->path);
    std::string valueName = name ? name : "";
    Value* value = node.Find(valueName);
    if (value == nullptr) {
        node.values.push_back(Value{valueName, type, {}});
        value = &node.values.back();
    }
    value->type = type;
    const auto* bytes = static_cast<const unsigned char*>(data);
    value->data.assign(bytes, bytes + size);
    return TheStore().Changed() ? kSettingsOk : kSettingsWriteFault;
}

long SettingsDeleteKey(SettingsKey parent, const char* subKey)
{
    if (parent == nullptr)
        return kSettingsInvalidHandle;
    std::vector<std::string> names = parent->path;
    for (std::string& name : SplitKeyPath(subKey))
        names.push_back(std::move(name));
    // An empty path would name the root, which cannot be deleted.
    if (names.empty())
        return kSettingsAccessDenied;
    Store& store = TheStore();
    // The leaf name is copied before pop_back, since a reference into names would not survive the
    // pop.
    const std::string leaf = names.back();
    names.pop_back();
    Node* owner = store.Find(names);
    if (owner == nullptr)
        return kSettingsNotFound;
    for (auto it = owner->children.begin(); it != owner->children.end(); ++it) {
        if (!SameName((*it)->name, leaf))
            continue;
        // A key with subkeys is refused; its own values are deleted along with it.
        if (!(*it)->children.empty())
            return kSettingsAccessDenied;
        owner->children.erase(it);
        return store.Changed() ? kSettingsOk : kSettingsWriteFault;
    }
    return kSettingsNotFound;
}

// The batch opens when the object is made; its destructor commits if Commit was not called.
SettingsBatch::SettingsBatch() { TheStore().BeginBatch(); }

SettingsBatch::~SettingsBatch() { Commit(); }

long SettingsBatch::Commit()
{
    // Only the first Commit ends the batch; later calls, including the destructor's, return the
    // stored result.
    if (open_) {
        open_ = false;
        result_ = TheStore().EndBatch() ? kSettingsOk : kSettingsWriteFault;
    }
    return result_;
}

} // namespace plat
