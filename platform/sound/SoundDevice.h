#pragma once
// The sound device of the platform layer: DirectSound-like objects on OpenAL Soft.
//
//  Device      the output (a real device, the loopback device of the tests, or none)
//  Buffer      primary buffer (format, master volume, listener) or secondary buffer (sample memory
//              locked and unlocked, played with loop and priority, volume in hundredths of a decibel,
//              pan, frequency, 3D part, position notifications, property set)
//  Listener    Doppler and rolloff factors, position, velocity and orientation
//
// Coordinates are those of the caller (left-handed: x right, y up, z forward); the layer turns them
// into OpenAL's right-handed frame by negating z. Deferred 3D settings take effect at the listener's
// CommitDeferredSettings. One device lives at a time; every call is made on one thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sound/SoundEvent.h"
#include "platform/sound/SoundTypes.h"

namespace plat::sound {

class Device;
class Buffer;

// Which output a device opens.
enum class Backend {
    Default,  // the system's default output; no output when there is none
    Loopback, // rendered on request (RenderLoopback), no real time passes
    None,     // no output at all (a machine without a sound card)
};
// The backend of devices created from now on (process-wide; tests pick Loopback).
void SelectBackend(Backend backend);
Backend SelectedBackend();

class Listener {
public:
    Result SetDopplerFactor(float factor, std::uint32_t apply);
    Result SetRolloffFactor(float factor, std::uint32_t apply);
    Result SetPosition(float x, float y, float z, std::uint32_t apply);
    Result SetVelocity(float x, float y, float z, std::uint32_t apply);
    Result SetOrientation(float fx, float fy, float fz, float tx, float ty, float tz, std::uint32_t apply);
    Result CommitDeferredSettings();
    // The committed values.
    float GetDopplerFactor() const { return now_.doppler; }
    float GetRolloffFactor() const { return now_.rolloff; }
    void GetPosition(float out[3]) const;
    void GetVelocity(float out[3]) const;
    void GetOrientation(float front[3], float top[3]) const;
    void Release() {}

private:
    friend class Device;
    struct State {
        float doppler = 1.0f;
        float rolloff = 1.0f;
        float position[3] = {0, 0, 0};
        float velocity[3] = {0, 0, 0};
        float front[3] = {0, 0, 1};
        float top[3] = {0, 1, 0};
    };
    explicit Listener(Device* device) : device_(device) {}
    template <class Set> Result Settle(std::uint32_t apply, Set set);
    void Apply();
    Device* device_;
    State now_;
    State pending_;
};

// The 3D part of a secondary buffer (valid while the buffer lives).
class Buffer3D {
public:
    Result SetMinDistance(float distance, std::uint32_t apply);
    Result SetMaxDistance(float distance, std::uint32_t apply);
    Result SetPosition(float x, float y, float z, std::uint32_t apply);
    Result SetVelocity(float x, float y, float z, std::uint32_t apply);
    float GetMinDistance() const;
    float GetMaxDistance() const;
    void GetPosition(float out[3]) const;
    void GetVelocity(float out[3]) const;
    void Release() {}

private:
    friend class Buffer;
    explicit Buffer3D(Buffer* buffer) : buffer_(buffer) {}
    Buffer* buffer_;
};

// The notification part of a secondary buffer made with kCapsCtrlPositionNotify.
class Notify {
public:
    // The events fire when the play cursor passes their offsets; allowed only while stopped.
    Result SetNotificationPositions(std::uint32_t count, const PositionNotify* positions);
    void Release() {}

private:
    friend class Buffer;
    explicit Notify(Buffer* buffer) : buffer_(buffer) {}
    Buffer* buffer_;
};

// The acoustic environment's property set, carried by a small 3D buffer.
class PropertySet {
public:
    Result QuerySupport(const Guid& set, std::uint32_t property, std::uint32_t* support);
    Result Set(const Guid& set, std::uint32_t property, const void* data, std::uint32_t size);
    Result Get(const Guid& set, std::uint32_t property, void* data, std::uint32_t size);
    // Turns the environment off.
    void Release();

private:
    friend class Buffer;
    explicit PropertySet(Buffer* buffer) : buffer_(buffer) {}
    Buffer* buffer_;
};

class Buffer {
public:
    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    // Releases the buffer (and its parts).
    void Release();

    // Primary buffer.
    Result SetFormat(const WaveFormat& format);
    Result QueryListener(Listener** out);

    // Secondary buffers. A lock never wraps into a second part unless the range passes the end.
    Result Lock(std::uint32_t offset, std::uint32_t bytes, void** first, std::uint32_t* firstBytes, void** second,
                std::uint32_t* secondBytes, std::uint32_t flags);
    Result Unlock(void* first, std::uint32_t firstBytes, void* second, std::uint32_t secondBytes);
    Result Play(std::uint32_t reserved, std::uint32_t priority, std::uint32_t flags);
    Result Stop();
    Result Restore();
    Result GetStatus(std::uint32_t* status);
    Result GetCurrentPosition(std::uint32_t* play, std::uint32_t* write);
    Result SetCurrentPosition(std::uint32_t position);
    Result SetVolume(long hundredthsDb);
    Result GetVolume(long* hundredthsDb);
    Result SetPan(long pan);
    Result GetPan(long* pan);
    Result SetFrequency(std::uint32_t samplesPerSecond);
    Result GetFrequency(std::uint32_t* samplesPerSecond);
    Result Query3D(Buffer3D** out);
    Result QueryNotify(Notify** out);
    Result QueryPropertySet(PropertySet** out);

    const BufferDesc& GetDesc() const { return desc_; }
    const WaveFormat& GetFormat() const { return format_; }
    // The arguments of the last Play (what the driver asked for).
    std::uint32_t GetLastPlayPriority() const { return lastPriority_; }
    std::uint32_t GetLastPlayFlags() const { return lastPlayFlags_; }
    // True while this buffer shares its sample memory with another (a duplicate).
    bool SharesSamplesWith(const Buffer* other) const;
    // For tests: the memory is lost, as when another program takes the device; Lock and Play answer
    // kBufferLost until Restore.
    void SimulateLoss();
    // Looks at how far a playing buffer has come: fires notifications, feeds the queue, hands a
    // finished voice back. Called by waits on its events and by status queries.
    void Poll();

private:
    friend void CloseEvent(Event* event);
    // An event closed while still registered for a notification.
    void ForgetEvent(Event* event);
    friend class Device;
    friend class Listener;
    friend class Buffer3D;
    friend class Notify;
    friend class PropertySet;
    struct Samples;
    struct Segment;

    // A buffer of its own samples (silence), or one on `shared`, another buffer's (a duplicate).
    Buffer(Device* device, const BufferDesc& desc, const WaveFormat& format,
           std::shared_ptr<Samples> shared = nullptr);
    bool IsPrimary() const { return (desc_.flags & kCapsPrimaryBuffer) != 0; }
    bool IsQueued() const { return (desc_.flags & kCapsCtrlPositionNotify) != 0; }
    bool IsSoftware() const { return (desc_.flags & kCapsLocSoftware) != 0; }
    bool Is3D() const { return (desc_.flags & kCapsCtrl3D) != 0; }
    bool AcquireVoice();
    void ReleaseVoice();
    void ApplyAll();
    void ApplyGain();
    void ApplyPitch();
    void Apply3D();
    Result Settle3D(std::uint32_t apply);
    bool MutedByDistance() const;
    void StartQueue(std::uint32_t position);
    void FeedQueue(bool force);
    void UploadStatic();
    std::uint32_t CurrentPosition();
    void BuildSegments();

    Device* device_;
    BufferDesc desc_;
    WaveFormat format_{};
    std::shared_ptr<Samples> samples_;
    unsigned voice_ = 0; // the OpenAL source while playing, 0 otherwise
    bool looping_ = false;
    bool playing_ = false; // as far as the caller knows
    bool lost_ = false;
    std::uint32_t position_ = 0; // the play position while no voice plays
    std::uint32_t lastPriority_ = 0;
    std::uint32_t lastPlayFlags_ = 0;
    long volume_ = 0;
    long pan_ = 0;
    std::uint32_t frequency_ = 0;
    // 3D (committed and pending).
    struct Spatial {
        float minDistance = 1.0f;
        float maxDistance = 1.0e9f;
        float position[3] = {0, 0, 0};
        float velocity[3] = {0, 0, 0};
    };
    Spatial now3d_;
    Spatial pending3d_;
    bool pending3dSet_ = false;
    std::unique_ptr<Buffer3D> part3d_;
    std::unique_ptr<Notify> notify_;
    std::unique_ptr<PropertySet> properties_;
    std::unique_ptr<Listener> listener_; // primary buffer only
    // Notifications and the queue of a streaming buffer.
    std::vector<PositionNotify> notifications_;
    std::vector<Segment> segments_;
    int queueHead_ = 0; // the segment playing now
    int queuedCount_ = 0;
};

class Device {
public:
    // Opens the selected backend; null when there is no output.
    static Device* Create();
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    void Release() { delete this; }

    Result SetCooperativeLevel(void* window, std::uint32_t level);
    Result CreateSoundBuffer(const BufferDesc& desc, const WaveFormat* format, Buffer** out);
    Result DuplicateSoundBuffer(Buffer* original, Buffer** out);
    Result Compact();

    bool IsLoopback() const { return loopback_; }
    // Loopback only: renders `frames` stereo float frames (interleaved) of the mix at 44100 Hz.
    bool RenderLoopback(float* out, int frames);
    int GetMixFrequency() const { return 44100; }
    // Voices (OpenAL sources) that buffers other than software ones may play on at once, and how
    // many they hold. Software buffers (streams) play beside them on sources kept back for them.
    int GetVoiceLimit() const { return voiceLimit_; }
    int GetVoicesInUse() const;
    static constexpr int kSoftwareVoices = 16;
    // Whether the environment reverb can be had on this device.
    bool HasReverb() const;
    // For tests: the effect parameters the environment set last (gain, decay time, HF ratio) and
    // whether it is on.
    bool GetReverbParameters(float* gain, float* decayTime, float* hfRatio) const;

private:
    friend class Buffer;
    friend class Listener;
    friend class PropertySet;
    struct Impl;
    Device();
    void Register(Buffer* buffer);
    void Unregister(Buffer* buffer);
    unsigned TakeVoice(Buffer* forBuffer, std::uint32_t priority, std::uint32_t playFlags);
    Buffer* ChooseVoiceToEnd(Buffer* forBuffer, std::uint32_t priority, std::uint32_t playFlags);
    void GiveVoice(unsigned voice, bool software);
    void CommitBuffers();
    void EnableReverb(bool on);
    void SetReverb(int environment, float volume, float decay, float damping);

    std::unique_ptr<Impl> impl_;
    bool loopback_ = false;
    int voiceLimit_ = 0;
    int staticVoices_ = 0; // voices held by buffers other than software ones
    std::vector<Buffer*> buffers_;
    Listener* listener_ = nullptr; // owned by the primary buffer
    float listenerGain_ = 1.0f;
};

} // namespace plat::sound
