#pragma once
// A network layer that records what reaches it (user messages, system messages, trace lines) for the
// tests, under a lock of its own since the receive thread writes while the test reads.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "net/NetworkLayer.h"

namespace nettest {

class RecordingLayer : public CNetworkLayer {
public:
    struct UserMessage {
        DPID from = 0;
        std::string bytes;
        std::uint32_t capacityAfter = 0; // the receive buffer's capacity when it arrived
    };

    RecordingLayer();
    ~RecordingLayer() override;

    void OnUserMessage(DPID from, std::uint32_t size) override;
    void OnSessionLost(const void* message, std::uint32_t size) override;
    void OnSetSessionDesc(const void* message, std::uint32_t size) override;
    void Trace(const char* text, double value) override;

    // While closed, OnUserMessage waits (on the receive thread) until the gate opens again.
    void CloseGate();
    void OpenGate();
    // True once a user message is waiting at the closed gate.
    bool AtGate() const;

    std::vector<UserMessage> Messages() const;
    std::vector<std::string> Traces() const;
    bool HasTrace(const std::string& text) const;
    int SessionLostCount() const;
    std::vector<std::uint32_t> DescUserWords() const; // user words of the last set-session-description

    // For the table of system messages: handles `bytes` as the receive thread handles a system message.
    void HandleSystemBytes(const std::string& bytes);
    plat::net::Connection* Connection() { return GetConnection(); }

private:
    mutable std::mutex mutex_;
    std::condition_variable gateChanged_;
    bool gateClosed_ = false;
    bool atGate_ = false;
    std::vector<UserMessage> messages_;
    std::vector<std::string> traces_;
    int sessionLost_ = 0;
    std::vector<std::uint32_t> descUser_;
};

} // namespace nettest
