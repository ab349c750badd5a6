/*
 * Finds where the frames of an in-memory MPEG audio file lie and serves them through a decoder as
 * a streamed sound. The constructor loads the file through its base classes, and OpenDecoder then
 * chains three streams: a memory stream over the file data, a sub-stream limited to the window
 * FindMpegAudioWindow returns, and the decoder reading that sub-stream. The rate and channel count
 * come from the decoder's open call. Seeking and duration then convert between seconds and decoded
 * bytes, counting two bytes per sample per channel.
 */
#include "audio/mpeg/MpegSource.h"

#include "base/errors/ErrorLog.h"

namespace {

constexpr std::uint32_t kId3Tag = 0x49443300; // "ID3" and any version byte
// The junk search skips at most this many bytes; if no frame start turns up, the position it
// reached becomes the window start.
constexpr int kJunkSearchLimit = 1024;
// A trailing ID3v1 tag fills the last 128 bytes and begins with "TAG".
constexpr int kId3v1Size = 128;

// The MPEG 2.5 syncs (0xFFE0..0xFFE7) count as frame starts beside the MPEG-1 and MPEG-2 ones, so
// that such a stream is not cut by the junk search.
bool IsMpeg25Start(unsigned word) { return word >= 0xffe0 && word <= 0xffe7; }

// Where the junk search stops: 0xFFF0 or more but not 0xFFFF.
bool IsFrameStart(unsigned word) { return (word >= 0xfff0 && word != 0xffff) || IsMpeg25Start(word); }

} // namespace

MpegAudioWindow FindMpegAudioWindow(CAudioStream& file)
{
    MpegAudioWindow window;
    const int size = file.GetLength();
    file.Seek(0);
    // The mask drops the version byte, so any ID3v2 version matches. With such a tag, the window
    // runs from the tag's end to the file's end, and neither the junk search nor the ID3v1 check
    // is done.
    if ((file.PeekU32BE() & 0xffffff00u) == kId3Tag && size >= 4) {
        file.Read(nullptr, 4); // identifier and version
        file.Read(nullptr, 2); // revision and flags
        const int b0 = file.ReadU8() & 0x7f;
        const int b1 = file.ReadU8() & 0x7f;
        const int b2 = file.ReadU8() & 0x7f;
        const int b3 = file.ReadU8() & 0x7f;
        // The size is four bytes of seven bits each, most significant first. For example, bytes 00
        // 00 02 01 give (2 << 7) | 1 = 257 bytes, which are skipped after the ten bytes already
        // read.
        const int tagSize = (b0 << 21) | (b1 << 14) | (b2 << 7) | b3;
        if (tagSize > 0)
            file.Read(nullptr, tagSize); // stops early at the end of the file
        window.start = file.GetPosition();
        window.length = size - window.start;
        return window;
    }
    // The scan runs only when the first word is not already a frame start. Each step skips one
    // byte and peeks at the next word, stopping at a frame start, at the file end, or after 1024
    // steps.
    const unsigned first = file.PeekU16BE();
    if (first < 0xfff0 && !IsMpeg25Start(first)) {
        for (int skipped = 0; skipped < kJunkSearchLimit && file.GetPosition() < size; ++skipped) {
            file.Read(nullptr, 1);
            // The peek is made only while two bytes remain, so a search that reaches the end
            // leaves the position at the file size.
            if (file.GetPosition() + 2 <= size && IsFrameStart(file.PeekU16BE()))
                break;
        }
    }
    window.start = file.GetPosition();
    int end = size;
    // An ID3v1 tag is looked for only when its 128 bytes would lie at or after the window start.
    // If one is found, the window ends where the tag begins.
    if (size - kId3v1Size >= window.start) {
        file.Seek(size - kId3v1Size);
        char tag[3] = {};
        if (file.Read(tag, 3) == 3 && tag[0] == 'T' && tag[1] == 'A' && tag[2] == 'G')
            end = size - kId3v1Size;
    }
    window.length = end - window.start;
    file.Seek(window.start);
    return window;
}

CMpegSource::CMpegSource(const char* fileName, std::uint32_t flags) : CSound(flags), CSoundStream(fileName, flags)
{
    OpenDecoder();
}

CMpegSource::~CMpegSource()
{
    // Closes the streams in reverse order of their chaining: the decoder first, then the window it
    // reads, then the file stream under both.
    m_decoder.CloseStream();
    m_audio.CloseStream();
    m_fileStream.CloseStream();
}

void CMpegSource::OpenDecoder()
{
    m_fileStream.Open(GetFileData(), GetFileSize(), 0);
    m_window = FindMpegAudioWindow(m_fileStream);
    m_audio.Open(&m_fileStream, m_window.start, m_window.length);
    int rate = 0;
    bool stereo = false;
    // The decoder reports the rate and stereo flag through the pointers. A non-zero answer means
    // it could not open, which is fatal here.
    if (m_decoder.Open(&m_audio, &rate, &stereo, true, 0, 0) != 0)
        ErrorLog::Fatal("AUDIO", GetName(), "Could not open audio MPEG!");
    m_samplesPerSecond = rate;
    m_channels = stereo ? 2 : 1;
}

// The clone reopens the file by name with the same flags, so it gets its own streams and decoder,
// starting from the window's start.
CSound* CMpegSource::Clone() { return new CMpegSource(GetName(), m_flags); }

int CMpegSource::ReadDecoded(void* destination, int bytes)
{
    // A request of zero or fewer bytes returns 0 without touching the decoder.
    if (bytes <= 0)
        return 0;
    return m_decoder.Read(destination, bytes);
}

bool CMpegSource::SetPlayPosition(float seconds)
{
    // Example: 1.5 s at 44100 Hz in stereo gives 66150 frames, so the decoder seeks to 66150 x 2 x
    // 2 = 264600 bytes.
    const int frames = static_cast<int>(static_cast<float>(m_samplesPerSecond) * seconds);
    m_decoder.Seek(frames * m_channels * 2);
    return true;
}

float CMpegSource::GetDuration()
{
    // Guards the division when the decoder reported no rate or no channels.
    if (m_channels <= 0 || m_samplesPerSecond <= 0)
        return 0.0f;
    return static_cast<float>(m_decoder.GetLength()) / static_cast<float>(m_channels * m_samplesPerSecond * 2);
}
