/*
 * Joins the MPEG decoder source to the block-notified stream buffer; the bases open the file
 * first, so the body can size the buffer from the decoded format.
 */
#include "audio/mpeg/DirectSoundMp3Stream.h"

#include <ostream>

CDirectSoundMp3Stream::CDirectSoundMp3Stream(CDirectSoundAudio* device, const char* fileName, float seconds, int blocks,
                                             std::uint32_t flags)
    : CSound(flags), CMpegSource(fileName, flags), CDirectSoundStream(device, fileName, flags)
{
    SetupBuffer(seconds, blocks);
}

CDirectSoundMp3Stream::~CDirectSoundMp3Stream() = default;

CSound* CDirectSoundMp3Stream::Clone()
{
    // m_blocks has already been raised to at least 1 by SetupBuffer, so a clone never gets a count
    // below 1.
    return new CDirectSoundMp3Stream(m_device, CSoundStream::GetName(), m_seconds, m_blocks, m_flags);
}

void CDirectSoundMp3Stream::WriteInfo(std::ostream& out)
{
    out << "DIRECTSOUND MP3 STREAM\n";
    CMpegSource::WriteInfo(out);
    WriteBufferInfo(out);
}
