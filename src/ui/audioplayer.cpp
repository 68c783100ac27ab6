#include "ui/audioplayer.h"

#include <QFile>
#include <QMetaObject>
#include <QUrl>

#ifdef ZEL_HAVE_QT_MULTIMEDIA
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#endif

namespace zel::ui {

QString PromptResource(const QString& name) {
    return ":/sounds/" + name + ".wav";
}

bool HasPrompt(const QString& name) {
    return !name.isEmpty() && !name.contains('/') && QFile::exists(PromptResource(name));
}

QtAudioPlayer::QtAudioPlayer(QObject* parent) : QObject(parent) {}

QtAudioPlayer::~QtAudioPlayer() = default;

void QtAudioPlayer::Play(std::string_view name) {
    const QString n = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    // Posted: the caller never waits for the sound system, and a player gone drops the call.
    QMetaObject::invokeMethod(
        this, [this, n] { PlayNow(n); }, Qt::QueuedConnection);
}

void QtAudioPlayer::PlayNow(const QString& name) {
#ifdef ZEL_HAVE_QT_MULTIMEDIA
    // One prompt at a time: a sound still playing keeps the device busy.
    for (const auto& [key, effect] : m_effects) {
        if (effect->isPlaying()) {
            ++m_dropped;
            return;
        }
    }
    if (!HasPrompt(name) || QMediaDevices::defaultAudioOutput().isNull()) {
        ++m_dropped;
        return;
    }
    QSoundEffect*& effect = m_effects[name];
    if (!effect) {
        effect = new QSoundEffect(this);
        effect->setSource(QUrl("qrc" + PromptResource(name)));
    }
    if (effect->status() == QSoundEffect::Error) {
        ++m_dropped;
        return;
    }
    effect->play();
    ++m_started;
#else
    (void)name;
    ++m_dropped;
#endif
}

std::unique_ptr<platform::AudioPlayer> CreateAudioPlayer(QObject* parent) {
#ifdef ZEL_HAVE_QT_MULTIMEDIA
    return std::make_unique<QtAudioPlayer>(parent);
#else
    (void)parent;
    return std::make_unique<platform::NullAudioPlayer>();
#endif
}

}  // namespace zel::ui
