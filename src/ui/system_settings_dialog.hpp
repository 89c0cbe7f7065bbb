// The dialog "システム環境設定": the installation-wide settings of the data folder, sheet
// resizing, cursor cycling, grid lines and length units.
#pragma once

#include "base/messages.hpp"
#include "shell/system_ctrl.hpp"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kesta::ui {

class SystemSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    SystemSettingsDialog(const shell::SystemSettings &settings, base::MessageService &messages,
                         QWidget *parent = nullptr);

    // The settings as the controls show them (valid after OK).
    shell::SystemSettings settings() const;

    // The controls, for tests.
    QCheckBox *useDataFolderBox() const { return m_useDataFolder; }
    QLineEdit *folderEdit() const { return m_folder; }
    QPushButton *browseButton() const { return m_browse; }
    QPushButton *okButton() const { return m_ok; }

public slots:
    void accept() override;

private:
    void browse();
    void updateFolderControls();

    shell::SystemSettings m_initial;
    base::MessageService &m_messages;
    QCheckBox *m_useDataFolder;
    QLineEdit *m_folder;
    QPushButton *m_browse;
    QCheckBox *m_allowWidth;
    QCheckBox *m_allowHeight;
    QCheckBox *m_cycle;
    QCheckBox *m_gridLines;
    QCheckBox *m_alwaysCalculate;
    QRadioButton *m_inch;
    QRadioButton *m_mm;
    QPushButton *m_ok;
};

} // namespace kesta::ui
