// A temporary window, until the document window exists: one free-form title sheet to try the
// grid with, under an edit line (the current cell's address and its input text) and a zoom box.
// KestaDsk opens it at start in the main window's MDI area. Nothing typed here is saved; the
// window says so in its title.
#pragma once

#include "sheet/cell_attribute.hpp"

#include "base/messages.hpp"

#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QMainWindow;
class QSpinBox;

namespace kesta::sheet {
class Sheet;
} // namespace kesta::sheet

namespace kesta::ui {

class SheetView;

class TemporaryTitleSheetWindow : public QWidget
{
    Q_OBJECT
public:
    explicit TemporaryTitleSheetWindow(base::MessageService &messages, QWidget *parent = nullptr);
    ~TemporaryTitleSheetWindow() override;

    static QString title() { return QStringLiteral("タイトルシート（試用）"); }

    // Opens a new window in the MDI area of `mainWindow` (its central widget); nullptr when it
    // has none.
    static TemporaryTitleSheetWindow *openIn(
            QMainWindow &mainWindow, base::MessageService &messages);

    sheet::Sheet &sheet() const { return *m_sheet; }
    SheetView *view() const { return m_view; }
    QLabel *addressLabel() const { return m_address; }
    QLineEdit *editLine() const { return m_editLine; }
    QSpinBox *zoomBox() const { return m_zoom; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void currentCellChanged();
    void editorTextChanged(const QString &text);
    void lineTyped(const QString &text);
    void lineAccepted();

    std::unique_ptr<sheet::Sheet> m_sheet;
    sheet::AttributeTable m_attributes;
    SheetView *m_view = nullptr;
    QLabel *m_address = nullptr;
    QLineEdit *m_editLine = nullptr;
    QSpinBox *m_zoom = nullptr;
};

} // namespace kesta::ui
