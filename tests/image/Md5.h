#pragma once
// MD5 of a byte string as 32 lower-case hexadecimal digits (for comparing decodes with published sums).

#include <string>
#include <string_view>

namespace brktest {
std::string Md5Hex(std::string_view bytes);
}
