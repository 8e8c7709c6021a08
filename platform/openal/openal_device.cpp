/*
 * Plays wave sounds through OpenAL behind the AudioDevice and AudioBuffer interfaces.
 * OpenOpenAlDevice opens the default output and makes its context current; the device then turns
 * accepted WaveSounds into OpenAL buffers with one source each. Playback, pitch and gain take
 * effect at once, while positions, velocities, directions and cones wait until
 * CommitDeferredSettings sends the listener's and then the buffers'. Device and buffers share one
 * OpenAlOutput, which lists the live buffers and closes the output when its last holder goes. The
 * query functions read back what OpenAL currently holds.
 */
#include "platform/openal/openal_device.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/efx.h>

#include <cmath>
#include <optional>
#include <set>

namespace {

bool Finite(const Vector3& v) { return IsFinite(v); }

// Program axes (left-handed) to OpenAL's (right-handed).
void ToOpenAl(const Vector3& v, float (&out)[3]) {
    out[0] = v.x;
    out[1] = v.y;
    // Mirroring z changes handedness: (1, 2, 3) goes out as (1, 2, -3). Positions, velocities and
    // directions must all take this path to stay in one frame.
    out[2] = -v.z;
}

class OpenAlBuffer;

// The open device and context; shared by the device object and every buffer, so that the
// context is destroyed only after the last source.
struct OpenAlOutput {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    // Not owned: a buffer enters itself on construction and leaves on destruction, so no pointer
    // here outlives its object.
    std::set<OpenAlBuffer*> buffers;
    float rolloff = 1.0f;

    // Also runs when opening failed halfway, hence the null checks. A device can't be closed while
    // it still has a context, so the context goes first.
    ~OpenAlOutput() {
        alcMakeContextCurrent(nullptr);
        if (context) alcDestroyContext(context);
        if (device) alcCloseDevice(device);
    }
};

class OpenAlBuffer final : public AudioBuffer {
public:
    OpenAlBuffer(std::shared_ptr<OpenAlOutput> output, ALuint buffer, ALuint source, uint32_t sampleRate)
        : output_(std::move(output)), buffer_(buffer), source_(source), sampleRate_(sampleRate) {
        output_->buffers.insert(this);
        alSourcei(source_, AL_BUFFER, static_cast<ALint>(buffer_));
        alSourcef(source_, AL_ROLLOFF_FACTOR, output_->rolloff);
        alSourcef(source_, AL_REFERENCE_DISTANCE, 1.0f);
        // Program +z after the axis flip. OpenAL treats a zero direction as no direction at all,
        // and the cone would then have no effect.
        alSource3f(source_, AL_DIRECTION, 0.0f, 0.0f, -1.0f);
    }
    ~OpenAlBuffer() override {
        // Leaves the list first so that the device's loops can't reach a dying buffer. The source
        // goes before the buffer because OpenAL refuses to delete a buffer still attached to a
        // source; output_ is released only after this body, so the context still exists.
        output_->buffers.erase(this);
        alSourceStop(source_);
        alDeleteSources(1, &source_);
        alDeleteBuffers(1, &buffer_);
    }

    void SetFrequency(int32_t hertz) override {
        // AL_PITCH is a ratio, so the frequency is taken relative to the sound's own rate. A
        // refused value leaves the earlier pitch in force.
        if (FrequencyAccepted(hertz)) alSourcef(source_, AL_PITCH, PitchForFrequency(hertz, sampleRate_));
    }
    void SetVolume(int32_t millibels) override {
        if (VolumeAccepted(millibels)) alSourcef(source_, AL_GAIN, GainFromMillibels(millibels));
    }
    void SetConeAngles(uint32_t inside, uint32_t outside) override {
        if (inside <= kMaxConeAngle && outside <= kMaxConeAngle) pending_.coneAngles = {inside, outside};
    }
    void SetConeOutsideVolume(int32_t millibels) override {
        if (VolumeAccepted(millibels)) pending_.coneOutsideVolume = millibels;
    }
    void SetPosition(const Vector3& position) override {
        if (Finite(position)) pending_.position = position;
    }
    void SetVelocity(const Vector3& velocity) override {
        if (Finite(velocity)) pending_.velocity = velocity;
    }
    void SetConeOrientation(const Vector3& direction) override {
        if (Finite(direction)) pending_.direction = direction;
    }
    void Play(bool looping) override {
        alSourcei(source_, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
        alSourcePlay(source_);
    }
    // Pausing keeps the play position, so the next Play resumes there; Play on a source that is
    // already playing starts it over.
    void Stop() override { alSourcePause(source_); }

    // Sends only what was set since the last commit; several calls to one setter before it
    // collapse into the last accepted value.
    void Commit() {
        float v[3];
        if (pending_.coneAngles) {
            alSourcef(source_, AL_CONE_INNER_ANGLE, static_cast<float>(pending_.coneAngles->first));
            alSourcef(source_, AL_CONE_OUTER_ANGLE, static_cast<float>(pending_.coneAngles->second));
        }
        if (pending_.coneOutsideVolume)
            alSourcef(source_, AL_CONE_OUTER_GAIN, GainFromMillibels(*pending_.coneOutsideVolume));
        if (pending_.position) {
            ToOpenAl(*pending_.position, v);
            alSourcefv(source_, AL_POSITION, v);
        }
        if (pending_.velocity) {
            ToOpenAl(*pending_.velocity, v);
            alSourcefv(source_, AL_VELOCITY, v);
        }
        if (pending_.direction) {
            ToOpenAl(*pending_.direction, v);
            alSourcefv(source_, AL_DIRECTION, v);
        }
        pending_ = {};
    }
    void SetRolloff(float rolloff) { alSourcef(source_, AL_ROLLOFF_FACTOR, rolloff); }
    ALuint Source() const { return source_; }

private:
    struct Pending {
        std::optional<std::pair<uint32_t, uint32_t>> coneAngles;
        std::optional<int32_t> coneOutsideVolume;
        std::optional<Vector3> position, velocity, direction;
    };
    std::shared_ptr<OpenAlOutput> output_;
    ALuint buffer_ = 0;
    ALuint source_ = 0;
    uint32_t sampleRate_ = 0;
    Pending pending_;
};

class OpenAlDevice final : public AudioDevice {
public:
    explicit OpenAlDevice(std::shared_ptr<OpenAlOutput> output) : output_(std::move(output)) {
        // Needs the context to be current already. With reference distance 1 and rolloff 1, a
        // source 3 units away plays at 1 / (1 + 1 x (3 - 1)) = 1/3 gain; nearer than 1 it gets no
        // louder.
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    }

    std::unique_ptr<AudioBuffer> CreateBuffer(const WaveSound& sound) override {
        const WaveFormat& f = sound.format;
        if (f.formatTag != WaveFormat::kPcm || f.samplesPerSecond == 0) return nullptr;
        ALenum format = 0;
        if (f.channels == 1 && f.bitsPerSample == 8) format = AL_FORMAT_MONO8;
        if (f.channels == 1 && f.bitsPerSample == 16) format = AL_FORMAT_MONO16;
        if (f.channels == 2 && f.bitsPerSample == 8) format = AL_FORMAT_STEREO8;
        if (f.channels == 2 && f.bitsPerSample == 16) format = AL_FORMAT_STEREO16;
        // Must come before the frame arithmetic: zero channels or under 8 bits would make
        // frameBytes 0, and the size is divided by it.
        if (format == 0 || f.samplesPerSecond > static_cast<uint32_t>(INT32_MAX)) return nullptr;
        // Whole sample frames only.
        const size_t frameBytes = static_cast<size_t>(f.channels) * (f.bitsPerSample / 8u);
        // For 16-bit stereo a frame is 4 bytes, so 10 bytes of data give 8.
        const size_t bytes = sound.data.size() / frameBytes * frameBytes;
        if (bytes == 0 || bytes > static_cast<size_t>(INT32_MAX)) return nullptr;

        // Clears an error left by earlier calls, which would otherwise be taken for a failure of
        // alGenBuffers.
        alGetError();
        ALuint buffer = 0, source = 0;
        alGenBuffers(1, &buffer);
        if (alGetError() != AL_NO_ERROR) return nullptr;
        alBufferData(buffer, format, sound.data.data(), static_cast<ALsizei>(bytes), static_cast<ALsizei>(f.samplesPerSecond));
        if (alGetError() == AL_NO_ERROR) alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &buffer);
            return nullptr;
        }
        return std::make_unique<OpenAlBuffer>(output_, buffer, source, f.samplesPerSecond);
    }

    void SetListenerOrientation(const Vector3& front, const Vector3& top) override {
        if (Finite(front) && Finite(top)) listener_.orientation = {front, top};
    }
    void SetListenerPosition(const Vector3& position) override {
        if (Finite(position)) listener_.position = position;
    }
    void SetListenerVelocity(const Vector3& velocity) override {
        if (Finite(velocity)) listener_.velocity = velocity;
    }
    void CommitDeferredSettings() override {
        float v[3];
        if (listener_.orientation) {
            float at[3], up[3];
            ToOpenAl(listener_.orientation->first, at);
            ToOpenAl(listener_.orientation->second, up);
            const float orientation[6] = {at[0], at[1], at[2], up[0], up[1], up[2]};
            alListenerfv(AL_ORIENTATION, orientation);
        }
        if (listener_.position) {
            ToOpenAl(*listener_.position, v);
            alListenerfv(AL_POSITION, v);
        }
        if (listener_.velocity) {
            ToOpenAl(*listener_.velocity, v);
            alListenerfv(AL_VELOCITY, v);
        }
        listener_ = {};
        for (OpenAlBuffer* buffer : output_->buffers) buffer->Commit();
    }

    // OpenAL's unit is the metre; other factors are not used by the program.
    void SetDistanceFactor(float) override {}
    void SetDopplerFactor(float factor) override {
        // Applied at once, without waiting for a commit; 0 switches the Doppler effect off.
        if (std::isfinite(factor) && factor >= 0.0f) alDopplerFactor(factor);
    }
    void SetRolloffFactor(float factor) override {
        if (!std::isfinite(factor) || factor < 0.0f) return;
        // Remembered for buffers still to be created, then applied at once to the existing ones.
        output_->rolloff = factor;
        for (OpenAlBuffer* buffer : output_->buffers) buffer->SetRolloff(factor);
    }

private:
    struct PendingListener {
        std::optional<std::pair<Vector3, Vector3>> orientation;
        std::optional<Vector3> position, velocity;
    };
    std::shared_ptr<OpenAlOutput> output_;
    PendingListener listener_;
};

}  // namespace

std::unique_ptr<AudioDevice> OpenOpenAlDevice(std::string* error) {
    auto output = std::make_shared<OpenAlOutput>();
    output->device = alcOpenDevice(nullptr);
    if (!output->device) {
        if (error) *error = "no sound output device";
        return nullptr;
    }
    // No effect sends: the program uses none, and each would cost every voice its mixing
    // state.
    const ALCint noSends[] = {ALC_MAX_AUXILIARY_SENDS, 0, 0};
    // The attribute belongs to the EFX extension, so the list is passed only where the device has
    // it.
    const bool efx = alcIsExtensionPresent(output->device, "ALC_EXT_EFX") == ALC_TRUE;
    output->context = alcCreateContext(output->device, efx ? noSends : nullptr);
    // The context must be current before OpenAlDevice is built, since its constructor already
    // calls OpenAL. On failure output closes whatever was opened.
    if (!output->context || alcMakeContextCurrent(output->context) != ALC_TRUE) {
        if (error) *error = "no OpenAL context";
        return nullptr;
    }
    return std::make_unique<OpenAlDevice>(std::move(output));
}

// Reads the source itself, so settings still waiting for a commit don't show, and vectors come
// back in OpenAL's axes with z negated. False for a buffer of another AudioBuffer class.
bool QueryOpenAlSource(const AudioBuffer& buffer, OpenAlSourceState& state) {
    const auto* al = dynamic_cast<const OpenAlBuffer*>(&buffer);
    if (!al) return false;
    const ALuint s = al->Source();
    alGetSourcef(s, AL_PITCH, &state.pitch);
    alGetSourcef(s, AL_GAIN, &state.gain);
    alGetSourcef(s, AL_ROLLOFF_FACTOR, &state.rolloff);
    alGetSourcef(s, AL_CONE_INNER_ANGLE, &state.coneInner);
    alGetSourcef(s, AL_CONE_OUTER_ANGLE, &state.coneOuter);
    alGetSourcef(s, AL_CONE_OUTER_GAIN, &state.coneOuterGain);
    alGetSourcefv(s, AL_POSITION, state.position);
    alGetSourcefv(s, AL_VELOCITY, state.velocity);
    alGetSourcefv(s, AL_DIRECTION, state.direction);
    ALint value = 0;
    alGetSourcei(s, AL_LOOPING, &value);
    state.looping = value == AL_TRUE;
    alGetSourcei(s, AL_SOURCE_STATE, &value);
    state.state = value;
    alGetSourcei(s, AL_SAMPLE_OFFSET, &value);
    state.sampleOffset = value;
    return true;
}

bool QueryOpenAlListener(OpenAlListenerState& state) {
    if (!alcGetCurrentContext()) return false;
    alGetListenerfv(AL_POSITION, state.position);
    alGetListenerfv(AL_VELOCITY, state.velocity);
    alGetListenerfv(AL_ORIENTATION, state.orientation);
    state.dopplerFactor = alGetFloat(AL_DOPPLER_FACTOR);
    // Stays -1 when the device lacks the EFX extension, which tells that case from a real count of
    // 0.
    ALCint sends = -1;
    if (alcIsExtensionPresent(alcGetContextsDevice(alcGetCurrentContext()), "ALC_EXT_EFX") == ALC_TRUE)
        alcGetIntegerv(alcGetContextsDevice(alcGetCurrentContext()), ALC_MAX_AUXILIARY_SENDS, 1, &sends);
    state.auxiliarySends = sends;
    return true;
}
