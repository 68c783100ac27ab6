#include "shell/singlecopy.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>
#include <cstdlib>

namespace zel::shell {

SingleCopy::SingleCopy() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string base = runtime && *runtime ? std::string(runtime) + "/zelmora"
                                           : "/tmp/zelmora-" + std::to_string(::getuid());
    m_lockPath = base + ".lock";
    m_socketPath = base + ".sock";
}

SingleCopy::~SingleCopy() {
    if (m_server) m_server->close();
}

bool SingleCopy::Acquire() {
    if (!m_lock.Acquire(m_lockPath, 0, true)) return false;
    // The lock is ours: a socket file left by a copy that died is stale.
    QLocalServer::removeServer(QString::fromStdString(m_socketPath));
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->listen(QString::fromStdString(m_socketPath));
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = m_server->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            // Any connection is a request to come to the front; its words are not read.
            if (m_onActivate) m_onActivate();
            s->disconnectFromServer();
        }
    });
    return true;
}

bool SingleCopy::ActivateFirst() {
    QLocalSocket s;
    s.connectToServer(QString::fromStdString(m_socketPath));
    if (!s.waitForConnected(2000)) return false;
    s.write("activate\n");
    s.waitForBytesWritten(2000);
    s.disconnectFromServer();
    return true;
}

}  // namespace zel::shell
