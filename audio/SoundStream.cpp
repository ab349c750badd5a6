#include "audio/SoundStream.h"

#include <ostream>

#include "base/filesystem/MemoryFile.h"

CSoundStream::CSoundStream(const char* fileName, std::uint32_t flags)
    : CSound(flags), m_file(std::make_unique<CMemoryFile>(fileName))
{}

CSoundStream::CSoundStream(std::unique_ptr<CMemoryFile> file, std::uint32_t flags)
    : CSound(flags), m_file(std::move(file))
{}

CSoundStream::~CSoundStream() = default;

const unsigned char* CSoundStream::GetFileData() const { return m_file->GetData(); }
int CSoundStream::GetFileSize() const { return static_cast<int>(m_file->GetSize()); }
const char* CSoundStream::GetName() const { return m_file->GetName().c_str(); }

// A looped stream rewinds to the loop start each time the decoder runs dry. A rewind that delivers
// nothing (a loop start at or past the end, a file without samples) ends the looping for this read,
// so the caller pads with silence instead of rewinding forever.
int CSoundStream::Read(void* destination, int bytes)
{
    if (bytes <= 0 || !destination)
        return 0;
    auto* out = static_cast<unsigned char*>(destination);
    int got = ReadDecoded(out, bytes);
    if (got < 0)
        got = 0;
    if (m_flags & SOUND_LOOPED) {
        while (got < bytes && SetPlayPosition(m_loopStart)) {
            int more = ReadDecoded(out + got, bytes - got);
            if (more <= 0)
                break;
            got += more;
        }
    }
    return got;
}

bool CSoundStream::SetLoopStart(float seconds)
{
    m_loopStart = seconds > 0.0f ? seconds : 0.0f;
    return true;
}

bool CSoundStream::Play()
{
    m_playing = true;
    return false;
}

bool CSoundStream::Stop()
{
    m_playing = false;
    return false;
}

bool CSoundStream::IsPlaying() { return m_playing; }

bool CSoundStream::Update() { return false; }

int CSoundStream::GetMemoryUsed() { return GetFileSize(); }

void CSoundStream::WriteFileInfo(std::ostream& out)
{
    out << "Time: " << GetDuration() << " s\nChannels: " << GetChannels() << "\nFrequency: " << GetSamplesPerSecond()
        << "\nBits: 16\nSize: " << (m_file->GetSize() >> 10) << " KB\n";
}

void CSoundStream::WriteInfo(std::ostream& out)
{
    CSound::WriteInfo(out);
    out << "File \"" << GetName() << "\"\nLoop Start: " << m_loopStart << " s\n";
    WriteFileInfo(out);
}
