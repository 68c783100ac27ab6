#include "ui/audioplayer.h"

#include "common/qtapp.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <thread>

using namespace zel::ui;

namespace {

const char* const kPrompts[] = {"CAL_SND_PAUSE", "CAL_SND_IRRIG",   "CAL_SND_END_IRRIG",
                                "CAL_SND_FIX",   "CAL_SND_END_FIX", "CAL_SND_FIN"};

TEST(AudioPlayer, TheSixPromptsAreResources) {
    zel::testing::TestApp();
    for (const char* p : kPrompts) EXPECT_TRUE(HasPrompt(p)) << p;
    EXPECT_FALSE(HasPrompt("CAL_SND_NONE"));
    EXPECT_FALSE(HasPrompt("../CAL_SND_FIN"));
    EXPECT_FALSE(HasPrompt(""));
}

// Each call is taken once, on the player's thread: played, or dropped when it cannot be.
void ProcessUntil(const QtAudioPlayer& player, int calls) {
    QElapsedTimer t;
    t.start();
    while (player.Started() + player.Dropped() < calls && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(AudioPlayer, ASoundAskedFromAnotherThreadIsTakenOnThePlayersThread) {
    zel::testing::TestApp();
    QtAudioPlayer player;
    std::thread recording([&player] {
        for (const char* p : kPrompts) player.Play(p);
    });
    recording.join();
    EXPECT_EQ(player.Started() + player.Dropped(), 0);  // nothing before the player's loop runs
    ProcessUntil(player, 6);
    EXPECT_EQ(player.Started() + player.Dropped(), 6);
    // Without a device, or while the first still plays, the others are dropped.
    EXPECT_LE(player.Started(), 1);
}

TEST(AudioPlayer, AnUnknownSoundIsDropped) {
    zel::testing::TestApp();
    QtAudioPlayer player;
    player.Play("CAL_SND_NONE");
    ProcessUntil(player, 1);
    EXPECT_EQ(player.Dropped(), 1);
    EXPECT_EQ(player.Started(), 0);
}

TEST(AudioPlayer, APlayerGoneDropsWhatWasQueued) {
    zel::testing::TestApp();
    {
        QtAudioPlayer player;
        player.Play("CAL_SND_FIN");
    }
    QCoreApplication::processEvents();
    auto made = CreateAudioPlayer();
    ASSERT_NE(made, nullptr);
    made->Play("CAL_SND_PAUSE");  // returns at once whatever the build
}

}  // namespace
