// The in-place cell editor of a SheetView: a QLineEdit laid over the edited cell (or its merge)
// in the cell's font at the view's zoom, with a drop-down or ellipsis button for editor kinds
// 1-4. It only shows and reports: what typing, keys and focus loss mean is decided by the
// grid's EditController, reached through the view.
//
// Keys: Enter commits; Up, Down, PgUp, PgDn commit and move (kinds 1 and 2: Up and Down open the
// list); Left and Right leave the cell only from the text's start or end; Esc cancels; Tab
// commits, then acts as Tab. While an input method composes (a non-empty preedit) Enter, Esc,
// the arrows, PgUp, PgDn and Tab belong to the input method and do none of this.
//
// The yen sign: a typed "\" shows as "¥" at once; both store byte 0x5C when committed.
#pragma once

#include "sheet/edit_controller.hpp"

#include <QLineEdit>
#include <QString>

class QToolButton;

namespace kesta::ui {

class InplaceListBox;
class SheetView;

class SheetInplaceEdit : public QLineEdit
{
    Q_OBJECT
public:
    // A child of the view's viewport, hidden until the view shows it.
    explicit SheetInplaceEdit(SheetView &view);
    ~SheetInplaceEdit() override;

    // The editor kind: 0 text, 1 text and list, 2 list only, 3 text and ellipsis, 4 ellipsis
    // only. Kinds 2 and 4 take no typing.
    void setKind(sheet::EditorKind kind);
    sheet::EditorKind kind() const { return m_kind; }
    // Lays the editor over a cell rectangle (viewport coordinates, grid lines excluded).
    void placeOver(const QRect &cell);
    // Shows the controller's text (nothing is reported back).
    void showText(const QString &text);

    // The input method's text being composed, shown in the editor but not yet typed.
    const QString &preeditText() const { return m_preedit; }
    bool composing() const { return !m_preedit.isEmpty(); }

    QToolButton *button() const { return m_button; }
    // The drop-down list; nullptr until first opened.
    InplaceListBox *listBox() const { return m_listBox; }
    // Opens the drop-down list filled by the grid's list hook.
    void openList();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void textTyped(const QString &text);
    void buttonClicked();
    void listChosen(const QString &text);
    void layOutButton();
    void watchClicksWhileComposing(bool on);

    SheetView &m_view;
    sheet::EditorKind m_kind = sheet::EditorKind::Text;
    QToolButton *m_button;
    InplaceListBox *m_listBox = nullptr;
    QString m_preedit;
    bool m_watchingClicks = false;
};

} // namespace kesta::ui
