/*
 * Writes a sound's status as text lines, one for each set control or looping flag and one while it
 * plays.
 */
#include "audio/Sound.h"

#include <ostream>

void CSound::WriteInfo(std::ostream& out)
{
    if (m_flags & SOUND_CONTROL_FREQUENCY)
        out << "Control: Playback Rate\n";
    if (m_flags & SOUND_CONTROL_VOLUME)
        out << "Control: Volume\n";
    if (m_flags & SOUND_CONTROL_PAN)
        out << "Control: Pan\n";
    if (m_flags & SOUND_CONTROL_3D)
        out << "Control: 3D\n";
    if (m_flags & SOUND_LOOPED)
        out << "Looping\n";
    if (IsPlaying())
        out << "Playing\n";
}
