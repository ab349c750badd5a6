/*
 * Runs the device's sound buffers on OpenAL voices. A buffer keeps its samples in a byte store
 * that Lock and Unlock hand out and mark as changed. It borrows a voice from the device only while
 * it plays and pushes its volume, pan, pitch and 3D settings onto that voice whenever it has one.
 * Poll is the pump: the play, stop and status calls run it first so that finished voices go back,
 * streaming segments are recycled and their events signalled. The primary buffer has no samples;
 * its volume drives the listener gain. Buffer3D, Notify and PropertySet are parts made on first
 * query that write into their buffer's fields.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/sound/SoundDevice.h"
#include "platform/sound/SoundDeviceImpl.h"

// A static buffer keeps its samples in memory and uploads them to one OpenAL buffer, shared with its
// duplicates, before it plays. A streaming buffer (one with position notifications) is a ring cut at
// its notification offsets into segments, each an OpenAL buffer queued on the voice in ring order:
// when the voice has played a segment, the notifications at the segment's end fire and the segment
// waits until the caller writes it again, then goes back to the end of the queue. A caller that
// does not write in time hears what the memory held, as from a looping hardware buffer.

namespace plat::sound {

namespace {
constexpr std::uint32_t kOffsetStop = 0xffffffffu; // a notification that fires when the buffer stops

// Only the channel count and sample width decide: one channel is mono and any other count stereo;
// 8 bits picks the 8-bit format and any other width the 16-bit one.
ALenum AlFormat(const WaveFormat& f)
{
    if (f.channels == 1)
        return f.bitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    return f.bitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}

// Hundredths of a decibel to a linear factor, 10^(h/2000): 0 gives 1, -600 gives about 0.50, -1000
// about 0.316.
float GainOf(long hundredthsDb) { return std::pow(10.0f, static_cast<float>(hundredthsDb) / 2000.0f); }

// A pan keeps the near side at full level and lowers the far side by its attenuation. OpenAL pans
// a source at azimuth a to two speakers as, relative to the centre, 1 - kFar sin a on the far side
// and 1 + kNear sin a on the near side (measured on the mixer); the azimuth whose far-to-near
// ratio is the pan's far gain q has sin a = (1 - q) / (kFar + kNear q), and the near side's rise is
// taken back out of the gain. The model is within 1 dB up to 12 dB and drifts beyond (2.4 dB short
// at 24 dB); below 30 dB the source goes fully to the side, which the mixer renders on the near
// speaker alone, kHardNear times the centre's level.
constexpr float kFar = 1.2815f;
constexpr float kNear = 1.0934f;
constexpr float kHardNear = 1.679f;
constexpr float kHardBelow = 0.0316f; // -30 dB
// Only the pan's magnitude counts here; the caller picks the side. Pan -600 gives q ≈ 0.501 and
// sine ≈ 0.499 / (1.2815 + 0.548) ≈ 0.273; pan 0 gives q = 1 and sine 0, the centre.
float PanSine(long pan)
{
    float q = GainOf(-std::labs(pan));
    return q > kHardBelow ? (1.0f - q) / (kFar + kNear * q) : 1.0f;
}
// Divides out the near speaker's rise so that side stays at the centre level: pan -600 gives 1 /
// (1 + 1.0934 × 0.273) ≈ 0.77. A pan fully to one side divides by kHardNear instead.
float PanGain(long pan)
{
    float sine = PanSine(pan);
    return sine < 1.0f ? 1.0f / (1.0f + kNear * sine) : 1.0f / kHardNear;
}
} // namespace

// One store can serve a buffer and its duplicates; SharesSamplesWith compares these pointers.
// UploadStatic makes the OpenAL buffer on first use, and the last owner's destruction deletes it.
struct Buffer::Samples {
    std::vector<unsigned char> bytes;
    ALuint alBuffer = 0;
    bool dirty = true; // written since the last upload
    ~Samples()
    {
        if (alBuffer)
            alDeleteBuffers(1, &alBuffer);
    }
};

// A streaming segment covers bytes [start, end) of the ring. `queued` means its OpenAL buffer is
// on the voice now; Unlock marks only unqueued segments fresh.
struct Buffer::Segment {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    ALuint alBuffer = 0;
    bool queued = false;
    bool fresh = false;         // written since it was last played
    std::vector<Event*> events; // fire when the cursor passes `end`
};

Buffer::Buffer(Device* device, const BufferDesc& desc, const WaveFormat& format, std::shared_ptr<Samples> shared)
    : device_(device), desc_(desc), format_(format), samples_(std::move(shared))
{
    // A buffer given `shared` (a duplicate) reuses that store; any other non-primary buffer gets
    // one filled with silence: 0x80 for unsigned 8-bit samples, zero otherwise.
    if (!IsPrimary() && !samples_) {
        samples_ = std::make_shared<Samples>();
        samples_->bytes.assign(desc.bufferBytes, format.bitsPerSample == 8 ? 0x80 : 0x00);
        if (IsQueued())
            BuildSegments();
    }
    device_->Register(this);
}

Buffer::~Buffer()
{
    // The voice goes back before the segment buffers are deleted, because OpenAL will not delete a
    // buffer still queued on a source. Events are unhooked so none keeps pointing at this buffer.
    ReleaseVoice();
    for (PositionNotify& n : notifications_)
        if (n.event && n.event->pump_ == this)
            n.event->pump_ = nullptr;
    for (Segment& s : segments_)
        if (s.alBuffer)
            alDeleteBuffers(1, &s.alBuffer);
    if (properties_)
        device_->EnableReverb(false);
    device_->Unregister(this);
}

// Deletes the object; the caller's pointer is dead afterwards.
void Buffer::Release() { delete this; }

bool Buffer::SharesSamplesWith(const Buffer* other) const
{
    // False for null, for the buffer itself, and for a buffer without a sample store.
    return other && other != this && samples_ && samples_ == other->samples_;
}

void Buffer::SimulateLoss()
{
    if (IsPrimary())
        return;
    // After this, Lock and Play answer kBufferLost until Restore clears the flag; the primary
    // buffer is never lost.
    Stop();
    lost_ = true;
}

void Buffer::ForgetEvent(Event* event)
{
    // References are set to null rather than erased, so the lists keep their sizes. Poll and Stop
    // skip null entries.
    for (PositionNotify& n : notifications_)
        if (n.event == event)
            n.event = nullptr;
    for (Segment& s : segments_)
        std::replace(s.events.begin(), s.events.end(), event, static_cast<Event*>(nullptr));
}

// ---- primary ------------------------------------------------------------------------------------

Result Buffer::SetFormat(const WaveFormat& format)
{
    if (!IsPrimary())
        return kInvalidCall;
    // Only format tag 1 with nonzero channels, rate and sample width is accepted.
    if (format.formatTag != 1 || format.channels == 0 || format.samplesPerSec == 0 || format.bitsPerSample == 0)
        return kInvalidParam;
    // The mixer's own format is fixed when the device opens; the request is kept for queries.
    format_ = format;
    return kOk;
}

Result Buffer::QueryListener(Listener** out)
{
    if (!out)
        return kInvalidParam;
    *out = listener_.get();
    // Without a listener, *out is null and the answer is kUnsupported.
    return *out ? kOk : kUnsupported;
}

// ---- locking ------------------------------------------------------------------------------------

Result Buffer::Lock(std::uint32_t offset, std::uint32_t bytes, void** first, std::uint32_t* firstBytes, void** second,
                    std::uint32_t* secondBytes, std::uint32_t flags)
{
    if (IsPrimary())
        return kInvalidCall;
    if (lost_)
        return kBufferLost;
    if (!first || !firstBytes)
        return kInvalidParam;
    // A lock may run past the end and wrap: with size 1000, offset 800 and 500 bytes, the first
    // part is 200 bytes at 800 and the second is 300 bytes at 0.
    std::uint32_t size = desc_.bufferBytes;
    if (flags & kLockFromWriteCursor)
        offset = CurrentPosition();
    if (flags & kLockEntireBuffer) {
        offset = 0;
        bytes = size;
    }
    // A lock covers at most the whole buffer and must start inside it.
    if (offset >= size || bytes == 0 || bytes > size)
        return kInvalidParam;
    unsigned char* data = samples_->bytes.data();
    std::uint32_t head = std::min(bytes, size - offset);
    *first = data + offset;
    *firstBytes = head;
    if (second)
        *second = bytes > head ? data : nullptr;
    if (secondBytes)
        *secondBytes = bytes - head;
    return kOk;
}

Result Buffer::Unlock(void* first, std::uint32_t firstBytes, void* second, std::uint32_t secondBytes)
{
    if (IsPrimary())
        return kInvalidCall;
    unsigned char* data = samples_->bytes.data();
    auto* p = static_cast<unsigned char*>(first);
    // The first pointer must lie inside the store. Its offset is taken from it, and the written
    // count is clipped to what remains after that offset.
    if (!p || p < data || p > data + desc_.bufferBytes)
        return kInvalidParam;
    std::uint32_t offset = static_cast<std::uint32_t>(p - data);
    std::uint32_t written = std::min(firstBytes, desc_.bufferBytes - offset);
    // Marks the static store so the next Play uploads it again.
    samples_->dirty = true;
    if (IsQueued()) {
        // Only segments not on the voice are marked. A queued segment's bytes were copied when it
        // was queued, and Poll clears `fresh` when it finishes.
        auto mark = [&](std::uint32_t from, std::uint32_t to) {
            for (Segment& s : segments_)
                if (s.start < to && from < s.end && !s.queued)
                    s.fresh = true;
        };
        mark(offset, offset + written);
        // The wrapped part always starts at offset 0.
        if (second && secondBytes)
            mark(0, std::min(secondBytes, desc_.bufferBytes));
        if (voice_)
            FeedQueue(false);
    }
    return kOk;
}

// ---- playing ------------------------------------------------------------------------------------

bool Buffer::AcquireVoice()
{
    if (voice_)
        return true;
    // The device may refuse, and Play then answers kNoVoice. The last Play's priority and flags
    // are passed on, and ApplyAll gives a new voice the current settings.
    voice_ = device_->TakeVoice(this, lastPriority_, lastPlayFlags_);
    if (!voice_)
        return false;
    ApplyAll();
    return true;
}

void Buffer::ReleaseVoice()
{
    if (!voice_)
        return;
    device_->GiveVoice(voice_, IsSoftware());
    voice_ = 0;
    // The voice's queue is gone, so no segment counts as queued any more; queueHead_ is left as it
    // was.
    for (Segment& s : segments_)
        s.queued = false;
    queuedCount_ = 0;
}

void Buffer::ApplyAll()
{
    if (!voice_)
        return;
    ApplyGain();
    ApplyPitch();
    if (Is3D()) {
        // A 3D voice is placed in world coordinates. Its reverb send goes to the device's slot
        // only when EFX exists and reverb is on.
        alSourcei(voice_, AL_SOURCE_RELATIVE, AL_FALSE);
        Apply3D();
        Device::Impl& im = *device_->impl_;
        if (im.efx)
            alSource3i(voice_, AL_AUXILIARY_SEND_FILTER, im.reverbOn ? static_cast<ALint>(im.slot) : AL_EFFECTSLOT_NULL,
                       0, AL_FILTER_NULL);
    } else {
        // A 2D sound sits at the listener; its pan turns it toward one side (see PanSine).
        alSourcei(voice_, AL_SOURCE_RELATIVE, AL_TRUE);
        // No rolloff, so distance never lowers a 2D sound.
        alSourcef(voice_, AL_ROLLOFF_FACTOR, 0.0f);
        alSource3f(voice_, AL_VELOCITY, 0, 0, 0);
        float sine = PanSine(pan_);
        float side = pan_ < 0 ? -1.0f : 1.0f;
        // The position lies on the unit circle in front of the listener: pan -600 gives x ≈ -0.273
        // and z ≈ -0.962.
        alSource3f(voice_, AL_POSITION, side * sine, 0.0f, -std::sqrt(1.0f - sine * sine));
    }
}

void Buffer::ApplyGain()
{
    if (!voice_)
        return;
    // Volume -600 at pan 0 gives about 0.50. A 3D buffer muted by distance gets 0.
    float gain = MutedByDistance() ? 0.0f : GainOf(volume_);
    if (!Is3D())
        gain *= PanGain(pan_);
    alSourcef(voice_, AL_GAIN, gain);
}

void Buffer::ApplyPitch()
{
    if (!voice_)
        return;
    // A frequency of 0 plays at the original rate; otherwise the ratio is used, so 44100 on a
    // 22050 format gives pitch 2.0.
    float pitch = frequency_ == 0 ? 1.0f : static_cast<float>(frequency_) / static_cast<float>(format_.samplesPerSec);
    alSourcef(voice_, AL_PITCH, pitch);
}

void Buffer::Apply3D()
{
    if (!voice_ || !Is3D())
        return;
    alSourcef(voice_, AL_REFERENCE_DISTANCE, now3d_.minDistance);
    alSourcef(voice_, AL_MAX_DISTANCE, now3d_.maxDistance);
    // Rolloff comes from the listener, or 1 when there is none.
    float rolloff = device_->listener_ ? device_->listener_->GetRolloffFactor() : 1.0f;
    alSourcef(voice_, AL_ROLLOFF_FACTOR, rolloff);
    // Z is negated between the buffer's coordinates and OpenAL's, for both position and velocity.
    alSource3f(voice_, AL_POSITION, now3d_.position[0], now3d_.position[1], -now3d_.position[2]);
    alSource3f(voice_, AL_VELOCITY, now3d_.velocity[0], now3d_.velocity[1], -now3d_.velocity[2]);
    // Gain is applied again because muting by distance depends on the new position.
    ApplyGain();
}

bool Buffer::MutedByDistance() const
{
    // Only 3D buffers created with the mute flag can be muted. The test uses the current values,
    // not the pending ones, and is strictly greater than the maximum distance.
    if (!Is3D() || !(desc_.flags & kCapsMute3DAtMaxDistance))
        return false;
    float listener[3] = {0, 0, 0};
    if (device_->listener_)
        device_->listener_->GetPosition(listener);
    float dx = now3d_.position[0] - listener[0];
    float dy = now3d_.position[1] - listener[1];
    float dz = now3d_.position[2] - listener[2];
    return dx * dx + dy * dy + dz * dz > now3d_.maxDistance * now3d_.maxDistance;
}

void Buffer::UploadStatic()
{
    Samples& s = *samples_;
    if (!s.dirty && s.alBuffer)
        return;
    // Clears any earlier error, so the check below sees only this upload.
    alGetError();
    if (!s.alBuffer)
        alGenBuffers(1, &s.alBuffer);
    // Trimmed to whole frames: 1001 bytes with blockAlign 4 upload as 1000.
    std::uint32_t whole = desc_.bufferBytes - desc_.bufferBytes % std::max<std::uint32_t>(format_.blockAlign, 1);
    alBufferData(s.alBuffer, AlFormat(format_), s.bytes.data(), static_cast<ALsizei>(whole),
                 static_cast<ALsizei>(format_.samplesPerSec));
    // A buffer still heard through a duplicate cannot take new data; it keeps the old until then.
    if (alGetError() == AL_NO_ERROR)
        s.dirty = false;
}

void Buffer::BuildSegments()
{
    // Runs at construction and on each new notification list. Old segment buffers are deleted
    // first.
    for (Segment& s : segments_)
        if (s.alBuffer)
            alDeleteBuffers(1, &s.alBuffer);
    segments_.clear();
    std::uint32_t size = desc_.bufferBytes;
    std::uint32_t align = std::max<std::uint32_t>(format_.blockAlign, 1);
    // Where a notification fires: offset 0 stands for the end of the buffer; whole sample frames.
    auto alignedEnd = [&](const PositionNotify& n) {
        std::uint32_t end = n.offset == 0 ? size : n.offset;
        return end - end % align;
    };
    std::vector<std::uint32_t> ends;
    for (const PositionNotify& n : notifications_) {
        // Stop notifications cut no segment.
        if (n.offset == kOffsetStop)
            continue;
        std::uint32_t end = alignedEnd(n);
        if (end > 0 && end <= size)
            ends.push_back(end);
    }
    // The buffer's size is always an end, so the last segment reaches the end of the ring. With
    // size 1000, align 4 and offsets 0, 250 and 498, the ends are 248, 496 and 1000.
    ends.push_back(size);
    std::sort(ends.begin(), ends.end());
    ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
    std::uint32_t start = 0;
    for (std::uint32_t end : ends) {
        Segment s;
        s.start = start;
        s.end = end;
        alGenBuffers(1, &s.alBuffer);
        for (const PositionNotify& n : notifications_) {
            if (n.offset == kOffsetStop || !n.event)
                continue;
            std::uint32_t at = alignedEnd(n);
            // An event goes to the segment ending at its aligned offset. An offset under one frame
            // rounds to 0 and fires at the ring's end.
            if (at == end || (at == 0 && end == size))
                s.events.push_back(n.event);
        }
        segments_.push_back(std::move(s));
        start = end;
    }
    // The new ring starts with nothing queued, so the queue bookkeeping starts over.
    queueHead_ = 0;
    queuedCount_ = 0;
}

void Buffer::StartQueue(std::uint32_t position)
{
    int count = static_cast<int>(segments_.size());
    int first = 0;
    // Finds the segment that holds `position`; positions past the last end stay in the last
    // segment.
    while (first < count - 1 && position >= segments_[first].end)
        ++first;
    queueHead_ = first;
    queuedCount_ = 0;
    for (int i = 0; i < count; ++i) {
        Segment& s = segments_[(first + i) % count];
        // A buffer played once is queued only from its start segment to the ring's end, with no
        // wrap.
        if (i > 0 && !looping_ && (first + i) >= count)
            break; // a buffer played once ends at its end
        // Each segment's bytes are copied now; later writes to it are heard only when it is queued
        // again.
        alBufferData(s.alBuffer, AlFormat(format_), samples_->bytes.data() + s.start,
                     static_cast<ALsizei>(s.end - s.start), static_cast<ALsizei>(format_.samplesPerSec));
        alSourceQueueBuffers(voice_, 1, &s.alBuffer);
        s.queued = true;
        s.fresh = false;
        ++queuedCount_;
    }
    // Skips into the first segment: with ends 248, 496 and 1000, position 300 starts at segment 1,
    // 52 bytes in.
    std::uint32_t into = position > segments_[first].start ? position - segments_[first].start : 0;
    if (into > 0)
        alSourcei(voice_, AL_BYTE_OFFSET, static_cast<ALint>(into));
}

void Buffer::FeedQueue(bool force)
{
    // Only looping buffers refill; a buffer played once never queues a segment again.
    if (!voice_ || !looping_)
        return;
    int count = static_cast<int>(segments_.size());
    // Queues in ring order after the tail. It stops at the first segment not written since it
    // played, so none is skipped; `force` queues them anyway.
    while (queuedCount_ < count) {
        Segment& s = segments_[(queueHead_ + queuedCount_) % count];
        if (!force && !s.fresh)
            break;
        alBufferData(s.alBuffer, AlFormat(format_), samples_->bytes.data() + s.start,
                     static_cast<ALsizei>(s.end - s.start), static_cast<ALsizei>(format_.samplesPerSec));
        alSourceQueueBuffers(voice_, 1, &s.alBuffer);
        s.queued = true;
        s.fresh = false;
        ++queuedCount_;
    }
}

void Buffer::Poll()
{
    if (!voice_)
        return;
    ALint state = 0;
    if (IsQueued()) {
        ALint processed = 0;
        alGetSourcei(voice_, AL_BUFFERS_PROCESSED, &processed);
        int count = static_cast<int>(segments_.size());
        // Each finished OpenAL buffer is the head segment. It comes off the queue, its events
        // fire, and the head moves on.
        while (processed-- > 0 && queuedCount_ > 0) {
            ALuint done = 0;
            alSourceUnqueueBuffers(voice_, 1, &done);
            Segment& s = segments_[queueHead_];
            s.queued = false;
            s.fresh = false;
            for (Event* e : s.events)
                if (e)
                    e->Signal();
            queueHead_ = (queueHead_ + 1) % count;
            --queuedCount_;
        }
        FeedQueue(false);
        alGetSourcei(voice_, AL_SOURCE_STATE, &state);
        // The source stopped while the buffer should still play. A looping buffer starts again
        // from memory; otherwise playback has ended, the position goes back to 0 and the voice is
        // returned.
        if (state != AL_PLAYING && playing_) {
            if (looping_) {
                // The voice ran dry before the caller wrote: go on with what the memory holds.
                FeedQueue(true);
                alSourcePlay(voice_);
            } else {
                playing_ = false;
                position_ = 0;
                ReleaseVoice();
            }
        }
        return;
    }
    alGetSourcei(voice_, AL_SOURCE_STATE, &state);
    // A static looping voice never stops, so a stop here means the sound played out.
    if (state == AL_STOPPED) {
        playing_ = false;
        position_ = 0;
        ReleaseVoice();
    }
}

std::uint32_t Buffer::CurrentPosition()
{
    // Without a voice, the stored position is reported.
    if (!voice_)
        return position_;
    ALint offset = 0;
    alGetSourcei(voice_, AL_BYTE_OFFSET, &offset);
    if (IsQueued()) {
        if (segments_.empty())
            return 0;
        // The byte offset counts from the head of the queue, so the head segment's start is added
        // and the sum wraps: start 496 plus offset 600 gives 96 in a 1000-byte ring.
        return (segments_[queueHead_].start + static_cast<std::uint32_t>(std::max(offset, 0))) % desc_.bufferBytes;
    }
    return std::min(static_cast<std::uint32_t>(std::max(offset, 0)), desc_.bufferBytes);
}

Result Buffer::Play(std::uint32_t, std::uint32_t priority, std::uint32_t flags)
{
    if (IsPrimary())
        return kOk;
    if (lost_)
        return kBufferLost;
    // Poll first, so a voice that has finished is returned and the play starts fresh. The first
    // argument is ignored.
    Poll();
    lastPriority_ = priority;
    lastPlayFlags_ = flags;
    bool loop = (flags & kPlayLooping) != 0;
    // Already playing: only the loop flag changes; a queued buffer's FeedQueue reads it.
    if (playing_ && voice_) {
        looping_ = loop;
        if (!IsQueued())
            alSourcei(voice_, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        return kOk;
    }
    looping_ = loop;
    if (!AcquireVoice())
        return kNoVoice;
    if (IsQueued()) {
        alSourcei(voice_, AL_LOOPING, AL_FALSE);
        // Detaches any static buffer before segments are queued.
        alSourcei(voice_, AL_BUFFER, 0);
        StartQueue(position_);
    } else {
        UploadStatic();
        alSourcei(voice_, AL_BUFFER, static_cast<ALint>(samples_->alBuffer));
        alSourcei(voice_, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        // Resumes where Stop or SetCurrentPosition left the position.
        if (position_ > 0 && position_ < desc_.bufferBytes)
            alSourcei(voice_, AL_BYTE_OFFSET, static_cast<ALint>(position_));
    }
    alSourcePlay(voice_);
    playing_ = true;
    return kOk;
}

Result Buffer::Stop()
{
    if (IsPrimary())
        return kOk;
    Poll();
    if (voice_) {
        // The position is saved so the next Play resumes there.
        position_ = CurrentPosition();
        ReleaseVoice();
    }
    bool was = playing_;
    playing_ = false;
    // Stop events fire only when Stop halts a buffer still playing. One that played out was
    // already marked stopped by the Poll above.
    if (was)
        for (const PositionNotify& n : notifications_)
            if (n.offset == kOffsetStop && n.event)
                n.event->Signal();
    return kOk;
}

Result Buffer::Restore()
{
    // Only the flag is cleared; the samples stay as they were.
    lost_ = false;
    return kOk;
}

Result Buffer::GetStatus(std::uint32_t* status)
{
    if (!status)
        return kInvalidParam;
    // Poll first, so a finished buffer reports that it is not playing.
    Poll();
    *status = 0;
    if (playing_)
        *status |= kStatusPlaying | (looping_ ? kStatusLooping : 0);
    if (lost_)
        *status |= kStatusBufferLost;
    return kOk;
}

Result Buffer::GetCurrentPosition(std::uint32_t* play, std::uint32_t* write)
{
    if (IsPrimary())
        return kInvalidCall;
    Poll();
    std::uint32_t at = CurrentPosition();
    if (play)
        *play = at;
    if (write)
        *write = at;
    return kOk;
}

Result Buffer::SetCurrentPosition(std::uint32_t position)
{
    if (IsPrimary())
        return kInvalidCall;
    if (position >= desc_.bufferBytes)
        return kInvalidParam;
    // Rounded down to a whole frame: 1003 with blockAlign 4 becomes 1000.
    position -= position % std::max<std::uint32_t>(format_.blockAlign, 1);
    Poll();
    if (voice_ && !IsQueued()) {
        alSourcei(voice_, AL_BYTE_OFFSET, static_cast<ALint>(position));
        return kOk;
    }
    if (voice_ && IsQueued()) {
        // The ring is queued again from the new position.
        alSourceStop(voice_);
        alSourcei(voice_, AL_BUFFER, 0);
        for (Segment& s : segments_)
            s.queued = false;
        StartQueue(position);
        alSourcePlay(voice_);
        return kOk;
    }
    // Without a voice, the position is kept for the next Play.
    position_ = position;
    return kOk;
}

namespace {

// Reads a setting that a buffer has only when `controlled` (it was created with the control).
template <class T> Result GetControlled(T* out, bool controlled, T value)
{
    if (!out)
        return kInvalidParam;
    if (!controlled)
        return kInvalidCall;
    *out = value;
    return kOk;
}

// Hands out a buffer's part, made by `make` on the first asking, when the buffer `supported` it.
template <class Part, class Make> Result QueryPart(Part** out, bool supported, std::unique_ptr<Part>& part, Make make)
{
    if (!out)
        return kInvalidParam;
    *out = nullptr;
    if (!supported)
        return kUnsupported;
    // Made once; later queries get the same object, which the buffer owns.
    if (!part)
        part.reset(make());
    *out = part.get();
    return kOk;
}

} // namespace

Result Buffer::SetVolume(long hundredthsDb)
{
    if (!(desc_.flags & kCapsCtrlVolume))
        return kInvalidCall;
    if (hundredthsDb < kVolumeMin || hundredthsDb > kVolumeMax)
        return kInvalidParam;
    volume_ = hundredthsDb;
    // The primary buffer's volume becomes the listener gain, so -1000 scales every voice by about
    // 0.316.
    if (IsPrimary()) {
        device_->listenerGain_ = GainOf(hundredthsDb);
        alListenerf(AL_GAIN, device_->listenerGain_);
    } else {
        ApplyGain();
    }
    return kOk;
}

Result Buffer::GetVolume(long* hundredthsDb)
{
    return GetControlled(hundredthsDb, (desc_.flags & kCapsCtrlVolume) != 0, volume_);
}

Result Buffer::SetPan(long pan)
{
    if (!(desc_.flags & kCapsCtrlPan) || IsPrimary())
        return kInvalidCall;
    if (pan < kPanLeft || pan > kPanRight)
        return kInvalidParam;
    pan_ = pan;
    // Only a 2D voice is placed again. ApplyAll is needed because the pan changes both the
    // position and the gain.
    if (voice_ && !Is3D())
        ApplyAll();
    return kOk;
}

Result Buffer::GetPan(long* pan) { return GetControlled(pan, (desc_.flags & kCapsCtrlPan) != 0, pan_); }

Result Buffer::SetFrequency(std::uint32_t samplesPerSecond)
{
    if (!(desc_.flags & kCapsCtrlFrequency) || IsPrimary())
        return kInvalidCall;
    // kFrequencyOriginal is accepted even though it lies outside the range.
    if (samplesPerSecond != kFrequencyOriginal &&
        (samplesPerSecond < kFrequencyMin || samplesPerSecond > kFrequencyMax))
        return kInvalidParam;
    frequency_ = samplesPerSecond;
    ApplyPitch();
    return kOk;
}

Result Buffer::GetFrequency(std::uint32_t* samplesPerSecond)
{
    // A stored 0 reads back as the format's rate.
    return GetControlled(samplesPerSecond, (desc_.flags & kCapsCtrlFrequency) != 0,
                         frequency_ == 0 ? format_.samplesPerSec : frequency_);
}

Result Buffer::Query3D(Buffer3D** out)
{
    // The 3D part exists only on non-primary 3D buffers.
    return QueryPart(out, !IsPrimary() && Is3D(), part3d_, [this] { return new Buffer3D(this); });
}

Result Buffer::QueryNotify(Notify** out)
{
    // Only queued (streaming) buffers have a notification part.
    return QueryPart(out, IsQueued(), notify_, [this] { return new Notify(this); });
}

Result Buffer::QueryPropertySet(PropertySet** out)
{
    // Also needs reverb on the device.
    return QueryPart(out, !IsPrimary() && Is3D() && device_->HasReverb(), properties_,
                     [this] { return new PropertySet(this); });
}

// ---- 3D part ------------------------------------------------------------------------------------
// The pending values always hold every setting made so far; a commit makes them current. An
// immediate setting changes both at once.

namespace {
bool Finite3(float x, float y, float z) { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
} // namespace

Result Buffer3D::SetMinDistance(float distance, std::uint32_t apply)
{
    // The negated comparison also rejects NaN, zero and negative distances.
    if (!(distance > 0.0f) || !std::isfinite(distance))
        return kInvalidParam;
    buffer_->pending3d_.minDistance = distance;
    if (apply == kApplyImmediate)
        buffer_->now3d_.minDistance = distance;
    return buffer_->Settle3D(apply);
}

Result Buffer3D::SetMaxDistance(float distance, std::uint32_t apply)
{
    if (!(distance > 0.0f) || !std::isfinite(distance))
        return kInvalidParam;
    buffer_->pending3d_.maxDistance = distance;
    if (apply == kApplyImmediate)
        buffer_->now3d_.maxDistance = distance;
    return buffer_->Settle3D(apply);
}

Result Buffer3D::SetPosition(float x, float y, float z, std::uint32_t apply)
{
    if (!Finite3(x, y, z))
        return kInvalidParam;
    float v[3] = {x, y, z};
    std::memcpy(buffer_->pending3d_.position, v, sizeof v);
    if (apply == kApplyImmediate)
        std::memcpy(buffer_->now3d_.position, v, sizeof v);
    return buffer_->Settle3D(apply);
}

Result Buffer3D::SetVelocity(float x, float y, float z, std::uint32_t apply)
{
    if (!Finite3(x, y, z))
        return kInvalidParam;
    float v[3] = {x, y, z};
    std::memcpy(buffer_->pending3d_.velocity, v, sizeof v);
    if (apply == kApplyImmediate)
        std::memcpy(buffer_->now3d_.velocity, v, sizeof v);
    return buffer_->Settle3D(apply);
}

Result Buffer::Settle3D(std::uint32_t apply)
{
    // Immediate settings reach the voice now; deferred ones only raise the flag for a later
    // commit.
    if (apply == kApplyImmediate)
        Apply3D();
    else
        pending3dSet_ = true;
    return kOk;
}

// The getters report current values, not pending ones.
float Buffer3D::GetMinDistance() const { return buffer_->now3d_.minDistance; }
float Buffer3D::GetMaxDistance() const { return buffer_->now3d_.maxDistance; }
void Buffer3D::GetPosition(float out[3]) const { std::memcpy(out, buffer_->now3d_.position, 3 * sizeof(float)); }
void Buffer3D::GetVelocity(float out[3]) const { std::memcpy(out, buffer_->now3d_.velocity, 3 * sizeof(float)); }

// ---- notifications ------------------------------------------------------------------------------

Result Notify::SetNotificationPositions(std::uint32_t count, const PositionNotify* positions)
{
    Buffer& b = *buffer_;
    // Refused while playing, because rebuilding the segments would delete buffers queued on the
    // voice.
    if (b.playing_)
        return kInvalidCall;
    if (count > 0 && !positions)
        return kInvalidParam;
    // Every offset is checked before anything changes, so a refused list leaves the old one in
    // place.
    for (std::uint32_t i = 0; i < count; ++i)
        if (positions[i].offset != kOffsetStop && positions[i].offset >= b.desc_.bufferBytes)
            return kInvalidParam;
    // Events of the old list are unhooked, then those of the new list are hooked, so each event's
    // pump_ names the buffer that signals it.
    for (PositionNotify& n : b.notifications_)
        if (n.event && n.event->pump_ == &b)
            n.event->pump_ = nullptr;
    b.notifications_.assign(positions, positions + count);
    for (PositionNotify& n : b.notifications_)
        if (n.event)
            n.event->pump_ = &b;
    b.BuildSegments();
    return kOk;
}

} // namespace plat::sound
