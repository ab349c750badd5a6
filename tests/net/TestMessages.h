/*
 * Defines two test message kinds on the CGameMessageKind base, plus a dispatcher that collects
 * what they do when executed. Each kind writes its wire id and then its fields. It reads the
 * fields back, in the same order, after the base Deserialize has succeeded. Execute static_casts
 * the dispatcher to LoggingDispatcher, so these kinds may only be executed by one. The sender in
 * each log line is taken from the dispatcher's current header.
 */
#pragma once
// Message kinds of the tests' own: a number with a name, and a list of names. Executing one appends
// "<sender>:<kind>:<fields>" to the execution log of its kind's dispatcher.

#include <cstdint>
#include <string>
#include <vector>

#include "net/MessageDispatcher.h"

namespace nettest {

class LoggingDispatcher : public CMessageDispatcher {
public:
    // One line per executed message, in execution order.
    std::vector<std::string> log;
};

class NumberMessage : public CGameMessageKind<NumberMessage> {
public:
    NumberMessage() = default;
    NumberMessage(std::uint32_t value, const char* name) : value_(value), name_(name) {}
    std::uint32_t Serialize(std::uint8_t* buffer) const override
    {
        // The returned length is the sum of the counts that each write reports.
        std::uint32_t n = WriteWireId(buffer);
        n += WriteU32(buffer, value_);
        n += WriteString(buffer, name_);
        return n;
    }
    bool Deserialize(CPacketReader& reader) override
    {
        // Because of the && short-circuit, this returns false at the first field that fails to
        // read, and the later fields are left unread.
        return CGameMessage::Deserialize(reader) && reader.ReadU32(value_) && reader.ReadString(name_);
    }
    void Execute(CMessageDispatcher& dispatcher) override
    {
        // For example, value 3 and name "a" from sender 5 log "5:n:3:a".
        static_cast<LoggingDispatcher&>(dispatcher)
            .log.push_back(std::to_string(dispatcher.GetCurrentHeader().sender) + ":n:" + std::to_string(value_) + ":" +
                           name_.c_str());
    }
    std::uint32_t value_ = 0;
    CStr name_;
};

class NamesMessage : public CGameMessageKind<NamesMessage> {
public:
    NamesMessage() = default;
    explicit NamesMessage(std::vector<CStr> names) : names_(std::move(names)) {}
    std::uint32_t Serialize(std::uint8_t* buffer) const override
    {
        std::uint32_t n = WriteWireId(buffer);
        n += WriteStringList(buffer, names_);
        return n;
    }
    bool Deserialize(CPacketReader& reader) override
    {
        return CGameMessage::Deserialize(reader) && reader.ReadStringList(names_);
    }
    void Execute(CMessageDispatcher& dispatcher) override
    {
        // Names "a" and "b" from sender 5 log "5:l:a:b"; an empty list logs just "5:l".
        std::string text = std::to_string(dispatcher.GetCurrentHeader().sender) + ":l";
        for (const CStr& name : names_)
            text += std::string(":") + name.c_str();
        static_cast<LoggingDispatcher&>(dispatcher).log.push_back(text);
    }
    std::vector<CStr> names_;
};

} // namespace nettest
