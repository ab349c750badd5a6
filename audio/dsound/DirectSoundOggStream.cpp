/*
 * Joins the Ogg decoder source to the block-notified stream buffer; the bases open the file first,
 * so the body can size the buffer from the decoded format.
 */
#include "audio/dsound/DirectSoundOggStream.h"

#include <ostream>

CDirectSoundOggStream::CDirectSoundOggStream(CDirectSoundAudio* device, const char* fileName, float seconds, int blocks,
                                             std::uint32_t flags)
    : CSound(flags), COggSource(fileName, flags), CDirectSoundStream(device, fileName, flags)
{
    SetupBuffer(seconds, blocks);
}

CDirectSoundOggStream::~CDirectSoundOggStream() = default;

CSound* CDirectSoundOggStream::Clone()
{
    // m_blocks has already been raised to at least 1 by SetupBuffer, so a clone never gets a count
    // below 1.
    return new CDirectSoundOggStream(m_device, CSoundStream::GetName(), m_seconds, m_blocks, m_flags);
}

void CDirectSoundOggStream::WriteInfo(std::ostream& out)
{
    out << "DIRECTSOUND OGG STREAM\n";
    COggSource::WriteInfo(out);
    WriteBufferInfo(out);
}
