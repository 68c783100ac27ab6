#pragma once
// Prompts: WAVE sounds played by name without waiting.

#include <string_view>

namespace zel::platform {

class AudioPlayer {
public:
    virtual ~AudioPlayer() = default;
    // Returns at once, on any thread (the recording thread's included). A sound that cannot be
    // played now (the device busy or missing, an unknown name) is dropped without a word.
    virtual void Play(std::string_view name) = 0;
};

// For builds and runs without sound.
class NullAudioPlayer final : public AudioPlayer {
public:
    void Play(std::string_view) override {}
};

}  // namespace zel::platform
