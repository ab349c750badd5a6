/*
 * Splits one logical line into tokens. Tokens without "=" go into the positional array, whose
 * first entry is the command name. Tokens with "=" go into two index-aligned key and value arrays.
 * Each ParseCommand clears the previous command first, so lookups answer for the last parsed line.
 * Find and Default getters answer null or the caller's default. Plain getters send a fatal report
 * through ErrorLog when the parameter is missing. The numeric, flag, colour, vector and angle
 * getters all convert through TextToInt, TextToDouble and ReadTriple.
 */
#include "script/loader/ScriptParameters.h"

#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <streambuf>

#include "base/errors/ErrorLog.h"

namespace {

constexpr const char* kModule = "SCRIPT";
constexpr const char* kMissingPositional = "Invalid number of parameters!";
constexpr const char* kMissingNamed = "Parameter not found!";

// The single-precision constant nearest to 1/255: turns a 0-255 colour component into 0-1.
constexpr float kByteToUnit = 1.0f / 255.0f;
// Pi/180 in double precision. ParseAngles multiplies in double and narrows to float only
// afterwards.
constexpr double kDegreesToRadians = 0.017453292519943295;

// Blanks, tabs and line ends separate tokens.
inline bool IsSeparator(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Bytes that end a run of plain characters inside a token: the terminator, separators and the
// openers of quoted, angled and braced segments.
constexpr std::array<bool, 256> kTokenSpecial = [] {
    std::array<bool, 256> table{};
    // The terminator is in the table, so the plain-run loop in ParseCommand stops at the end of
    // the text without a separate check.
    for (unsigned char c : {'\0', ' ', '\t', '\r', '\n', '"', '<', '{'})
        table[c] = true;
    return table;
}();

inline unsigned char LowerAscii(unsigned char c)
{
    // Only A-Z are folded; bytes above 127 compare as they are.
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// Key comparison: equal without regard to the case of ASCII letters.
bool EqualNoCase(const char* a, const char* b)
{
    const auto* p = reinterpret_cast<const unsigned char*>(a);
    const auto* q = reinterpret_cast<const unsigned char*>(b);
    for (;; ++p, ++q) {
        // Comparing before the terminator check lets a shorter text fail at its NUL. "Size" equals
        // "SIZE", but "Size" against "Sizes" fails at the fifth byte.
        if (LowerAscii(*p) != LowerAscii(*q))
            return false;
        if (*p == 0)
            return true;
    }
}

// atoi with a defined result for every text: leading blanks, a sign and decimal digits; no digits
// give 0 and a value beyond the int range is clamped to it.
int TextToInt(const char* text)
{
    // Parsing into long long lets out-of-range values be seen and clamped. "3000000000" gives
    // INT_MAX, "-5000000000" gives INT_MIN, and "12abc" gives 12.
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// atof.
double TextToDouble(const char* text) { return std::strtod(text, nullptr); }

// A read-only stream buffer over a NUL-terminated text, so that three numbers can be extracted with
// the stream's own operators without copying the text.
class CTextStreamBuffer : public std::streambuf {
public:
    void Attach(const char* text)
    {
        char* begin = const_cast<char*>(text); // never written: the buffer only reads
        // The get area spans the text up to, but not including, its NUL, so extraction reaches
        // end-of-file there.
        setg(begin, begin, begin + std::strlen(text));
    }
};

CVector3 ReadTriple(const char* text)
{
    // Components that are not read stay 0: "1 2" gives (1, 2, 0), and a null text gives all zeros.
    float values[3] = {0.0f, 0.0f, 0.0f};
    if (text != nullptr) {
        // One stream per thread, pointed at each text in turn: building a stream (its locale and
        // state) on every read cost more than the three extractions.
        thread_local CTextStreamBuffer buffer;
        thread_local std::istream in(&buffer);
        buffer.Attach(text);
        // The stream is reused across calls, so fail and eof flags left by the previous text must
        // be reset, or every extraction here would fail at once.
        in.clear();
        for (float& component : values) {
            float value = 0.0f;
            // Reading stops at the first failed extraction: "1 x 3" gives (1, 0, 0).
            if (!(in >> value))
                break;
            component = value;
        }
    }
    return {values[0], values[1], values[2]};
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// The string arrays

void CScriptParameters::CStringArray::Append(const char* text)
{
    if (count_ == capacity_) {
        // Capacity doubles from 1 (1, 2, 4, ...). Existing entries are assigned into the new block
        // before the old one is freed.
        const std::uint32_t capacity = capacity_ == 0 ? 1 : capacity_ * 2;
        auto* block = new CCountedString[capacity];
        for (std::uint32_t i = 0; i < count_; ++i)
            block[i] = block_[i];
        delete[] block_;
        block_ = block;
        capacity_ = capacity;
    }
    block_[count_] = text;
    ++count_;
}

void CScriptParameters::CStringArray::Clear()
{
    // Only the used slots are reset, and the block and capacity stay for the next command.
    for (std::uint32_t i = 0; i < count_; ++i)
        block_[i] = "";
    count_ = 0;
}

// ---------------------------------------------------------------------------------------------------
// Parsing

void CScriptParameters::ClearParameters()
{
    // All three are cleared together so that keys_ and values_ keep matching indices.
    positional_.Clear();
    keys_.Clear();
    values_.Clear();
}

const char* CScriptParameters::ParseCommand(const char* line)
{
    // Clearing comes before the null check, so a null line leaves no parameters behind and yields
    // a null name.
    ClearParameters();
    if (line == nullptr)
        return nullptr;

    // Reading through unsigned bytes keeps values above 127 valid as indexes into the 256-entry
    // table.
    const auto* p = reinterpret_cast<const unsigned char*>(line);
    for (;;) {
        while (IsSeparator(*p))
            ++p;
        if (*p == 0)
            break;

        // One token up to the next separator outside brackets, made of segments that follow each
        // other without blanks: "quoted", <angled>, {braced} and plain characters.
        token_.clear();
        // For example, name "a b"c <x y> K={1  2 } gives four tokens: name, "a bc", "x y", and
        // "K=1 2 ".
        while (*p != 0 && !IsSeparator(*p)) {
            const unsigned char c = *p++;
            if (c == '"' || c == '<') {
                // Quoted and angled segments keep separators verbatim. An unclosed one runs to the
                // end of the line, and an "=" inside still makes the token named, because
                // StoreToken splits the assembled token.
                const unsigned char close = c == '"' ? '"' : '>';
                while (*p != 0 && *p != close)
                    token_.push_back(static_cast<char>(*p++));
                if (*p == close)
                    ++p;
            } else if (c == '{') {
                // Separators directly after the brace are dropped, every further run of them becomes
                // one blank (so a run before the closing brace leaves one trailing blank).
                while (IsSeparator(*p))
                    ++p;
                while (*p != 0 && *p != '}') {
                    if (IsSeparator(*p)) {
                        while (IsSeparator(*p))
                            ++p;
                        token_.push_back(' ');
                    } else {
                        token_.push_back(static_cast<char>(*p++));
                    }
                }
                if (*p == '}')
                    ++p;
            } else {
                // A run of plain characters at once.
                const unsigned char* run = p - 1;
                while (!kTokenSpecial[*p])
                    ++p;
                token_.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
            }
        }
        // An empty token, as from "", is still stored and counts as a positional parameter.
        StoreToken();
    }
    // The result is null when the line held only named parameters or nothing.
    return GetCommandName();
}

void CScriptParameters::StoreToken()
{
    const std::size_t equals = token_.find('=');
    if (equals == std::string::npos) {
        positional_.Append(token_.c_str());
        return;
    }
    // The key is the text before the first "=" (possibly empty); the value the rest, which may hold
    // further "=" signs.
    token_[equals] = '\0';
    // The NUL written over "=" ends c_str() at the key, while the value starts just past it, so no
    // substring is built.
    keys_.Append(token_.c_str());
    values_.Append(token_.c_str() + equals + 1);
}

const char* CScriptParameters::GetCommandName() const
{
    // Index 0 is the name itself, so the first parameter after the name is index 1.
    return positional_.Count() > 0 ? positional_[0].c_str() : nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Lookup

int CScriptParameters::FindNamedIndex(const char* key, const char* alternative) const
{
    for (std::uint32_t i = 0; i < keys_.Count(); ++i) {
        const char* entry = keys_[i].c_str();
        // The first entry matching either name wins, so with "A=1 a=2" the key "A" finds "1". An
        // alternative that appears earlier outranks the key.
        if ((key != nullptr && EqualNoCase(entry, key)) || (alternative != nullptr && EqualNoCase(entry, alternative)))
            return static_cast<int>(i);
    }
    return -1;
}

const char* CScriptParameters::FindParameter(int index) const
{
    // A negative or past-the-end index answers null.
    if (index < 0 || static_cast<std::uint32_t>(index) >= positional_.Count())
        return nullptr;
    return positional_[static_cast<std::uint32_t>(index)].c_str();
}

const char* CScriptParameters::FindNamedParameter(const char* key) const { return FindNamedParameterAlt(key, nullptr); }

const char* CScriptParameters::FindNamedParameterAlt(const char* key, const char* alternative) const
{
    const int i = FindNamedIndex(key, alternative);
    // The index found in keys_ addresses values_, relying on the two staying aligned.
    return i < 0 ? nullptr : values_[static_cast<std::uint32_t>(i)].c_str();
}

void CScriptParameters::ReportMissingPositional() const
{
    // The report names the command, which is null when the line had no positional token.
    ErrorLog::Fatal(kModule, GetCommandName(), kMissingPositional);
}

void CScriptParameters::ReportMissingNamed(const char* key) { ErrorLog::Fatal(kModule, key, kMissingNamed); }

// The fatal path does not come back; should it ever, the getters answer an empty text.
const char* CScriptParameters::GetParameter(int index) const
{
    const char* text = FindParameter(index);
    if (text == nullptr) {
        ReportMissingPositional();
        return "";
    }
    return text;
}

const char* CScriptParameters::GetNamedParameter(const char* key) const { return GetNamedParameterAlt(key, nullptr); }

const char* CScriptParameters::GetNamedParameterAlt(const char* key, const char* alternative) const
{
    const char* text = FindNamedParameterAlt(key, alternative);
    if (text == nullptr) {
        // Only the key is named in the report, even when an alternative was also searched.
        ReportMissingNamed(key);
        return "";
    }
    return text;
}

const char* CScriptParameters::GetNamedParameterAltDefault(const char* key, const char* alternative,
                                                           const char* defaultText) const
{
    const char* text = FindNamedParameterAlt(key, alternative);
    // defaultText is returned as given and may be null.
    return text != nullptr ? text : defaultText;
}

// ---------------------------------------------------------------------------------------------------
// Conversions

std::istringstream CScriptParameters::GetParameterStream(int index) const
{
    // A missing parameter is reported, and the stream then reads an empty text.
    return std::istringstream(GetParameter(index));
}

std::istringstream CScriptParameters::GetNamedParameterStream(const char* key) const
{
    return std::istringstream(GetNamedParameter(key));
}

int CScriptParameters::GetParameterInt(int index) const { return TextToInt(GetParameter(index)); }

int CScriptParameters::GetNamedParameterInt(const char* key) const { return TextToInt(GetNamedParameter(key)); }

int CScriptParameters::GetNamedParameterAltInt(const char* key, const char* alternative) const
{
    return TextToInt(GetNamedParameterAlt(key, alternative));
}

int CScriptParameters::GetParameterIntDefault(int index, int defaultValue) const
{
    const char* text = FindParameter(index);
    // Present but non-numeric text gives 0, not the default: "x" gives 0.
    return text != nullptr ? TextToInt(text) : defaultValue;
}

int CScriptParameters::GetNamedParameterIntDefault(const char* key, int defaultValue) const
{
    return GetNamedParameterAltIntDefault(key, nullptr, defaultValue);
}

int CScriptParameters::GetNamedParameterAltIntDefault(const char* key, const char* alternative, int defaultValue) const
{
    const char* text = FindNamedParameterAlt(key, alternative);
    return text != nullptr ? TextToInt(text) : defaultValue;
}

double CScriptParameters::GetParameterFloat(int index) const { return TextToDouble(GetParameter(index)); }

double CScriptParameters::GetNamedParameterFloat(const char* key) const { return TextToDouble(GetNamedParameter(key)); }

double CScriptParameters::GetNamedParameterAltFloat(const char* key, const char* alternative) const
{
    return TextToDouble(GetNamedParameterAlt(key, alternative));
}

double CScriptParameters::GetParameterFloatDefault(int index, float defaultValue) const
{
    const char* text = FindParameter(index);
    // The float default is widened to double, so it carries only float precision.
    return text != nullptr ? TextToDouble(text) : defaultValue;
}

double CScriptParameters::GetNamedParameterFloatDefault(const char* key, float defaultValue) const
{
    return GetNamedParameterAltFloatDefault(key, nullptr, defaultValue);
}

double CScriptParameters::GetNamedParameterAltFloatDefault(const char* key, const char* alternative,
                                                           float defaultValue) const
{
    const char* text = FindNamedParameterAlt(key, alternative);
    return text != nullptr ? TextToDouble(text) : defaultValue;
}

// Any integer other than 0 is true. "yes" and "0.5" both parse to 0 and are false.
bool CScriptParameters::GetParameterFlag(int index) const { return GetParameterInt(index) != 0; }

bool CScriptParameters::GetParameterFlagDefault(int index, bool defaultValue) const
{
    const char* text = FindParameter(index);
    return text != nullptr ? TextToInt(text) != 0 : defaultValue;
}

CVector3 CScriptParameters::GetParameterColor(int index) const { return ParseColor(GetParameter(index)); }

CVector3 CScriptParameters::GetNamedParameterColor(const char* key) const { return ParseColor(GetNamedParameter(key)); }

CVector3 CScriptParameters::GetNamedParameterAltColor(const char* key, const char* alternative) const
{
    return ParseColor(GetNamedParameterAlt(key, alternative));
}

CVector3 CScriptParameters::GetNamedParameterAltColorDefault(const char* key, const char* alternative,
                                                             const CVector3& defaultValue) const
{
    const char* text = FindNamedParameterAlt(key, alternative);
    // The default is returned unscaled: the 0-255 rule applies only to parsed text.
    return text != nullptr ? ParseColor(text) : defaultValue;
}

CVector3 CScriptParameters::GetParameterVector(int index) const { return ParseVector(GetParameter(index)); }

CVector3 CScriptParameters::GetNamedParameterVector(const char* key) const
{
    return ParseVector(GetNamedParameter(key));
}

CVector3 CScriptParameters::GetNamedParameterVectorDefault(const char* key, const CVector3& defaultValue) const
{
    return GetNamedParameterAltVectorDefault(key, nullptr, defaultValue);
}

CVector3 CScriptParameters::GetNamedParameterAltVectorDefault(const char* key, const char* alternative,
                                                              const CVector3& defaultValue) const
{
    const char* text = FindNamedParameterAlt(key, alternative);
    // The absent case keeps the default exactly; the present case reads missing components as 0.
    return text != nullptr ? ParseVector(text) : defaultValue;
}

CVector3 CScriptParameters::GetParameterAngles(int index) const { return ParseAngles(GetParameter(index)); }

CVector3 CScriptParameters::GetNamedParameterAngles(const char* key) const
{
    return ParseAngles(GetNamedParameter(key));
}

CVector3 CScriptParameters::GetNamedParameterAnglesDefault(const char* key, const CVector3& defaultValue) const
{
    // No alternative key is searched, and the default is returned without the degree conversion.
    const char* text = FindNamedParameter(key);
    return text != nullptr ? ParseAngles(text) : defaultValue;
}

// ---------------------------------------------------------------------------------------------------
// Triples

CVector3 ParseVector(const char* text) { return ReadTriple(text); }

CVector3 ParseColor(const char* text)
{
    CVector3 colour = ReadTriple(text);
    // Strictly above 1.0: {1 1 1} is white as written.
    if (colour.x > 1.0f || colour.y > 1.0f || colour.z > 1.0f) {
        // For example, "255 128 0" gives (1, about 0.502, 0). One component above 1 scales all
        // three, so "2 0.5 0" gives about (0.0078, 0.002, 0).
        colour.x *= kByteToUnit;
        colour.y *= kByteToUnit;
        colour.z *= kByteToUnit;
    }
    return colour;
}

CVector3 ParseAngles(const char* text)
{
    const CVector3 degrees = ReadTriple(text);
    const auto toRadians = [](float angle) {
        // For example, "90 0 180" gives about (1.5707964, 0, 3.1415927), with each product rounded
        // to float.
        return static_cast<float>(static_cast<double>(angle) * kDegreesToRadians);
    };
    return {toRadians(degrees.x), toRadians(degrees.y), toRadians(degrees.z)};
}
