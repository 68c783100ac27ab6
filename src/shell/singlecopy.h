#pragma once
// One workstation per user: a lock file held for the life of the process and a local socket
// through which a second copy asks the first one to come to the front.

#include "platform/files.h"

#include <QObject>

#include <functional>
#include <string>

class QLocalServer;

namespace zel::shell {

class SingleCopy : public QObject {
    Q_OBJECT
public:
    // The lock and socket live in $XDG_RUNTIME_DIR, else /tmp with the user id in the name.
    SingleCopy();
    ~SingleCopy() override;

    // True when this process is the only copy; it then listens for later copies.
    bool Acquire();
    // In a second copy: asks the first copy to show itself.
    bool ActivateFirst();
    // Called in the first copy when a second copy asked.
    void OnActivate(std::function<void()> fn) { m_onActivate = std::move(fn); }

    const std::string& LockPath() const { return m_lockPath; }
    const std::string& SocketPath() const { return m_socketPath; }

private:
    std::string m_lockPath, m_socketPath;
    platform::FileLock m_lock;
    QLocalServer* m_server = nullptr;
    std::function<void()> m_onActivate;
};

}  // namespace zel::shell
