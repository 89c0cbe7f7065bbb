// The settings dialogs: "システム環境設定" and "名称マスタ設定".
#include "ui_fixture.hpp"

#include "base/cp932.hpp"
#include "ui/name_master_dialog.hpp"
#include "ui/system_settings_dialog.hpp"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace kesta::ui::test {
namespace {

namespace fs = std::filesystem;

// Turns a UTF-8 literal into the CP932 bytes the saved files hold; value() throws when the text
// has no CP932 form, so every literal passed here must be convertible.
std::string cp932(std::string_view utf8)
{
    return base::utf8ToCp932(utf8).value();
}

TEST(SystemSettingsDialog, FolderIsCheckedOnlyWhenInUse)
{
    struct Case
    {
        bool use;
        QString folder;
        const char *warning; // nullptr: the dialog closes with OK
    };
    // Supplies a folder that surely exists for the last case; it is removed when the test ends.
    QTemporaryDir existing;
    const Case cases[] = {
        {true, QString(), "フォルダ名が入力されていません。"},
        {true, QStringLiteral("/no/such"), "指定されたフォルダは存在しません。"},
        {false, QStringLiteral("/no/such"), nullptr}, // a stale folder never locks the dialog
        {true, existing.path(), nullptr},
    };
    for (const Case &c : cases) {
        // Each case gets its own recorder and dialog, so shown() always starts empty.
        base::ScriptedMessages messages;
        SystemSettingsDialog dialog(shell::SystemSettings {}, messages);
        dialog.show();
        dialog.useDataFolderBox()->setChecked(c.use);
        dialog.folderEdit()->setText(c.folder);
        // The folder edit is enabled exactly when the use box is ticked.
        EXPECT_EQ(dialog.folderEdit()->isEnabled(), c.use);
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        if (c.warning) {
            // ASSERT ends the case before shown()[0] is read when no message appeared.
            ASSERT_EQ(messages.shown().size(), 1u) << c.folder.toStdString();
            EXPECT_EQ(messages.shown()[0].kind, base::MessageKind::Warning);
            EXPECT_EQ(messages.shown()[0].buttons, base::MessageButtons::Ok);
            EXPECT_EQ(messages.shown()[0].text, c.warning);
            // A refused folder leaves the dialog open instead of accepting it.
            EXPECT_TRUE(dialog.isVisible());
        } else {
            EXPECT_TRUE(messages.shown().empty()) << c.folder.toStdString();
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            // The folder text is kept even when its use is off.
            EXPECT_EQ(dialog.settings().dataFolder, c.folder.toStdString());
        }
    }
}

TEST(SystemSettingsDialog, OkWithDefaultsWritesTheSettingsFileAndUpdatesOpenDocuments)
{
    MainWindowFixture f;
    MainWindow &window = f.create();
    FakeDocumentWindow a(QStringLiteral("A.KSD")), b(QStringLiteral("B.KSD"));
    window.addDocumentWindow(&a);
    window.addDocumentWindow(&b);
    // Registered before showSystemSettings so that the callback can click OK on the dialog that
    // call opens; an ASSERT inside the lambda only returns from the lambda.
    whenModalShown([](QWidget *modal) {
        auto *dialog = qobject_cast<SystemSettingsDialog *>(modal);
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    });
    window.showSystemSettings();

    // The explicit length is needed because the literal holds NUL bytes, which would end a
    // char-pointer constructor early.
    const std::string expected("\x09\x00\x00\x00\xE1\x02\x03\x00\x00\x00\x00\xE2\x02\x02\x00\x01"
                               "\x01\xE3\x02\x01\x00\x00\xE4\x02\x01\x00\x00\xE5\x02\x02\x00\x01"
                               "\x01\xE6\x02\x01\x00\x01\x0A\x00\x00\x00",
                               42);
    EXPECT_EQ(readBytes(f.programFolder / "MASTER" / "SYSENV.KSV"), expected);
    // b was added last, so it is the active window here.
    EXPECT_EQ(b.endEditingCalls, 1); // the active window ends its editing first
    // Every open document gets exactly one apply call, carrying the pair (true, true).
    EXPECT_EQ(a.applied, (std::vector<std::pair<bool, bool>> { {true, true} }));
    EXPECT_EQ(b.applied, (std::vector<std::pair<bool, bool>> { {true, true} }));
}

// Gives each test a temporary program folder with a MASTER subfolder already pointed to by
// systemCtrl; temp removes the folder when the fixture goes away.
struct NameMasterFixture
{
    NameMasterFixture()
    {
        folder = toPath(temp.path());
        fs::create_directories(folder / "MASTER");
        systemCtrl.setProgramFolder(folder);
    }
    QTemporaryDir temp;
    fs::path folder;
    shell::SystemCtrl systemCtrl;
    base::ScriptedMessages messages;
};

TEST(NameMasterDialog, LongListsSurviveAnEdit)
{
    NameMasterFixture f;
    std::string file;
    // 1500 CRLF-terminated names, N1 to N1500, which is more than the 1000 rows an empty sheet
    // starts with.
    for (int i = 1; i <= 1500; ++i)
        file += "N" + std::to_string(i) + "\r\n";
    writeBytes(f.folder / "MASTER" / "NAME01.TXT", file);

    NameMasterDialog dialog(f.systemCtrl, f.messages);
    QTableWidget *sheet = dialog.sheet(1);
    // 1500 names plus 100 empty rows gives 1600; sheet 0, whose file does not exist, keeps its
    // 1000 rows.
    EXPECT_EQ(sheet->rowCount(), 1600); // always 100 empty rows after the last name
    EXPECT_EQ(dialog.sheet(0)->rowCount(), 1000);
    EXPECT_EQ(sheet->horizontalHeaderItem(0)->text(), QStringLiteral("№"));
    EXPECT_EQ(sheet->horizontalHeaderItem(1)->text(), QStringLiteral("名　称 "));
    ASSERT_EQ(sheet->item(1499, 1)->text(), QStringLiteral("N1500"));
    // Row index 4 holds N5, so the edit replaces N5, and the saved text must show 甲 between N4 and
    // N6.
    sheet->item(4, 1)->setText(QStringLiteral("甲"));
    dialog.accept();
    dialog.saveChanges();

    const std::string saved = readBytes(f.folder / "MASTER" / "NAME01.TXT");
    // Still 1500 lines: the trailing empty rows are not written out.
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 1500);
    EXPECT_NE(saved.find("N4\r\n" + cp932("甲") + "\r\nN6\r\n"), std::string::npos);
    EXPECT_FALSE(dialog.changed(0));
    EXPECT_FALSE(fs::exists(f.folder / "MASTER" / "NAME00.TXT")); // unchanged tabs stay unwritten
}

TEST(NameMasterDialog, DuplicatesAreSavedOnceAndTheFlagPersists)
{
    NameMasterFixture f;
    NameMasterDialog dialog(f.systemCtrl, f.messages);
    QTableWidget *sheet = dialog.sheet(2); // "名称 2", NAME02.TXT
    EXPECT_EQ(dialog.tabs()->tabText(2), QStringLiteral("名称 2"));
    EXPECT_EQ(dialog.tabs()->tabText(0), QStringLiteral("ﾂﾘｰ表示"));
    // The saved file must read "abc\r\ndef\r\n": the empty entry, the repeated "abc" and "ABC" are
    // all dropped, so repeats are matched without regard to case and the first spelling is kept.
    const QString texts[] = {QStringLiteral("abc"), QString(), QStringLiteral("ABC"),
                             QStringLiteral("def"), QStringLiteral("abc")};
    for (int row = 0; row < 5; ++row)
        sheet->setItem(row, 1, new QTableWidgetItem(texts[row]));
    dialog.treeDisplayBox()->setChecked(true);
    dialog.accept();
    dialog.saveChanges();

    EXPECT_TRUE(f.messages.shown().empty());
    EXPECT_EQ(readBytes(f.folder / "MASTER" / "NAME02.TXT"), "abc\r\ndef\r\n");
    EXPECT_EQ(f.systemCtrl.settings().useTreeDisplayColumn, 1);
    // A second control loading the same folder shows that the tree-display flag reached the disk
    // and is not only held in memory.
    shell::SystemCtrl reread;
    reread.setProgramFolder(f.folder);
    reread.load();
    EXPECT_EQ(reread.settings().useTreeDisplayColumn, 1);
    // After the save the first control reports kNoList as its cached kind.
    EXPECT_EQ(f.systemCtrl.cachedKind(), shell::SystemCtrl::kNoList);
}

TEST(NameMasterDialog, RefusedEntryKeepsItsEditorAndTabs)
{
    NameMasterFixture f;
    NameMasterDialog dialog(f.systemCtrl, f.messages);
    dialog.show();
    // Waits until the window is on screen so the clicks and key presses below reach real widgets.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTableWidget *sheet = dialog.sheet(0);
    sheet->setFocus();
    sheet->setCurrentCell(0, 1);
    sheet->edit(sheet->model()->index(0, 1));
    // The cell editor opened by edit() is found as a QLineEdit child of the sheet.
    auto *editor = sheet->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);

    // Switching tabs while editing is refused.
    QTabBar *bar = dialog.tabs()->tabBar();
    // Clicking the centre of tab 3 while the editor is open leaves tab 0 current, and switchToTab
    // reports the same refusal by returning false.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(3).center());
    EXPECT_EQ(dialog.tabs()->currentIndex(), 0);
    EXPECT_FALSE(dialog.switchToTab(3));

    // "." is refused with the invalid-input warning; the editor keeps the text.
    editor->setText(QStringLiteral("."));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_EQ(f.messages.shown().size(), 1u);
    EXPECT_EQ(f.messages.shown()[0].text, "入力値に誤りがあります。");
    EXPECT_EQ(f.messages.shown()[0].kind, base::MessageKind::Warning);
    EXPECT_EQ(editor->text(), QStringLiteral("."));
    EXPECT_FALSE(editor->isHidden());

    // Text Shift-JIS cannot hold is refused the same way, also on OK.
    editor->setText(QStringLiteral("😀"));
    // The emoji has no Shift-JIS form, so OK shows a second warning and the dialog stays open.
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(f.messages.shown().size(), 2u);
    EXPECT_TRUE(dialog.isVisible());

    // A good entry is cleaned (tabs to spaces) and OK keeps it.
    editor->setText(QStringLiteral("a\tb"));
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    // The tab in "a\tb" is stored as a space, and the sheet is marked changed.
    EXPECT_EQ(sheet->item(0, 1)->text(), QStringLiteral("a b"));
    EXPECT_TRUE(dialog.changed(0));
}

} // namespace
} // namespace kesta::ui::test
