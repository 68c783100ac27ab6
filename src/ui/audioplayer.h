#pragma once
// The workstation's player of the prompts: the WAVE resources under ":/sounds/", through Qt
// Multimedia on the thread that made the player.

#include "platform/audio.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <map>
#include <memory>

class QSoundEffect;

namespace zel::ui {

class QtAudioPlayer : public QObject, public platform::AudioPlayer {
public:
    explicit QtAudioPlayer(QObject* parent = nullptr);
    ~QtAudioPlayer() override;

    // Queues the sound for the player's thread and returns.
    void Play(std::string_view name) override;

    // What became of the sounds asked for: started, or dropped (a sound still playing, no
    // device, no such resource).
    int Started() const { return m_started.load(); }
    int Dropped() const { return m_dropped.load(); }

private:
    void PlayNow(const QString& name);

    std::map<QString, QSoundEffect*> m_effects;
    std::atomic<int> m_started{0};
    std::atomic<int> m_dropped{0};
};

// The resource of a prompt, ":/sounds/NAME.wav", and whether the build holds it.
QString PromptResource(const QString& name);
bool HasPrompt(const QString& name);

// A Qt Multimedia player when the build has it, otherwise one that stays silent.
std::unique_ptr<platform::AudioPlayer> CreateAudioPlayer(QObject* parent = nullptr);

}  // namespace zel::ui
