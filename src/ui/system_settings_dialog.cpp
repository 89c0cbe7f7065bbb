// The system settings dialog.
#include "ui/system_settings_dialog.hpp"

#include "shell/messages.hpp"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kesta::ui {
namespace {

// Converts with the view's explicit length, so the text need not be null-terminated.
QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// m_initial keeps the passed settings so settings() can carry over every field this dialog does
// not edit.
SystemSettingsDialog::SystemSettingsDialog(const shell::SystemSettings &settings,
                                           base::MessageService &messages, QWidget *parent)
    : QDialog(parent), m_initial(settings), m_messages(messages)
{
    setWindowTitle(QStringLiteral("システム環境設定"));

    auto *folderGroup = new QGroupBox(this);
    m_useDataFolder = new QCheckBox(QStringLiteral(" データを保存するフォルダを指定する"), folderGroup);
    m_folder = new QLineEdit(folderGroup);
    m_browse = new QPushButton(QStringLiteral("参照(&R)"), folderGroup);
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(QStringLiteral("フォルダ名"), folderGroup));
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(m_browse);
    auto *folderLayout = new QVBoxLayout(folderGroup);
    folderLayout->addWidget(m_useDataFolder);
    folderLayout->addLayout(folderRow);

    auto *sheetGroup = new QGroupBox(this);
    m_allowWidth = new QCheckBox(QStringLiteral(" 列幅の変更を行う"), sheetGroup);
    m_allowHeight = new QCheckBox(QStringLiteral(" 行高の変更を行う"), sheetGroup);
    m_cycle = new QCheckBox(QStringLiteral(" セルのサイクル移動を行う"), sheetGroup);
    m_gridLines = new QCheckBox(QStringLiteral(" レイアウト表示したシートの罫線を表示する"), sheetGroup);
    m_alwaysCalculate = new QCheckBox(QStringLiteral(" 常にを行う"), sheetGroup);
    // The box is laid out but hidden: its value still loads here and is saved through settings().
    m_alwaysCalculate->hide(); // stored and edited only
    auto *sheetLayout = new QVBoxLayout(sheetGroup);
    for (QCheckBox *box : {m_allowWidth, m_allowHeight, m_cycle, m_gridLines, m_alwaysCalculate})
        sheetLayout->addWidget(box);

    auto *unitGroup = new QGroupBox(this);
    m_inch = new QRadioButton(QStringLiteral(" インチ入力を行う"), unitGroup);
    m_mm = new QRadioButton(QStringLiteral(" ミリ入力を行う"), unitGroup);
    auto *unitLayout = new QHBoxLayout(unitGroup);
    // Both radio buttons share unitGroup as parent, so Qt's auto-exclusivity keeps only one
    // checked.
    unitLayout->addWidget(m_mm);
    unitLayout->addWidget(m_inch);

    m_ok = new QPushButton(QStringLiteral("　ＯＫ　"), this);
    m_ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(folderGroup);
    layout->addWidget(sheetGroup);
    layout->addWidget(unitGroup);
    layout->addLayout(buttons);

    m_useDataFolder->setChecked(settings.useDataFolder != 0);
    m_folder->setText(fromUtf8(settings.dataFolder));
    m_allowWidth->setChecked(settings.allowColumnWidthChange != 0);
    m_allowHeight->setChecked(settings.allowRowHeightChange != 0);
    m_cycle->setChecked(settings.cycleCellCursor != 0);
    m_gridLines->setChecked(settings.gridLinesOnLayoutSheets != 0);
    m_alwaysCalculate->setChecked(settings.alwaysCalculate != 0);
    (settings.inchInput != 0 ? m_inch : m_mm)->setChecked(true);
    // Called once before the connection so the folder controls start matching the loaded flag; the
    // toggled signal keeps them in step afterwards.
    updateFolderControls();

    connect(m_useDataFolder, &QCheckBox::toggled, this, &SystemSettingsDialog::updateFolderControls);
    connect(m_browse, &QPushButton::clicked, this, &SystemSettingsDialog::browse);
    // OK goes through the accept override, so the folder checks run before the dialog closes; as
    // the default button it also answers Enter.
    connect(m_ok, &QPushButton::clicked, this, &SystemSettingsDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void SystemSettingsDialog::updateFolderControls()
{
    const bool enabled = m_useDataFolder->isChecked();
    m_folder->setEnabled(enabled);
    m_browse->setEnabled(enabled);
}

void SystemSettingsDialog::browse()
{
    // The chooser starts at the current text; cancelling returns an empty string, which leaves the
    // text unchanged.
    const QString chosen = QFileDialog::getExistingDirectory(
            this, QStringLiteral("データを保存するフォルダを指定してください。"),
            m_folder->text(), QFileDialog::ShowDirsOnly);
    if (!chosen.isEmpty())
        m_folder->setText(QDir::toNativeSeparators(chosen));
}

void SystemSettingsDialog::accept()
{
    // The folder is checked only when it is in use, so a stale folder stored with the flag
    // off never locks the dialog.
    if (m_useDataFolder->isChecked()) {
        // Trimmed only for these checks; settings() stores the text as typed.
        const QString folder = m_folder->text().trimmed();
        if (folder.isEmpty()) {
            m_messages.show(base::MessageKind::Warning, base::MessageButtons::Ok,
                            shell::messages::kNoFolderName);
            m_folder->setFocus();
            return;
        }
        // A relative path is resolved against the process's working directory.
        if (!QFileInfo(folder).isDir()) {
            m_messages.show(base::MessageKind::Warning, base::MessageButtons::Ok,
                            shell::messages::kFolderMissing);
            m_folder->setFocus();
            return;
        }
    }
    // Only reached when every check passes; each early return keeps the dialog open with focus on
    // the folder field.
    QDialog::accept();
}

shell::SystemSettings SystemSettingsDialog::settings() const
{
    shell::SystemSettings s = m_initial;
    s.useDataFolder = m_useDataFolder->isChecked() ? 1 : 0;
    s.dataFolder = m_folder->text().toStdString();
    s.allowColumnWidthChange = m_allowWidth->isChecked() ? 1 : 0;
    s.allowRowHeightChange = m_allowHeight->isChecked() ? 1 : 0;
    s.cycleCellCursor = m_cycle->isChecked() ? 1 : 0;
    s.gridLinesOnLayoutSheets = m_gridLines->isChecked() ? 1 : 0;
    s.alwaysCalculate = m_alwaysCalculate->isChecked() ? 1 : 0;
    s.inchInput = m_inch->isChecked() ? 1 : 0;
    return s;
}

} // namespace kesta::ui
