// Hand-over of document paths between two starts over the local socket.
#include "ui/instance_channel.hpp"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kesta::ui {
namespace {

// A server listening on the socket name derived from a fresh temporary folder; dir is declared
// first because members are built in declaration order, and folder is taken from dir and server
// from folder.
struct Channel
{
    Channel() : folder(dir.path().toStdString()), server(folder)
    {
        EXPECT_TRUE(server.listen());
    }
    QTemporaryDir dir;
    std::filesystem::path folder;
    InstanceServer server;
};

// Writes raw bytes to the server and waits for it to act on them.
QList<QList<QVariant>> deliver(Channel &channel, const QByteArray &bytes)
{
    // The spy exists before the connection so no emission is missed; the short wait bounds the
    // time spent on requests that should be dropped, and an empty spy means nothing was emitted.
    QSignalSpy spy(&channel.server, &InstanceServer::documentRequested);
    QLocalSocket socket;
    socket.connectToServer(instanceSocketName(channel.folder));
    EXPECT_TRUE(socket.waitForConnected(1000));
    socket.write(bytes);
    socket.waitForBytesWritten(1000);
    spy.wait(300);
    return spy;
}

TEST(InstanceChannel, PathFromASecondStartReachesTheServer)
{
    Channel channel;
    QSignalSpy spy(&channel.server, &InstanceServer::documentRequested);
    const QString path = QStringLiteral("/home/user/見積/EST.KSD");
    EXPECT_TRUE(sendToRunningInstance(channel.folder, path));
    ASSERT_TRUE(spy.wait(2000));
    // The non-ASCII path must arrive unchanged as the signal's first argument.
    EXPECT_EQ(spy.at(0).at(0).toString(), path);
}

TEST(InstanceChannel, MalformedRequestsAreDropped)
{
    struct Case
    {
        const char *what;
        QByteArray bytes;
    };
    // Each request breaks one rule: far too long, relative, an embedded NUL, no closing newline,
    // or bytes that are not UTF-8.
    const Case cases[] = {
        {"oversized", "/" + QByteArray(5000, 'a') + "\n"},
        {"relative", "EST.KSD\n"},
        {"NUL", QByteArray("/a\0b\n", 5)},
        {"no newline", "/home/user/EST.KSD"},
        {"invalid UTF-8", "/home/\xff\xfe.KSD\n"},
    };
    for (const Case &c : cases) {
        // A fresh server for each case keeps one dropped request from affecting the next.
        Channel channel;
        EXPECT_TRUE(deliver(channel, c.bytes).isEmpty()) << c.what;
    }
}

TEST(InstanceChannel, SocketNamesDifferPerProgramFolder)
{
    EXPECT_EQ(instanceSocketName("/a/Kesta"), instanceSocketName("/a/Kesta"));
    // Different program folders give different names, so starts from separate folders never hand
    // paths to each other.
    EXPECT_NE(instanceSocketName("/a/Kesta"), instanceSocketName("/b/Kesta"));
}

} // namespace
} // namespace kesta::ui
