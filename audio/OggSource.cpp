#include "audio/OggSource.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/errors/ErrorLog.h"

namespace {
constexpr int kDiscardPiece = 4096; // seeking decodes and discards in pieces of at most this size
}

COggSource::COggSource(const char* fileName, std::uint32_t flags) : CSound(flags), CSoundStream(fileName, flags)
{
    m_vorbis = new OggVorbis_File;
    ov_callbacks callbacks;
    callbacks.read_func = &COggSource::ReadCallback;
    callbacks.seek_func = &COggSource::SeekCallback;
    callbacks.close_func = &COggSource::CloseCallback;
    callbacks.tell_func = &COggSource::TellCallback;
    if (ov_open_callbacks(this, m_vorbis, nullptr, 0, callbacks) < 0) {
        // vorbisfile has cleared what it opened.
        delete m_vorbis;
        m_vorbis = nullptr;
        ErrorLog::Fatal("AUDIO", GetName(), "File is not an OGG bitstream!");
    }
}

COggSource::~COggSource()
{
    if (m_vorbis) {
        ov_clear(m_vorbis);
        delete m_vorbis;
    }
}

CSound* COggSource::Clone() { return new COggSource(GetName(), m_flags); }

long COggSource::Decode(char* destination, int bytes)
{
    long n = ov_read(m_vorbis, destination, bytes, 0 /* little-endian */, 2 /* 16-bit */, 1 /* signed */, &m_bitstream);
    // A hole in the data is skipped by the next read. Any other error leaves vorbisfile's decoder
    // half set up (a link whose codebooks libvorbis cannot use, for one), and a later read or seek
    // on it ends the process: the stream decodes nothing from now on.
    if (n < 0 && n != OV_HOLE && !undecodable_) {
        undecodable_ = true;
        ErrorLog::Warning("AUDIO", GetName(), "Could not decode OGG bitstream!");
    }
    return n;
}

int COggSource::ReadDecoded(void* destination, int bytes)
{
    if (!m_vorbis || undecodable_ || bytes <= 0)
        return 0;
    auto* out = static_cast<char*>(destination);
    int got = 0;
    while (got < bytes) {
        long n = Decode(out + got, bytes - got);
        if (n <= 0)
            break;
        got += static_cast<int>(n);
    }
    return got;
}

bool COggSource::SetPlayPosition(float seconds)
{
    if (!m_vorbis || undecodable_ || ov_pcm_seek(m_vorbis, 0) != 0)
        return false;
    double frames = static_cast<double>(GetSamplesPerSecond()) * seconds;
    if (!(frames > 0.0))
        return true;
    long long target = static_cast<long long>(frames) * GetChannels() * 2;
    char scratch[kDiscardPiece];
    while (target > 0) {
        int piece = static_cast<int>(std::min<long long>(target, kDiscardPiece));
        long n = Decode(scratch, piece);
        if (n <= 0)
            return false;
        target -= n;
    }
    return true;
}

int COggSource::GetChannels()
{
    vorbis_info* info = m_vorbis ? ov_info(m_vorbis, -1) : nullptr;
    return info ? info->channels : 0;
}

int COggSource::GetSamplesPerSecond()
{
    vorbis_info* info = m_vorbis ? ov_info(m_vorbis, -1) : nullptr;
    return info ? static_cast<int>(info->rate) : 0;
}

float COggSource::GetDuration()
{
    double total = m_vorbis ? ov_time_total(m_vorbis, -1) : 0.0;
    return total < 0.0 ? 0.0f : static_cast<float>(total);
}

// The four callbacks over the in-memory file.

std::size_t COggSource::ReadCallback(void* destination, std::size_t size, std::size_t count, void* source)
{
    auto* self = static_cast<COggSource*>(source);
    std::size_t fileSize = static_cast<std::size_t>(self->GetFileSize());
    if (size == 0 || self->m_readPosition >= fileSize)
        return 0;
    std::size_t items = std::min(count, (fileSize - self->m_readPosition) / size);
    std::memcpy(destination, self->GetFileData() + self->m_readPosition, items * size);
    self->m_readPosition += items * size;
    return items;
}

// A target below 0 or beyond the end is refused. The end itself is a valid place: vorbisfile finds
// the file's length by seeking there and asking for the position.
int COggSource::SeekCallback(void* source, std::int64_t offset, int whence)
{
    auto* self = static_cast<COggSource*>(source);
    long long fileSize = self->GetFileSize();
    long long base = whence == SEEK_SET   ? 0
                     : whence == SEEK_CUR ? static_cast<long long>(self->m_readPosition)
                                          : fileSize;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)
        return -1;
    long long target = base + offset;
    if (target < 0 || target > fileSize)
        return -1;
    self->m_readPosition = static_cast<std::size_t>(target);
    return 0;
}

int COggSource::CloseCallback(void*) { return 0; }

long COggSource::TellCallback(void* source)
{
    return static_cast<long>(static_cast<COggSource*>(source)->m_readPosition);
}
