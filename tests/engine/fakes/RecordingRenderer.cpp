/*
 * Turns the recording renderer's arguments into the text of its call log, and answers the log's
 * queries. The queries walk the recorded calls in order. label keeps state per log, so a pointer
 * gets the same text each time it appears. The static formatters turn numbers, colours, matrices,
 * boxes, rectangles and images into fixed text that tests compare against.
 */
#include "tests/engine/fakes/RecordingRenderer.h"

#include <cstdio>

#include "engine/render/Box.h"
#include "engine/render/Rectangle.h"

namespace brktest {

recording_texture_c::recording_texture_c(const image_c& source, bool mip, bool filt, bool hq, bool fix)
    : image(source), mipmap(mip), filter(filt), high_quality(hq), fixed(fix)
{}

std::vector<std::string> call_log_c::names() const
{
    std::vector<std::string> out;
    for (const recorded_call_t& c : calls_)
        out.push_back(c.name);
    return out;
}

std::string call_log_c::text() const
{
    std::string out;
    for (const recorded_call_t& c : calls_)
        out += c.line() + "\n";
    return out;
}

std::vector<std::string> call_log_c::lines(const std::string& name) const
{
    std::vector<std::string> out;
    for (const recorded_call_t& c : calls_)
        if (c.name == name)
            out.push_back(c.line());
    return out;
}

int call_log_c::count(const std::string& name) const
{
    int n = 0;
    // The comparison adds 0 or 1.
    for (const recorded_call_t& c : calls_)
        n += c.name == name;
    return n;
}

std::string call_log_c::label(const void* object)
{
    if (object == nullptr)
        return "null";
    auto named = labels_.find(object);
    if (named != labels_.end())
        return named->second;
    // A pointer with no label is numbered from 1 in the order it first appears: the third new
    // pointer becomes "#3", and a repeated pointer keeps its first number.
    auto numbered = numbers_.find(object);
    if (numbered == numbers_.end())
        numbered = numbers_.emplace(object, static_cast<int>(numbers_.size()) + 1).first;
    return "#" + std::to_string(numbered->second);
}

std::string call_log_c::label(const geom_object_c* object)
{
    // The namer's answer is not stored, so the namer is asked again at each appearance; a set
    // label or a missing namer sends the pointer down the label-or-number path.
    if (object != nullptr && object_namer && labels_.find(object) == labels_.end())
        return object_namer(object);
    return label(static_cast<const void*>(object));
}

std::string call_log_c::number(double value)
{
    char buffer[32];
    // %g drops trailing zeros: 0.5 gives "0.5", 50 gives "50", and 1000000 gives "1e+06".
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

std::string call_log_c::colour(const float* rgb)
{
    if (rgb == nullptr)
        return "null";
    return "(" + number(rgb[0]) + " " + number(rgb[1]) + " " + number(rgb[2]) + ")";
}

std::string call_log_c::text_arg(const char* text)
{
    if (text == nullptr)
        return "null";
    return "\"" + std::string(text) + "\"";
}

std::string call_log_c::matrix(const CMatrix34& m)
{
    // Each of the 12 elements is compared exactly with a default-constructed CMatrix34.
    const CMatrix34 identity;
    bool is_identity = true;
    for (int i = 0; i < 12; ++i)
        is_identity = is_identity && m.e[i] == identity.e[i];
    if (is_identity)
        return "identity";
    std::string out = "{";
    for (int i = 0; i < 12; ++i)
        out += (i ? " " : "") + number(m.e[i]);
    return out + "}";
}

std::string call_log_c::box(const box_c& b)
{
    const CVector3& lo = b.corners[0];
    // Corners 0 and 7 are printed as the minimum and maximum.
    const CVector3& hi = b.corners[7];
    return "box[" + number(lo.x) + " " + number(lo.y) + " " + number(lo.z) + ", " + number(hi.x) + " " + number(hi.y) +
           " " + number(hi.z) + "]";
}

std::string call_log_c::rectangle(const rectangle_c& r)
{
    const CVector3& lo = r.corners[0];
    // Corners 0 and 3 are used, and the maximum's z is left out.
    const CVector3& hi = r.corners[3];
    return "rect[" + number(lo.x) + " " + number(lo.y) + " " + number(lo.z) + ", " + number(hi.x) + " " + number(hi.y) +
           "]";
}

std::string call_log_c::image(const image_c* image)
{
    if (image == nullptr)
        return "null";
    return std::to_string(image->width) + "x" + std::to_string(image->height) + "/" + std::to_string(image->format);
}

std::string call_log_c::lights(light_c* const* list, int32_t count)
{
    std::string out = "[";
    // A null list prints "[]" whatever the count.
    for (int32_t i = 0; i < count && list != nullptr; ++i)
        out += (i ? ", " : "") + label(list[i]);
    return out + "]";
}

std::string join_args(std::initializer_list<std::string> args)
{
    std::string out;
    for (const std::string& a : args) {
        // No separator is added while the output is still empty, so none comes before the first
        // argument.
        if (!out.empty())
            out += ", ";
        out += a;
    }
    return out;
}

} // namespace brktest
