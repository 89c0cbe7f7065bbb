// The main window: start-up steps, the start-up message, progress, and the close sequence.
#include "ui_fixture.hpp"

#include "base/tagged_stream.hpp"
#include "base/ini_file.hpp"

#include <QMenuBar>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

namespace kesta::ui::test {
namespace {

namespace fs = std::filesystem;

TEST(MainWindowStartup, CreatesFoldersLoadsSystemSettingsAndRecoversLeftovers)
{
    MainWindowFixture f;
    // SYSENV.KSV with inch input 1, and a crashed run's work folder holding its document info.
    writeBytes(f.programFolder / "MASTER" / "SYSENV.KSV",
               std::string("\x09\x00\x00\x00\xE3\x02\x01\x00\x01\x0A\x00\x00\x00", 13));
    // EST1.FDR holds KESTAINFO.KSZ and OLD1.FDR does not, which decides what start-up does with
    // each.
    writeBytes(f.programFolder / "EXTRACT" / "EST1.FDR" / "KESTAINFO.KSZ", "info");
    writeBytes(f.programFolder / "EXTRACT" / "OLD1.FDR" / "MITDATA.DB", "rows");

    MainWindow &window = f.create();

    // Start-up creates each of these four folders.
    for (const char *name : {"EXTRACT", "SENDTO", "LOG", "RECOVER"})
        EXPECT_TRUE(fs::is_directory(f.programFolder / name)) << name;
    EXPECT_EQ(window.systemCtrl().settings().inchInput, 1);
    // A work folder without KESTAINFO.KSZ is deleted; one with it is moved into RECOVER under a
    // prefixed name that ends with the folder's own name.
    EXPECT_FALSE(fs::exists(f.programFolder / "EXTRACT" / "OLD1.FDR"));
    EXPECT_TRUE(fs::exists(f.programFolder / "RECOVER" / "20250301-091500-EST1.FDR" / "KESTAINFO.KSZ"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Ruvo's Kesta 集計ボックス"));
    // A program folder without a settings file starts the dialogs in the program folder.
    EXPECT_EQ(window.lastFolder(), f.programFolder);
    EXPECT_TRUE(f.messages.shown().empty());
}

TEST(MainWindowStartup, MenusHoldOnlyWhatWorks)
{
    MainWindowFixture f;
    MainWindow &window = f.create();
    QStringList menus;
    for (QAction *action : window.menuBar()->actions())
        menus << action->text();
    // The menu bar holds exactly these two menus, in this order.
    EXPECT_EQ(menus, (QStringList { QStringLiteral("ファイル(&F)"), QStringLiteral("設定(&S)") }));
}

TEST(MainWindowStartup, StartupMessageRunsOnceAfterShowWithTheFirstDocument)
{
    MainWindowFixture f;
    // Paper 8 in landscape, read back below as the window's default paper and orientation.
    f.printer.setDeviceSettings({8, 0, print::Orientation::Landscape});
    MainWindow &window = f.create({QStringLiteral("/data/EST.KSD")});
    QSignalSpy finished(&window, &MainWindow::startupFinished);
    // No open request exists before show, because the start-up message runs only after the window
    // is shown.
    EXPECT_TRUE(window.openRequests().isEmpty());
    window.show();
    ASSERT_TRUE(finished.wait(5000));
    // Hiding and showing again, then waiting briefly, must not emit startupFinished a second time.
    window.hide();
    window.show();
    QTest::qWait(50);
    EXPECT_EQ(finished.count(), 1);
    // Opening documents is not built yet: the request is recorded and fails quietly.
    EXPECT_EQ(window.openRequests(), QStringList { QStringLiteral("/data/EST.KSD") });
    EXPECT_EQ(window.defaultPaper(), 8);
    EXPECT_EQ(window.defaultOrientation(), static_cast<int>(print::Orientation::Landscape));
}

TEST(MainWindowProgress, BarLiesOverTheHintPanelWhileBusy)
{
    MainWindowFixture f;
    MainWindow &window = f.create();
    window.show();
    auto *bar = window.statusBar()->findChild<QProgressBar *>();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible());
    // Four steps: after the first the bar shows 25, a quarter of 100; after the fourth it is
    // hidden again.
    window.progress().setProgressSteps(4);
    window.progress().stepProgress();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->value(), 25);
    for (int i = 0; i < 3; ++i)
        window.progress().stepProgress();
    EXPECT_FALSE(bar->isVisible());
}

TEST(MainWindowClose, AsksDocumentsLastFirstAndStopsAtARefusal)
{
    MainWindowFixture f;
    MainWindow &window = f.create();
    std::vector<QString> order;
    FakeDocumentWindow first(QStringLiteral("A.KSD")), second(QStringLiteral("B.KSD"), false),
            third(QStringLiteral("C.KSD"));
    for (FakeDocumentWindow *doc : {&first, &second, &third}) {
        doc->log = &order;
        window.addDocumentWindow(doc);
    }
    window.show();
    // Documents are asked from the last added: C closes, B refuses, A is never asked, so close
    // fails with two documents left and the window still shown.
    EXPECT_FALSE(window.close());
    EXPECT_EQ(order, (std::vector<QString> { QStringLiteral("C.KSD"), QStringLiteral("B.KSD") }));
    EXPECT_EQ(window.documentWindows().size(), 2u);
    EXPECT_TRUE(window.isVisible());

    // At the end of the session a refusal no longer stops the close, and nobody gets Cancel.
    order.clear();
    window.endSession();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(order, (std::vector<QString> { QStringLiteral("B.KSD"), QStringLiteral("A.KSD") }));
    // asked records the flag passed on each ask: false on the normal close and true at session
    // end.
    EXPECT_EQ(second.asked, (std::vector<bool> { false, true }));
}

TEST(MainWindowClose, WritesTheDialogFolderOnlyIntoAnExistingSettingsFile)
{
    {
        MainWindowFixture f;
        fs::create_directories(f.programFolder / "BIN");
        fs::create_directories(f.programFolder / "MASTER");
        MainWindow &window = f.create();
        window.show();
        window.setLastFolder("/srv/estimates");
        window.close();
        // No KestaDsk.ini existed, so closing does not create one.
        EXPECT_FALSE(fs::exists(f.programFolder / "BIN" / "KestaDsk.ini"));
    }
    {
        MainWindowFixture f;
        // An existing file with a comment and a HISTORY key: after close CURRENT/Dialog holds the
        // folder, and the key and the comment survive.
        writeBytes(f.programFolder / "BIN" / "KestaDsk.ini", "; kept\n[HISTORY]\nCount=0\n");
        MainWindow &window = f.create();
        window.show();
        window.setLastFolder("/srv/estimates");
        window.close();
        const base::IniFile ini = base::IniFile::load(f.programFolder / "BIN" / "KestaDsk.ini");
        EXPECT_EQ(ini.value("CURRENT", "Dialog").value_or(""), "/srv/estimates");
        EXPECT_EQ(ini.value("HISTORY", "Count").value_or(""), "0");
        EXPECT_NE(readBytes(f.programFolder / "BIN" / "KestaDsk.ini").find("; kept"),
                  std::string::npos);
    }
}

} // namespace
} // namespace kesta::ui::test
