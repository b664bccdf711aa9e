#include "app/gui/single_instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <memory>

namespace gui {

namespace {

// How long a second start waits for the running copy.
constexpr int kAnswerMilliseconds = 3000;
// A request is "show\n" followed by the files, each ended by a NUL byte (names may hold line
// breaks), in the file system's encoding.
constexpr char kShow[] = "show\n";
// More than any list of files a start is given; a larger request is cut off and ignored.
constexpr qint64 kLargestRequest = qint64(64) << 20;

QStringList FilesOfRequest(const QByteArray &request)
{
    QStringList files;
    if (!request.startsWith(kShow))
        return files;
    for (const QByteArray &name : request.mid(static_cast<qsizetype>(sizeof kShow - 1)).split('\0')) {
        if (!name.isEmpty())
            files << QFile::decodeName(name);
    }
    return files;
}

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
        while (QLocalSocket *socket = server_->nextPendingConnection())
            Answer(socket);
    });
    // Without the socket the program still runs alone; a second start then only ends.
    server_->listen(serverName_);
}

// The request is complete when the later start closes its end.
void SingleInstance::Answer(QLocalSocket *socket)
{
    struct Request {
        QByteArray bytes;
        bool answered = false;
    };
    auto request = std::make_shared<Request>();
    const auto read = [socket, request] {
        request->bytes.append(socket->readAll());
        if (request->bytes.size() > kLargestRequest) {
            request->bytes.clear();
            socket->abort();
        }
    };
    const auto answer = [this, socket, request, read] {
        if (request->answered)
            return;
        request->answered = true;
        read();
        socket->deleteLater();
        emit activationRequested(FilesOfRequest(request->bytes));
    };
    connect(socket, &QLocalSocket::readyRead, socket, read);
    connect(socket, &QLocalSocket::disconnected, this, answer);
    if (socket->state() == QLocalSocket::UnconnectedState)
        answer();
}

bool SingleInstance::ActivateRunning(const QStringList &files) const
{
    QLocalSocket socket;
    socket.connectToServer(serverName_);
    if (!socket.waitForConnected(kAnswerMilliseconds))
        return false;
    QByteArray request(kShow);
    for (const QString &file : files)
        request += QFile::encodeName(QFileInfo(file).absoluteFilePath()) + '\0';
    socket.write(request);
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(kAnswerMilliseconds)) {
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kAnswerMilliseconds);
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
