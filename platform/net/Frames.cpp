/*
 * Builds and checks the byte forms of session frames and enumeration datagrams. ByteWriter appends
 * little-endian fields to a caller's string. ByteReader refuses any read that would pass its end
 * and does not move when it refuses. DecodeFrame reads the kind byte and lets DecodeBody check
 * which direction that kind may travel and read its fields. It then demands that every byte was
 * used, except in data frames.
 */
#include "platform/net/Frames.h"

#include <cstring>

namespace plat::net {

void ByteWriter::U32(std::uint32_t v)
{
    // Least significant byte first: 0x01020304 is written as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out_.push_back(static_cast<char>(v >> (8 * i)));
}

void ByteWriter::Text(const std::string& s)
{
    // A longer name is cut to kMaxNameLength, so ByteReader::Text accepts anything written here.
    std::size_t n = s.size() < kMaxNameLength ? s.size() : kMaxNameLength;
    U32(static_cast<std::uint32_t>(n));
    out_.append(s.data(), n);
}

void ByteWriter::Desc(const SessionDesc& d)
{
    U32(d.flags);
    Id(d.instance);
    Id(d.application);
    U32(d.maxPlayers);
    U32(d.currentPlayers);
    for (std::uint32_t word : d.user)
        U32(word);
    Text(d.name);
}

bool ByteReader::U8(std::uint8_t& v)
{
    if (Left() < 1)
        return false;
    v = data_[at_++];
    return true;
}

bool ByteReader::U32(std::uint32_t& v)
{
    if (Left() < 4)
        return false;
    v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(data_[at_ + i]) << (8 * i);
    at_ += 4;
    return true;
}

bool ByteReader::Id(Guid& g)
{
    if (Left() < 16)
        return false;
    std::memcpy(g.bytes, data_ + at_, 16);
    at_ += 16;
    return true;
}

bool ByteReader::Text(std::string& s)
{
    std::uint32_t n = 0;
    // The claimed length is checked against the bytes left before any copy, so a length of 1000
    // with 10 bytes left fails without reading past the end.
    if (!U32(n) || n > kMaxNameLength || n > Left())
        return false;
    s.assign(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return true;
}

bool ByteReader::Desc(SessionDesc& d)
{
    if (!U32(d.flags) || !Id(d.instance) || !Id(d.application) || !U32(d.maxPlayers) || !U32(d.currentPlayers))
        return false;
    for (std::uint32_t& word : d.user)
        if (!U32(word))
            return false;
    return Text(d.name);
}

namespace {

// A listed player with id 0 makes the whole frame malformed.
bool ReadPlayer(ByteReader& r, PlayerRecord& p) { return r.U32(p.id) && r.U32(p.flags) && r.Text(p.name) && p.id != 0; }

bool DecodeBody(ByteReader& r, bool fromHost, Frame& out)
{
    switch (out.kind) {
    case FrameKind::JoinRequest:
        out.version = 0;
        // A request ending right after the two GUIDs reads as version 0. Otherwise exactly one
        // more word must follow, because DecodeFrame then requires the end.
        return !fromHost && r.Id(out.application) && r.Id(out.instance) && (r.AtEnd() || r.U32(out.version));
    case FrameKind::JoinAccept: {
        std::uint32_t count = 0;
        // Each listed player takes at least 12 bytes, so the count cannot claim more than the frame holds.
        if (!fromHost || !r.Desc(out.desc) || !r.U32(count) || count > kMaxPlayersListed || count > r.Left() / 12)
            return false;
        // With 40 bytes left the count may be at most 3, so this resize never grows past what the
        // frame can fill.
        out.players.resize(count);
        for (PlayerRecord& p : out.players)
            if (!ReadPlayer(r, p))
                return false;
        return true;
    }
    case FrameKind::JoinRefused:
        out.version = 0;
        // A refusal carrying kOk is malformed.
        return fromHost && r.U32(out.code) && out.code != kOk && (r.AtEnd() || r.U32(out.version));
    case FrameKind::CreatePlayer: return !fromHost && r.U32(out.player.flags) && r.Text(out.player.name);
    case FrameKind::PlayerCreated: return fromHost && r.U32(out.player.id) && out.player.id != 0;
    case FrameKind::DestroyPlayer: return !fromHost && r.U32(out.player.id);
    case FrameKind::Data:
        // Only host-sent data frames carry a sender; a joiner's data frame has none in its bytes.
        if (fromHost && !r.U32(out.from))
            return false;
        if (!r.U32(out.to) || r.Left() > kMaxFrameSize)
            return false;
        // The payload is a view into the caller's bytes and is valid only while they are.
        out.payload = r.Here();
        out.payloadSize = r.Left();
        return true; // the payload is the rest
    case FrameKind::SysCreate:
    case FrameKind::SysDestroy: return fromHost && ReadPlayer(r, out.player);
    case FrameKind::SysDesc: return fromHost && r.Desc(out.desc);
    }
    // Kind bytes outside the enumeration fall through to here.
    return false;
}

} // namespace

bool DecodeFrame(const void* data, std::size_t size, bool fromHost, Frame& out)
{
    ByteReader r(data, size);
    std::uint8_t kind = 0;
    if (!r.U8(kind))
        return false;
    out.kind = static_cast<FrameKind>(kind);
    if (!DecodeBody(r, fromHost, out))
        return false;
    // Here and Left do not advance the reader, so a data frame never reaches the end and is
    // exempt.
    return out.kind == FrameKind::Data || r.AtEnd();
}

std::string BuildQuery(const Guid& application, const Guid& instance)
{
    std::string out(kQueryMagic, 8);
    ByteWriter w(out);
    w.Id(application);
    w.Id(instance);
    return out;
}

bool DecodeQuery(const void* data, std::size_t size, Guid& application, Guid& instance)
{
    // A query is exactly 40 bytes: the 8-byte magic and two 16-byte GUIDs.
    if (size != 8 + 32 || std::memcmp(data, kQueryMagic, 8) != 0)
        return false;
    ByteReader r(static_cast<const std::uint8_t*>(data) + 8, size - 8);
    return r.Id(application) && r.Id(instance);
}

std::string BuildAnswer(const SessionDesc& desc)
{
    std::string out(kAnswerMagic, 8);
    ByteWriter w(out);
    w.Desc(desc);
    return out;
}

bool DecodeAnswer(const void* data, std::size_t size, SessionDesc& desc)
{
    // An answer's length varies with the session name, so only a lower bound is checked here and
    // the end is checked after decoding.
    if (size < 8 || std::memcmp(data, kAnswerMagic, 8) != 0)
        return false;
    ByteReader r(static_cast<const std::uint8_t*>(data) + 8, size - 8);
    return r.Desc(desc) && r.AtEnd();
}

} // namespace plat::net
