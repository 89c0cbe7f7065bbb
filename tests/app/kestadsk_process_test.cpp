// KestaDsk as processes: single instance, the converter check, shutdown by signal and the
// settings file at close. Each run is offscreen with its own program folder, and messages go
// to a log instead of boxes.
#include "shell/instance_lock.hpp"
#include "ui/instance_channel.hpp"

#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A missing file gives an empty string.
std::string readText(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The temporary folder, and with it the program folder and the log, is removed when the
// Installation is destroyed.
struct Installation
{
    Installation()
    {
        root = fs::path(dir.path().toStdString());
        home = root / "Kesta";
        log = root / "messages.log";
    }

    // Every path variable points into the temporary folder, so a run never touches the user's own
    // home or data. The offscreen platform needs no display.
    std::unique_ptr<QProcess> start(const QStringList &args)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KESTA_HOME", QString::fromStdString(home.string()));
        env.insert("HOME", QString::fromStdString(root.string()));
        env.insert("XDG_DATA_HOME", QString::fromStdString((root / "xdg").string()));
        env.insert("KESTA_MESSAGE_LOG", QString::fromStdString(log.string()));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process->setProcessEnvironment(env);
        process->start(KESTADSK_PROGRAM, args);
        EXPECT_TRUE(process->waitForStarted(5000));
        return process;
    }

    // Waits until a started copy has finished its start-up steps: it listens for hand-overs
    // only after the main window exists.
    bool waitUntilRunning(QProcess &process)
    {
        // At most 200 tries, each up to 100 ms connecting plus 50 ms asleep: about 30 s. The loop
        // gives up early if the process has ended.
        for (int i = 0; i < 200; ++i) {
            QLocalSocket probe;
            probe.connectToServer(kesta::ui::instanceSocketName(home));
            if (probe.waitForConnected(100)) {
                // Closes at once without writing anything.
                probe.abort();
                return true;
            }
            if (process.state() != QProcess::Running)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    QTemporaryDir dir;
    fs::path root, home, log;
};

TEST(KestaDskProcess, SecondStartIsRefusedAndTheFirstRunsOn)
{
    Installation inst;
    auto first = inst.start({});
    ASSERT_TRUE(inst.waitUntilRunning(*first));
    // A document the first copy has open.
    fs::create_directories(inst.home / "EXTRACT" / "EST1.FDR");
    std::ofstream(inst.home / "EXTRACT" / "EST1.FDR" / "MITDATA.DB") << "rows";

    // The second copy, given a document, exits 0 after logging a single line of kind, button and
    // text.
    auto second = inst.start({QStringLiteral("EST.KSD")});
    ASSERT_TRUE(second->waitForFinished(20000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(readText(inst.log), "情報\tOK\t既にKestaプログラムが起動しています。\n");
    EXPECT_TRUE(fs::exists(inst.home / "EXTRACT" / "EST1.FDR" / "MITDATA.DB"));
    EXPECT_EQ(first->state(), QProcess::Running);

    // SIGTERM ends the first copy like a session end: normal close, exit status 0.
    first->terminate();
    // A normal exit with status 0 means the close ran instead of a signal death.
    ASSERT_TRUE(first->waitForFinished(20000));
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0);
}

TEST(KestaDskProcess, RunningConverterStopsTheStart)
{
    Installation inst;
    fs::create_directories(inst.home);
    const fs::path lockPath = inst.home / kesta::shell::kConverterLockName;
    // O_CLOEXEC keeps the started program from inheriting this descriptor, and with it the flock
    // lock.
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // Holding the exclusive lock stands in for a running converter.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);

    // --quit-after-startup makes the process end even if the start were not stopped.
    auto process = inst.start({QStringLiteral("--quit-after-startup")});
    ASSERT_TRUE(process->waitForFinished(20000));
    ::close(fd);
    // The message's line breaks appear in the log as literal \r\n, keeping each message on one
    // line.
    EXPECT_EQ(readText(inst.log), "情報\tOK\tKesta データコンバータが起動しています。\\r\\n\\r\\n"
                                  "プログラムを終了してください。\n");
    // An empty stdout shows the start stopped before the "shown" and "started" marks.
    EXPECT_EQ(process->readAllStandardOutput(), QByteArray());
}

TEST(KestaDskProcess, QuitAfterStartupWritesOnlyAnExistingSettingsFile)
{
    {
        Installation inst;
        fs::create_directories(inst.home / "BIN");
        // The unknown option is ignored: the run still exits 0.
        auto process = inst.start({QStringLiteral("--quit-after-startup"), QStringLiteral("--unknown")});
        ASSERT_TRUE(process->waitForFinished(20000));
        EXPECT_EQ(process->exitCode(), 0);
        EXPECT_EQ(process->readAllStandardOutput(), QByteArray("shown\nstarted\n"));
        // BIN already exists without a settings file, so none is written, although EXTRACT is
        // still created.
        EXPECT_FALSE(fs::exists(inst.home / "BIN" / "KestaDsk.ini"));
        EXPECT_TRUE(fs::is_directory(inst.home / "EXTRACT"));
    }
    {
        Installation inst;
        fs::create_directories(inst.home / "BIN");
        // An empty settings file exists here, so at close it is filled with the [CURRENT] section
        // and the Dialog path.
        std::ofstream(inst.home / "BIN" / "KestaDsk.ini").flush();
        auto process = inst.start({QStringLiteral("--quit-after-startup")});
        ASSERT_TRUE(process->waitForFinished(20000));
        EXPECT_EQ(process->exitCode(), 0);
        const std::string ini = readText(inst.home / "BIN" / "KestaDsk.ini");
        EXPECT_NE(ini.find("[CURRENT]"), std::string::npos) << ini;
        EXPECT_NE(ini.find("Dialog=" + inst.home.string()), std::string::npos) << ini;
    }
}

TEST(KestaDskProcess, NewProgramFolderIsLaidOut)
{
    Installation inst;
    // The program folder does not exist beforehand, so the start lays it out, settings file
    // included.
    auto process = inst.start({QStringLiteral("--quit-after-startup")});
    ASSERT_TRUE(process->waitForFinished(20000));
    EXPECT_EQ(process->exitCode(), 0);
    for (const char *name : {"BIN/KestaDsk.ini", "MASTER", "TEMPLATE", "EXTRACT", "SENDTO", "LOG", "RECOVER"})
        EXPECT_TRUE(fs::exists(inst.home / name)) << name;
    // No log file means no message was shown.
    EXPECT_FALSE(fs::exists(inst.log));
}

} // namespace
