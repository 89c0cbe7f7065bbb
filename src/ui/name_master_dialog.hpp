// The dialog "名称マスタ設定": one tab per name list, each a two-column sheet ("№", "名　称 ")
// whose names the drop-down lists of name-list columns offer.
#pragma once

#include "base/messages.hpp"
#include "shell/system_ctrl.hpp"

#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>

#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace kesta::ui {

// Edits the name column: an entry is stored with CR removed and TAB/LF as spaces; the entry
// "." and text that Shift-JIS cannot hold are refused with a warning, the editor keeping
// its text.
class NameEntryDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    NameEntryDelegate(base::MessageService &messages, QObject *parent);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    // Ends the open editor, keeping its entry; false (editor kept) when the entry is refused.
    bool commitOpenEditor();
    bool editing() const { return !m_editor.isNull() && !m_editor->isHidden(); }

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    bool acceptable(const QString &text);

    base::MessageService &m_messages;
    mutable QPointer<QLineEdit> m_editor;
    bool m_warning = false;
};

class NameMasterDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kMinRows = 1000;
    static constexpr int kSpareRows = 100;

    NameMasterDialog(shell::SystemCtrl &systemCtrl, base::MessageService &messages,
                     QWidget *parent = nullptr);

    // After OK: saves the lists of the changed tabs and the tree-display flag, then makes the
    // name-list cache read the files again. Errors are shown.
    void saveChanges();

    QTabWidget *tabs() const { return m_tabs; }
    QTableWidget *sheet(int tab) const { return m_sheets[static_cast<std::size_t>(tab)]; }
    QCheckBox *treeDisplayBox() const { return m_treeDisplay; }
    QPushButton *okButton() const { return m_ok; }
    bool changed(int tab) const { return m_changed[static_cast<std::size_t>(tab)]; }
    // Switches tabs unless the current sheet is being edited.
    bool switchToTab(int tab);

public slots:
    void accept() override;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    QTableWidget *createSheet(int tab, const std::vector<std::string> &names);
    void ensureSpareRows(QTableWidget *sheet);
    NameEntryDelegate *delegate(int tab) const;
    bool currentSheetEditing() const;

    shell::SystemCtrl &m_systemCtrl;
    base::MessageService &m_messages;
    QTabWidget *m_tabs;
    std::vector<QTableWidget *> m_sheets;
    std::vector<NameEntryDelegate *> m_delegates;
    std::vector<bool> m_changed;
    QCheckBox *m_treeDisplay;
    QPushButton *m_ok;
};

} // namespace kesta::ui
