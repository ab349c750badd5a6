#pragma once
// The running state of the world's parts that a savegame keeps word for word: the timers and motion of
// an object's body, its behaviour and guns, and the simulation world's groups, reserved destinations and
// lone movers. A writer appends numbers to one savegame line, a reader takes them back in the same order.
// Every f32 is written with 9 significant digits and every f64 with 17, so it reads back to the same
// bits; an object is written as its id (0 for none) and found again by the reader's resolver.
//
// The reader never fails midway: a missing or unreadable word reads as 0 and marks the reader bad, and
// the savegame reader refuses a line whose words do not all read (it checks each object's line once
// before it touches the level); a world's or an opponent's line is read once on trial, binding and
// replacing nothing, and kept only when its words all read. Main thread only.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/math/Vector3.h"

class rts_object_c;

class rts_exact_writer_c {
public:
    explicit rts_exact_writer_c(std::string& text) : text_(text) {}
    void f(float value) { put("%.9g", static_cast<double>(value)); }
    void d(double value) { put("%.17g", value); }
    void u(uint32_t value) { put("%u", value); }
    void i(int32_t value) { put("%d", value); }
    void b(bool value) { u(value ? 1u : 0u); }
    void v(const CVector3& value)
    {
        f(value.x);
        f(value.y);
        f(value.z);
    }
    // One field by its type, so that a single list of fields serves writing and reading.
    void field(float value) { f(value); }
    void field(std::int32_t value) { i(value); }
    void field(std::uint8_t value) { u(value); }
    void field(const CVector3& value) { v(value); }
    // An object as its id; 0 for none.
    void ref(const rts_object_c* object);
    // A name as one word: 'x' and two hex digits a byte.
    void s(const std::string& value)
    {
        static const char kDigits[] = "0123456789abcdef";
        text_ += " x";
        for (unsigned char c : value) {
            text_ += kDigits[c >> 4];
            text_ += kDigits[c & 15];
        }
    }

private:
    void put(const char* format, ...);
    std::string& text_;
};

class rts_exact_reader_c {
public:
    using resolver_t = std::function<rts_object_c*(uint32_t)>;
    rts_exact_reader_c(const std::vector<std::string>& words, resolver_t resolver)
        : words_(words), resolver_(std::move(resolver))
    {}
    float f() { return static_cast<float>(number()); }
    double d() { return number(); }
    uint32_t u()
    {
        const double value = number();
        if (value < 0.0 || value > 4294967295.0 || value != std::floor(value)) {
            good_ = false;
            return 0;
        }
        return static_cast<uint32_t>(value);
    }
    int32_t i()
    {
        const double value = number();
        if (value < -2147483648.0 || value > 2147483647.0 || value != std::floor(value)) {
            good_ = false;
            return 0;
        }
        return static_cast<int32_t>(value);
    }
    bool b() { return u() != 0; }
    CVector3 v()
    {
        const float x = f();
        const float y = f();
        const float z = f();
        return CVector3(x, y, z);
    }
    // One field by its type, the counterpart of the writer's.
    void field(float& value) { value = f(); }
    void field(std::int32_t& value) { value = i(); }
    void field(std::uint8_t& value) { value = static_cast<std::uint8_t>(u()); }
    void field(CVector3& value) { value = v(); }
    // The object of the id read; null for 0 or an id the resolver does not know.
    rts_object_c* ref()
    {
        bool missing = false;
        return ref(missing);
    }
    // The same; `missing` tells an object that was named but is not there.
    rts_object_c* ref(bool& missing)
    {
        const uint32_t id = u();
        rts_object_c* object = object_of(id);
        missing = id != 0 && object == nullptr;
        return object;
    }
    // The object of an id read as a number; null for 0 or an id the resolver does not know.
    rts_object_c* object_of(uint32_t id) const { return id != 0 && resolver_ ? resolver_(id) : nullptr; }
    std::string s()
    {
        if (at_ >= words_.size() || words_[at_].empty() || words_[at_][0] != 'x' || words_[at_].size() % 2 != 1) {
            good_ = false;
            ++at_;
            return {};
        }
        const std::string& word = words_[at_++];
        std::string out;
        for (std::size_t k = 1; k + 1 < word.size(); k += 2) {
            const int hi = digit(word[k]), lo = digit(word[k + 1]);
            if (hi < 0 || lo < 0) {
                good_ = false;
                return {};
            }
            out += static_cast<char>(hi * 16 + lo);
        }
        return out;
    }
    // Every word read so far was a finite number in range.
    bool good() const { return good_; }
    // A word read well names what cannot stand there (a goal held twice): the words do not fit.
    void fail() { good_ = false; }
    // Every word has been read.
    bool done() const { return at_ == words_.size(); }

private:
    static int digit(char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; }
    double number()
    {
        if (at_ >= words_.size()) {
            good_ = false;
            return 0.0;
        }
        const std::string& word = words_[at_++];
        char* end = nullptr;
        const double value = std::strtod(word.c_str(), &end);
        if (end == word.c_str() || *end != '\0' || !std::isfinite(value) || std::fabs(value) > 3.5e38) {
            good_ = false;
            return 0.0;
        }
        return value;
    }

    const std::vector<std::string>& words_;
    resolver_t resolver_;
    std::size_t at_ = 0;
    bool good_ = true;
};
