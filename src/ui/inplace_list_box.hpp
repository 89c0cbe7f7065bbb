// The drop-down list of a list cell editor: a QListWidget in a Qt::Popup frame. It shows at most
// 20 rows at a time (one row more than its items, two rows when it has none), is at least as
// wide as the editor and opens below it, or above it when it would leave the screen. Choosing
// an item (click or Enter) emits chosen(); Esc or a click outside closes it.
#pragma once

#include <QFrame>
#include <QString>
#include <QStringList>

class QListWidget;
class QListWidgetItem;

namespace kesta::ui {

class InplaceListBox : public QFrame
{
    Q_OBJECT
public:
    explicit InplaceListBox(QWidget *parent = nullptr);

    // Fills the list, selects the item equal to `current` and opens beside `editorRect` (global
    // coordinates).
    void popUp(const QStringList &items, const QString &current, const QRect &editorRect);
    // Rows the list shows at once (as many as its height holds).
    int visibleRows() const;
    QListWidget *list() const { return m_list; }

signals:
    void chosen(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void choose(QListWidgetItem *item);
    int rowHeight() const;

    QListWidget *m_list;
};

} // namespace kesta::ui
