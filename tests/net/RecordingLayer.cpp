/*
 * Records what the network layer hands to its callbacks: user messages with the receive-buffer
 * capacity, trace lines, session-lost counts and the user words of decoded session descriptions.
 * All of it sits under one mutex because the receive thread writes while tests read. Accessors
 * return copies taken under that lock. A gate flag and condition variable let a test hold the
 * receive thread inside OnUserMessage until OpenGate.
 */
#include "tests/net/RecordingLayer.h"

#include <cstring>

#include "platform/net/NetTypes.h"

namespace nettest {

RecordingLayer::RecordingLayer()
{
    GUID application;
    // Every RecordingLayer gets an application GUID built from the same eleven bytes.
    std::memcpy(application.bytes, "layer-tests", 11);
    SetApplicationGuid(&application);
}

RecordingLayer::~RecordingLayer()
{
    // Releases a receive thread held at the gate first; otherwise CloseSession could wait on it.
    OpenGate();
    // Exceptions from closing are swallowed so the destructor does not throw.
    try {
        CloseSession();
    } catch (const CDirectPlayException&) {
    }
}

void RecordingLayer::OnUserMessage(DPID from, std::uint32_t size)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (gateClosed_) {
        atGate_ = true;
        // wait releases the mutex while blocked, so AtGate and OpenGate can run on the test
        // thread.
        gateChanged_.wait(lock, [&] { return !gateClosed_; });
        atGate_ = false;
    }
    messages_.push_back(
        UserMessage{from, std::string(reinterpret_cast<char*>(GetReceiveBuffer()), size), GetReceiveCapacity()});
    ClearUserMessageWaiting();
}

void RecordingLayer::OnSessionLost(const void*, std::uint32_t)
{
    std::lock_guard<std::mutex> lock(mutex_);
    ++sessionLost_;
}

void RecordingLayer::OnSetSessionDesc(const void* message, std::uint32_t size)
{
    plat::net::SessionDesc desc;
    // A description that fails to decode leaves the previous user words unchanged.
    if (!plat::net::DecodeSessionDescMessage(message, size, desc))
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    descUser_.assign(std::begin(desc.user), std::end(desc.user));
}

void RecordingLayer::Trace(const char* text, double)
{
    std::lock_guard<std::mutex> lock(mutex_);
    traces_.emplace_back(text);
}

void RecordingLayer::CloseGate()
{
    std::lock_guard<std::mutex> lock(mutex_);
    gateClosed_ = true;
}

void RecordingLayer::OpenGate()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        gateClosed_ = false;
    }
    // Notified after the lock is released, so the woken thread can take it at once.
    gateChanged_.notify_all();
}

bool RecordingLayer::AtGate() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return atGate_;
}

std::vector<RecordingLayer::UserMessage> RecordingLayer::Messages() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
}

std::vector<std::string> RecordingLayer::Traces() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return traces_;
}

bool RecordingLayer::HasTrace(const std::string& text) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& t : traces_)
        if (t == text)
            return true;
    return false;
}

int RecordingLayer::SessionLostCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return sessionLost_;
}

std::vector<std::uint32_t> RecordingLayer::DescUserWords() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return descUser_;
}

void RecordingLayer::HandleSystemBytes(const std::string& bytes)
{
    DispatchSystemMessage(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

} // namespace nettest
