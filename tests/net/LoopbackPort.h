#pragma once
// Keeps a test or benchmark's network sessions on 127.0.0.1 and gives them a free UDP port of their own
// (asked of the kernel, then left for the session), so parallel runs never meet. Nothing here needs the
// test framework: the benchmarks include it too.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace brktest {

inline void UseLoopbackPort()
{
    setenv("BRANDELKORUM_NET_LOOPBACK", "1", 1);
    int sock = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
    close(sock);
    setenv("BRANDELKORUM_NET_PORT", std::to_string(ntohs(address.sin_port)).c_str(), 1);
}

} // namespace brktest
