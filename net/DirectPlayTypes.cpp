/*
 * Defines the TCP/IP provider id and the exception's constructors; without a text of its own,
 * what() shows the code as eight hex digits, so code 42 reads "network call failed: 0x0000002a".
 */
#include "net/DirectPlayTypes.h"

#include <cstdio>

const GUID DPSPGUID_TCPIP = plat::net::kProviderTcpIp;

namespace {
std::string Describe(std::uint32_t code)
{
    char text[48];
    std::snprintf(text, sizeof text, "network call failed: 0x%08x", code);
    return text;
}
} // namespace

CDirectPlayException::CDirectPlayException(std::uint32_t code) : std::runtime_error(Describe(code)), code_(code) {}

CDirectPlayException::CDirectPlayException(std::uint32_t code, const std::string& text)
    : std::runtime_error(text), code_(code)
{}
