// Only one copy of the program runs per user: the first holds a lock file in the user's runtime
// folder for as long as it lives, and listens on a local socket beside it. A second start finds
// the lock held, asks the running copy through that socket to show its window (handing over the
// files it was given, as a file manager's "Open With" does), and ends.
#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace gui {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The lock in the user's runtime folder ($XDG_RUNTIME_DIR).
    explicit SingleInstance(QObject *parent = nullptr);
    explicit SingleInstance(const QString &lockPath, QObject *parent = nullptr);

    // True when this copy holds the lock now (it is the only one running); it then listens for
    // later starts.
    bool Acquire();
    // For a copy that did not get the lock: asks the running one to show itself and to list the
    // files (made absolute here: the running copy has another working folder). False when nothing
    // answers.
    bool ActivateRunning(const QStringList &files = {}) const;

    static QString DefaultLockPath();
    // Where the copy holding lockPath listens.
    static QString ServerName(const QString &lockPath);

signals:
    // A later start asked this copy to show its window, and to list these files (absolute paths).
    void activationRequested(const QStringList &files);

private:
    void Listen();
    void Answer(QLocalSocket *socket);

    QLockFile lock_;
    QString serverName_;
    QLocalServer *server_ = nullptr;
};

} // namespace gui
