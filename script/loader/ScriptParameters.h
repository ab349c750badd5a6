#pragma once
// One parsed command line of a keyword data file: the command name, its positional parameters and its
// named parameters KEY=value, with the getters every data-file reader fetches them through.
//
// The set is the first part of every CScriptLoader and is usable alone on one line of text (a block
// command read from another file, a console line). Every text pointer a getter answers points into the
// set and stays valid until the next parse, clear or destruction.
//
// Positional index 0 is the command name, so the first parameter written after the name is index 1.
// Keys compare without regard to letter case (ASCII), and the first matching entry wins; a lookup with
// an alternative key matches either key, the earliest entry winning whichever of the two it matches.
// A required getter whose parameter is absent is a fatal report of module "SCRIPT": "Invalid number of
// parameters!" with the command name as location, or "Parameter not found!" with the key as location.

#include <cstdint>
#include <sstream>
#include <string>

#include "base/math/Vector3.h"
#include "base/strings/CCountedString.h"

class CScriptParameters {
public:
    CScriptParameters() = default;
    ~CScriptParameters() = default;
    CScriptParameters(const CScriptParameters&) = delete;
    CScriptParameters& operator=(const CScriptParameters&) = delete;

    // Clears the set, splits `line` into tokens and stores them; answers the command name, or null
    // when the line holds no positional token (empty, or named parameters only).
    const char* ParseCommand(const char* line);
    // Empties the set; the blocks and their capacities stay for reuse.
    void ClearParameters();

    // Positional 0, or null when the set holds no positional token.
    const char* GetCommandName() const;

    // How many positional tokens (the name included) and named parameters the set holds.
    std::uint32_t GetPositionalCount() const { return positional_.Count(); }
    std::uint32_t GetNamedCount() const { return keys_.Count(); }
    // The key and value of named entry `i` (i < GetNamedCount()), in the order written.
    const char* GetNamedKey(std::uint32_t i) const { return keys_[i].c_str(); }
    const char* GetNamedValue(std::uint32_t i) const { return values_[i].c_str(); }

    // Presence.
    bool HasParameter(int index) const { return FindParameter(index) != nullptr; }
    bool HasNamedParameter(const char* key) const { return FindNamedParameter(key) != nullptr; }

    // Text, optional: null when absent.
    const char* FindParameter(int index) const;
    const char* FindNamedParameter(const char* key) const;
    const char* FindNamedParameterAlt(const char* key, const char* alternative) const;

    // Text, required.
    const char* GetParameter(int index) const;
    const char* GetNamedParameter(const char* key) const;
    const char* GetNamedParameterAlt(const char* key, const char* alternative) const;
    // Text with a default.
    const char* GetNamedParameterAltDefault(const char* key, const char* alternative, const char* defaultText) const;

    // An input string stream over the parameter text, required; the caller extracts values from it.
    std::istringstream GetParameterStream(int index) const;
    std::istringstream GetNamedParameterStream(const char* key) const;

    // Integers as atoi converts them (a value beyond the int range is clamped to it).
    int GetParameterInt(int index) const;
    int GetNamedParameterInt(const char* key) const;
    int GetNamedParameterAltInt(const char* key, const char* alternative) const;
    int GetParameterIntDefault(int index, int defaultValue) const;
    int GetNamedParameterIntDefault(const char* key, int defaultValue) const;
    int GetNamedParameterAltIntDefault(const char* key, const char* alternative, int defaultValue) const;

    // Reals as atof converts them, in double precision (an id written as a real truncates exactly);
    // a default is a 32-bit float, answered unchanged when the parameter is absent.
    double GetParameterFloat(int index) const;
    double GetNamedParameterFloat(const char* key) const;
    double GetNamedParameterAltFloat(const char* key, const char* alternative) const;
    double GetParameterFloatDefault(int index, float defaultValue) const;
    double GetNamedParameterFloatDefault(const char* key, float defaultValue) const;
    double GetNamedParameterAltFloatDefault(const char* key, const char* alternative, float defaultValue) const;

    // A positional parameter read as a 0/1 switch: true when its integer value is not 0.
    bool GetParameterFlag(int index) const;
    bool GetParameterFlagDefault(int index, bool defaultValue) const;

    // Colours (ParseColor).
    CVector3 GetParameterColor(int index) const;
    CVector3 GetNamedParameterColor(const char* key) const;
    CVector3 GetNamedParameterAltColor(const char* key, const char* alternative) const;
    CVector3 GetNamedParameterAltColorDefault(const char* key, const char* alternative,
                                              const CVector3& defaultValue) const;

    // Vectors (ParseVector).
    CVector3 GetParameterVector(int index) const;
    CVector3 GetNamedParameterVector(const char* key) const;
    CVector3 GetNamedParameterVectorDefault(const char* key, const CVector3& defaultValue) const;
    CVector3 GetNamedParameterAltVectorDefault(const char* key, const char* alternative,
                                               const CVector3& defaultValue) const;

    // Three angles written in degrees, answered in radians (ParseAngles); a default is in radians and
    // answered unchanged.
    CVector3 GetParameterAngles(int index) const;
    CVector3 GetNamedParameterAngles(const char* key) const;
    CVector3 GetNamedParameterAnglesDefault(const char* key, const CVector3& defaultValue) const;

private:
    // A growable array of strings: pointer to the block, count, capacity. Full, it doubles (from 1)
    // into a new block, copying the entries by assignment; clearing empties the entries and keeps the
    // block, so a reader allocates only when a line holds more tokens than any line before it.
    class CStringArray {
    public:
        CStringArray() = default;
        ~CStringArray() { delete[] block_; }
        CStringArray(const CStringArray&) = delete;
        CStringArray& operator=(const CStringArray&) = delete;

        std::uint32_t Count() const { return count_; }
        std::uint32_t Capacity() const { return capacity_; }
        const CCountedString& operator[](std::uint32_t i) const { return block_[i]; }
        void Append(const char* text);
        void Clear();

    private:
        CCountedString* block_ = nullptr;
        std::uint32_t count_ = 0;
        std::uint32_t capacity_ = 0;
    };

    // The index of the first named entry whose key matches `key` or `alternative` (when not null).
    int FindNamedIndex(const char* key, const char* alternative) const;
    // Stores the token being built: positional, or split at its first "=" into key and value.
    void StoreToken();
    // The fatal reports of the required getters.
    void ReportMissingPositional() const;
    static void ReportMissingNamed(const char* key);

    CStringArray positional_;
    CStringArray keys_;
    CStringArray values_;
    std::string token_; // the token being built, reused between tokens and lines
};

// Three floats read from `text` with an input string stream (blank separated, as written between
// braces); a component the stream cannot read stays 0. Colours {r g b} and angles {heading pitch bank}
// come back in a CVector3 as well.
CVector3 ParseVector(const char* text);
// A colour: as ParseVector, then, when any component is above 1.0, all three are scaled by 1/255 (so
// a colour is written either as 0-1 fractions or as 0-255 values).
CVector3 ParseColor(const char* text);
// Three angles in degrees, answered in radians (each times pi/180 in double precision, then narrowed).
CVector3 ParseAngles(const char* text);
