#pragma once
// Plain records and constants of the sound platform layer: a DirectSound-like model of buffers,
// listener and notifications, written from what the audio driver asks of it. No library header is
// needed to use them.

#include <cstdint>

namespace plat::sound {

// Results. 0 is success; everything with the top bit set is a failure.
using Result = std::int32_t;
constexpr Result kOk = 0;
constexpr Result kBufferLost = static_cast<Result>(0x88780096u);
constexpr Result kInvalidCall = static_cast<Result>(0x88780032u);
constexpr Result kInvalidParam = static_cast<Result>(0x80070057u);
constexpr Result kOutOfMemory = static_cast<Result>(0x8007000Eu);
constexpr Result kUnsupported = static_cast<Result>(0x80004001u);
constexpr Result kFail = static_cast<Result>(0x80004005u);
constexpr Result kNoVoice = static_cast<Result>(0x8878000Au); // no voice free to play on
inline bool Failed(Result r) { return r < 0; }

// The 18-byte PCM format record.
#pragma pack(push, 1)
struct WaveFormat {
    std::uint16_t formatTag;
    std::uint16_t channels;
    std::uint32_t samplesPerSec;
    std::uint32_t avgBytesPerSec;
    std::uint16_t blockAlign;
    std::uint16_t bitsPerSample;
    std::uint16_t extraSize;
};
#pragma pack(pop)
static_assert(sizeof(WaveFormat) == 18);

// A 16-byte identifier (3D algorithms, property sets).
struct Guid {
    std::uint32_t a;
    std::uint16_t b, c;
    std::uint8_t d[8];
};
inline bool operator==(const Guid& x, const Guid& y)
{
    if (x.a != y.a || x.b != y.b || x.c != y.c)
        return false;
    for (int i = 0; i < 8; ++i)
        if (x.d[i] != y.d[i])
            return false;
    return true;
}

// A buffer description. The format travels beside it (CreateSoundBuffer), so two descriptions
// compare equal field by field.
struct BufferDesc {
    std::uint32_t size = 36; // the size of the description record it stands for
    std::uint32_t flags = 0;
    std::uint32_t bufferBytes = 0;
    std::uint32_t reserved = 0;
    Guid algorithm{};
};
inline bool operator==(const BufferDesc& x, const BufferDesc& y)
{
    return x.size == y.size && x.flags == y.flags && x.bufferBytes == y.bufferBytes && x.reserved == y.reserved &&
           x.algorithm == y.algorithm;
}

// Buffer capability flags.
constexpr std::uint32_t kCapsPrimaryBuffer = 0x1;
constexpr std::uint32_t kCapsStatic = 0x2;
constexpr std::uint32_t kCapsLocSoftware = 0x8;
constexpr std::uint32_t kCapsCtrl3D = 0x10;
constexpr std::uint32_t kCapsCtrlFrequency = 0x20;
constexpr std::uint32_t kCapsCtrlPan = 0x40;
constexpr std::uint32_t kCapsCtrlVolume = 0x80;
constexpr std::uint32_t kCapsCtrlPositionNotify = 0x100;
constexpr std::uint32_t kCapsGetCurrentPosition2 = 0x10000;
constexpr std::uint32_t kCapsMute3DAtMaxDistance = 0x20000;
constexpr std::uint32_t kCapsLocDefer = 0x40000;

// Play flags.
constexpr std::uint32_t kPlayLooping = 0x1;
constexpr std::uint32_t kPlayTerminateByTime = 0x8;
constexpr std::uint32_t kPlayTerminateByDistance = 0x10;
constexpr std::uint32_t kPlayTerminateByPriority = 0x20;

// Status bits.
constexpr std::uint32_t kStatusPlaying = 0x1;
constexpr std::uint32_t kStatusBufferLost = 0x2;
constexpr std::uint32_t kStatusLooping = 0x4;

// Cooperative levels.
constexpr std::uint32_t kCoopNormal = 1;
constexpr std::uint32_t kCoopPriority = 2;
constexpr std::uint32_t kCoopExclusive = 3;

// 3D settings take effect now, or at the listener's CommitDeferredSettings.
constexpr std::uint32_t kApplyImmediate = 0;
constexpr std::uint32_t kApplyDeferred = 1;

// Volume and pan limits, in hundredths of a decibel.
constexpr long kVolumeMin = -10000;
constexpr long kVolumeMax = 0;
constexpr long kPanLeft = -10000;
constexpr long kPanRight = 10000;
constexpr std::uint32_t kFrequencyOriginal = 0;
constexpr std::uint32_t kFrequencyMin = 100;
constexpr std::uint32_t kFrequencyMax = 100000;

// Lock flags.
constexpr std::uint32_t kLockFromWriteCursor = 0x1;
constexpr std::uint32_t kLockEntireBuffer = 0x2;

// The reverb property set of the acoustic environment and its properties.
constexpr Guid kReverbPropertySet = {0x4a4e6fc1, 0xc341, 0x11d1, {0xb7, 0x3a, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
constexpr std::uint32_t kReverbAll = 0;         // {environment, volume, decay time, damping}
constexpr std::uint32_t kReverbEnvironment = 1; // 32-bit environment number 0..25
constexpr std::uint32_t kReverbVolume = 2;      // float 0..1
constexpr std::uint32_t kReverbDecayTime = 3;   // float seconds 0.1..20
constexpr std::uint32_t kReverbDamping = 4;     // float 0..2
constexpr std::uint32_t kSupportGet = 0x1;
constexpr std::uint32_t kSupportSet = 0x2;
constexpr int kEnvironmentCount = 26;

// Wait results of an event.
constexpr std::uint32_t kWaitObject0 = 0;
constexpr std::uint32_t kWaitTimeout = 0x102;

class Event;

// A notification: the event fires when the play cursor passes the byte offset.
struct PositionNotify {
    std::uint32_t offset;
    Event* event;
};

} // namespace plat::sound
