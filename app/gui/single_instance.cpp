#include "app/gui/single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace gui {

namespace {

// How long a second start waits for the running copy.
constexpr int kAnswerMilliseconds = 3000;

} // namespace

SingleInstance::SingleInstance(QObject *parent) : SingleInstance(DefaultLockPath(), parent) {}

SingleInstance::SingleInstance(const QString &lockPath, QObject *parent)
    : QObject(parent), lock_(lockPath), serverName_(ServerName(lockPath))
{
    // A lock is never stale by its age: the program may run for days. A lock left behind by a
    // copy that crashed is still taken over, since its process no longer exists.
    lock_.setStaleLockTime(0);
}

bool SingleInstance::Acquire()
{
    if (lock_.isLocked())
        return true;
    if (!lock_.tryLock(0))
        return false;
    Listen();
    return true;
}

void SingleInstance::Listen()
{
    // A socket file left by a copy that crashed: whoever holds the lock owns the name.
    QLocalServer::removeServer(serverName_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = server_->nextPendingConnection()) {
            socket->disconnectFromServer();
            socket->deleteLater();
            emit activationRequested();
        }
    });
    // Without the socket the program still runs alone; a second start then only ends.
    server_->listen(serverName_);
}

bool SingleInstance::ActivateRunning() const
{
    QLocalSocket socket;
    socket.connectToServer(serverName_);
    if (!socket.waitForConnected(kAnswerMilliseconds))
        return false;
    socket.write("show\n");
    socket.waitForBytesWritten(kAnswerMilliseconds);
    socket.disconnectFromServer();
    return true;
}

QString SingleInstance::DefaultLockPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("corvane-plattero.lock"));
}

QString SingleInstance::ServerName(const QString &lockPath)
{
    QString name = lockPath;
    if (name.endsWith(QLatin1String(".lock")))
        name.chop(5);
    return name + QStringLiteral(".socket");
}

} // namespace gui
