// Hand-over of a document path from a second start to the running KestaDsk over a local
// socket that only this user can reach, named after the program folder. The running copy
// reads one line: an absolute path, at most 4,096 bytes, within one second; anything else
// is dropped.
#pragma once

#include <QObject>
#include <QString>

#include <filesystem>

class QLocalServer;
class QLocalSocket;

namespace kesta::ui {

// The socket name of a program folder: stable, short, and distinct per folder.
QString instanceSocketName(const std::filesystem::path &programFolder);

class InstanceServer : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxBytes = 4096;
    static constexpr int kTimeoutMs = 1000;

    explicit InstanceServer(const std::filesystem::path &programFolder, QObject *parent = nullptr);
    // Starts listening; false when the socket cannot be created (hand-over then is unavailable).
    bool listen();

signals:
    // A valid document path arrived from another start.
    void documentRequested(const QString &path);

private:
    void accept();
    void readFrom(QLocalSocket *socket);

    QString m_name;
    QLocalServer *m_server;
};

// Sends a path to the running copy; true when it was written within the time limit.
bool sendToRunningInstance(const std::filesystem::path &programFolder, const QString &path);

} // namespace kesta::ui
