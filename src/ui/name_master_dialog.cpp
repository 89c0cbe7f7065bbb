// The name-list dialog and its entry delegate.
#include "ui/name_master_dialog.hpp"

#include "base/cp932.hpp"
#include "shell/messages.hpp"
#include "shell/name_list.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kesta::ui {
namespace {

// Column 0 holds the row numbers and column 1 the names; the number column is read-only and only
// the name column gets a NameEntryDelegate.
constexpr int kNumberColumn = 0;
constexpr int kNameColumn = 1;

// Tab titles are paired with shell::kNameListKinds by position, so the constructor takes list kind
// and title with the same tab index.
const char *const kTabTitles[] = {"ﾂﾘｰ表示", "名称 1", "名称 2", "名称 3", "名称 4",
                                  "名称 5", "名称 6", "名称 7", "名称 8", "名称 9"};
// Adding a list kind without a title fails to compile instead of reading past this array.
static_assert(std::size(kTabTitles) == std::size(shell::kNameListKinds));

// Names come from the name lists as CP932; a string that does not convert shows as an empty cell.
QString cp932ToQString(const std::string &cp932)
{
    const std::optional<std::string> utf8 = base::cp932ToUtf8(cp932);
    return utf8 ? QString::fromStdString(*utf8) : QString();
}

} // namespace

NameEntryDelegate::NameEntryDelegate(base::MessageService &messages, QObject *parent)
    : QStyledItemDelegate(parent), m_messages(messages)
{
}

// Each editor of the name column is created here, so m_editor tracks the newest one; the QPointer
// turns null once Qt deletes that editor, which editing() relies on.
QWidget *NameEntryDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                         const QModelIndex &) const
{
    auto *editor = new QLineEdit(parent);
    editor->setFrame(false);
    m_editor = editor;
    return editor;
}

// The check run for Enter, Tab and OK: valid when cleanNameEntry accepts the text and the cleaned
// text converts to CP932. m_warning is set while the message box is open so the event filter
// ignores the key and focus events that the box causes.
bool NameEntryDelegate::acceptable(const QString &text)
{
    const std::optional<std::string> cleaned = shell::cleanNameEntry(text.toStdString());
    if (cleaned && base::utf8ToCp932(*cleaned))
        return true;
    m_warning = true;
    m_messages.show(base::MessageKind::Warning, base::MessageButtons::Ok,
                    shell::messages::kInvalidInput);
    m_warning = false;
    return false;
}

void NameEntryDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                     const QModelIndex &index) const
{
    // Entries the event filter let through are valid; an editor closed by moving to another
    // cell arrives here unchecked, and a refused entry then leaves the cell as it was.
    const auto *line = static_cast<QLineEdit *>(editor);
    // Repeats the test of acceptable() because this override is const and cannot call it. Only the
    // cleaned text, not the typed one, reaches the model.
    const std::optional<std::string> cleaned = shell::cleanNameEntry(line->text().toStdString());
    if (!cleaned || !base::utf8ToCp932(*cleaned)) {
        m_messages.show(base::MessageKind::Warning, base::MessageButtons::Ok,
                        shell::messages::kInvalidInput);
        return;
    }
    model->setData(index, QString::fromStdString(*cleaned), Qt::EditRole);
}

// With no open editor there is nothing to lose, so OK proceeds. Otherwise commitData and
// closeEditor do what Enter would: the view writes the text through setModelData and closes the
// editor. Clearing m_editor makes editing() false at once, before the editor is deleted.
bool NameEntryDelegate::commitOpenEditor()
{
    if (!editing())
        return true;
    QLineEdit *editor = m_editor;
    if (!acceptable(editor->text())) {
        editor->setFocus();
        return false;
    }
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    m_editor.clear();
    return true;
}

// Return, Enter, Tab and Backtab commit the editor, so a refused entry swallows them and the
// editor keeps its text and focus. Nothing is checked while m_warning is set, so the warning box
// cannot set off a second warning.
bool NameEntryDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *editor = qobject_cast<QLineEdit *>(object);
    if (editor && !m_warning) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            const bool commits = key == Qt::Key_Return || key == Qt::Key_Enter
                    || key == Qt::Key_Tab || key == Qt::Key_Backtab;
            if (commits && !acceptable(editor->text())) {
                editor->setFocus();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Losing focus (to OK, another tab's control, a message box) keeps a refused
            // entry in its editor; the warning comes when the entry is committed.
            const std::optional<std::string> cleaned
                    = shell::cleanNameEntry(editor->text().toStdString());
            // Swallowing FocusOut stops the base delegate from committing and closing the editor
            // on focus loss; a valid entry passes through and is committed as usual.
            if (!cleaned || !base::utf8ToCp932(*cleaned))
                return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

NameMasterDialog::NameMasterDialog(shell::SystemCtrl &systemCtrl, base::MessageService &messages,
                                   QWidget *parent)
    : QDialog(parent), m_systemCtrl(systemCtrl), m_messages(messages)
{
    setWindowTitle(QStringLiteral("名称マスタ設定"));
    m_tabs = new QTabWidget(this);
    // One sheet per name-list kind, filled from SystemCtrl, in the order of shell::kNameListKinds.
    for (std::size_t tab = 0; tab < std::size(shell::kNameListKinds); ++tab) {
        std::vector<std::string> names;
        m_systemCtrl.fillNameList(shell::kNameListKinds[tab], &names);
        QTableWidget *sheet = createSheet(static_cast<int>(tab), names);
        m_tabs->addTab(sheet, QString::fromUtf8(kTabTitles[tab]));
    }
    // The filter sits on both the tab bar and the tab widget, so eventFilter can block tab changes
    // by mouse or key while a sheet has an open editor.
    m_tabs->tabBar()->installEventFilter(this);
    m_tabs->installEventFilter(this);

    m_treeDisplay = new QCheckBox(QStringLiteral(" ﾂﾘｰ表示欄の利用"), this);
    // The flag is stored as a number; only the value 1 checks the box.
    m_treeDisplay->setChecked(m_systemCtrl.settings().useTreeDisplayColumn == 1);

    m_ok = new QPushButton(QStringLiteral("　ＯＫ　"), this);
    // OK is neither default nor auto-default, so Enter pressed in a sheet's editor does not close
    // the dialog.
    m_ok->setDefault(false);
    m_ok->setAutoDefault(false);
    auto *cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    cancel->setAutoDefault(false);
    // OK runs the overridden accept(), which first tries to commit the open editor; Cancel rejects
    // directly and drops any open edit.
    connect(m_ok, &QPushButton::clicked, this, &NameMasterDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_treeDisplay);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);
    resize(600, 560);
    // createSheet appends to m_sheets in the loop above, so front() is the first tab's sheet.
    m_sheets.front()->setFocus();
}

QTableWidget *NameMasterDialog::createSheet(int tab, const std::vector<std::string> &names)
{
    // At least kMinRows rows, and always kSpareRows empty rows past the loaded names: 1500 names
    // give 1600 rows, while 30 names give 1000.
    const int rows = std::max<int>(kMinRows, static_cast<int>(names.size()) + kSpareRows);
    auto *sheet = new QTableWidget(rows, 2, this);
    sheet->setHorizontalHeaderLabels({QStringLiteral("№"), QStringLiteral("名　称 ")});
    sheet->verticalHeader()->hide();
    sheet->verticalHeader()->setDefaultSectionSize(22);
    sheet->horizontalHeader()->setStretchLastSection(true);
    sheet->setColumnWidth(kNumberColumn, 48);
    sheet->setSelectionMode(QAbstractItemView::SingleSelection);
    sheet->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                           | QAbstractItemView::AnyKeyPressed);
    // Parented to the sheet, so it is deleted with it.
    auto *entryDelegate = new NameEntryDelegate(m_messages, sheet);
    sheet->setItemDelegateForColumn(kNameColumn, entryDelegate);
    for (int row = 0; row < rows; ++row) {
        auto *number = new QTableWidgetItem(QString::number(row + 1));
        // Enabled only, so a number cell can be neither selected nor edited.
        number->setFlags(Qt::ItemIsEnabled);
        number->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        sheet->setItem(row, kNumberColumn, number);
        if (static_cast<std::size_t>(row) < names.size())
            sheet->setItem(row, kNameColumn,
                           new QTableWidgetItem(cp932ToQString(names[static_cast<std::size_t>(row)])));
    }
    sheet->setCurrentCell(0, kNameColumn);
    m_sheets.push_back(sheet);
    m_delegates.push_back(entryDelegate);
    m_changed.push_back(false);
    // An edit in the name column marks this tab changed, so saveChanges writes only the lists that
    // were touched. It also grows the sheet so spare rows stay ahead of the last name.
    connect(sheet, &QTableWidget::itemChanged, this, [this, tab, sheet](QTableWidgetItem *item) {
        if (item->column() != kNameColumn)
            return;
        m_changed[static_cast<std::size_t>(tab)] = true;
        ensureSpareRows(sheet);
    });
    return sheet;
}

void NameMasterDialog::ensureSpareRows(QTableWidget *sheet)
{
    // Scans upward from the bottom for the last non-empty name; last stays -1 when the sheet is
    // empty.
    int last = -1;
    for (int row = sheet->rowCount() - 1; row >= 0; --row) {
        const QTableWidgetItem *item = sheet->item(row, kNameColumn);
        if (item && !item->text().isEmpty()) {
            last = row;
            break;
        }
    }
    // Rows are only ever added, never removed. Example: a name in row index 950 of a 1000-row
    // sheet gives max(1000, 950 + 1 + 100) = 1051, so 51 rows are appended.
    const int wanted = std::max(kMinRows, last + 1 + kSpareRows);
    // Blocks itemChanged while the number items are set, so adding rows neither re-enters this
    // method nor marks the tab changed.
    const QSignalBlocker block(sheet);
    for (int row = sheet->rowCount(); row < wanted; ++row) {
        sheet->insertRow(row);
        auto *number = new QTableWidgetItem(QString::number(row + 1));
        number->setFlags(Qt::ItemIsEnabled);
        number->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        sheet->setItem(row, kNumberColumn, number);
    }
}

NameEntryDelegate *NameMasterDialog::delegate(int tab) const
{
    return m_delegates[static_cast<std::size_t>(tab)];
}

bool NameMasterDialog::currentSheetEditing() const
{
    const int tab = m_tabs->currentIndex();
    // currentIndex is -1 when there are no tabs; this is checked before m_delegates is indexed.
    return tab >= 0 && delegate(tab)->editing();
}

bool NameMasterDialog::switchToTab(int tab)
{
    if (currentSheetEditing())
        return false;
    m_tabs->setCurrentIndex(tab);
    return true;
}

bool NameMasterDialog::eventFilter(QObject *object, QEvent *event)
{
    // Switching tabs while a sheet is being edited is refused.
    if ((object == m_tabs->tabBar() || object == m_tabs) && currentSheetEditing()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        // ShortcutOverride is swallowed along with KeyPress, so a key aimed at the tab bar or tab
        // widget cannot change the tab either.
        case QEvent::ShortcutOverride:
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(object, event);
}

void NameMasterDialog::accept()
{
    const int tab = m_tabs->currentIndex();
    // A refused entry keeps the dialog open. Only the current tab's delegate is asked; other tabs
    // are not checked.
    if (tab >= 0 && !delegate(tab)->commitOpenEditor())
        return;
    QDialog::accept();
}

void NameMasterDialog::saveChanges()
{
    // Unchanged tabs are skipped. The names of a changed sheet are read top to bottom, cells that
    // were never created are skipped, and the rest are converted back to CP932 and passed through
    // collectNames before saving.
    for (std::size_t tab = 0; tab < m_sheets.size(); ++tab) {
        if (!m_changed[tab])
            continue;
        const QTableWidget *sheet = m_sheets[tab];
        std::vector<std::string> texts;
        texts.reserve(static_cast<std::size_t>(sheet->rowCount()));
        for (int row = 0; row < sheet->rowCount(); ++row) {
            const QTableWidgetItem *item = sheet->item(row, kNameColumn);
            if (!item)
                continue;
            // Every stored entry passed the delegate, so it converts.
            if (std::optional<std::string> cp932 = base::utf8ToCp932(item->text().toStdString()))
                texts.push_back(std::move(*cp932));
        }
        const base::Status saved
                = m_systemCtrl.saveNameList(shell::kNameListKinds[tab], shell::collectNames(texts));
        if (!saved.ok())
            m_messages.show(base::MessageKind::Error, base::MessageButtons::Ok,
                            saved.error().message);
    }
    const std::uint8_t treeDisplay = m_treeDisplay->isChecked() ? 1 : 0;
    // The flag is written only when it differs from the stored value: the settings are copied, the
    // flag is changed, and all of them are saved.
    if (treeDisplay != m_systemCtrl.settings().useTreeDisplayColumn) {
        shell::SystemSettings settings = m_systemCtrl.settings();
        settings.useTreeDisplayColumn = treeDisplay;
        m_systemCtrl.setSettings(settings);
        const base::Status saved = m_systemCtrl.save();
        if (!saved.ok())
            m_messages.show(base::MessageKind::Error, base::MessageButtons::Ok,
                            saved.error().message);
    }
    // Runs after every save attempt, including failed ones.
    m_systemCtrl.forgetNameList();
}

} // namespace kesta::ui
