// Message boxes of the Qt layer, or a message log for unattended runs.
#include "ui/qt_message_service.hpp"

#include <QMessageBox>
#include <QPushButton>
#include <QString>

#include <cstdlib>
#include <fstream>

namespace kesta::ui {
namespace {

QMessageBox::Icon iconOf(base::MessageKind kind)
{
    switch (kind) {
    case base::MessageKind::Warning:
        return QMessageBox::Warning;
    case base::MessageKind::Error:
        return QMessageBox::Critical;
    case base::MessageKind::Information:
        return QMessageBox::Information;
    case base::MessageKind::Confirmation:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

std::string escapeLineBreaks(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out;
}

} // namespace

// The variable is read only here. When it is set, even to an empty value, it is copied. An empty
// path leaves log mode off, so boxes are still shown.
QtMessageService::QtMessageService(QWidget *parent) : m_parent(parent)
{
    if (const char *log = std::getenv("KESTA_MESSAGE_LOG"))
        m_logPath = log;
}

base::MessageAnswer QtMessageService::show(base::MessageKind kind, base::MessageButtons buttons,
                                           std::string_view text)
{
    // This is showWithCaptions with no captions, so every button gets its standard label.
    return showWithCaptions(kind, buttons, text, {});
}

base::MessageAnswer QtMessageService::showWithCaptions(base::MessageKind kind,
                                                       base::MessageButtons buttons,
                                                       std::string_view text,
                                                       const std::vector<std::string> &captions)
{
    // Each call opens the log in append mode, writes one line and closes the file at the end of
    // this scope. Binary mode writes '\n' unchanged on every platform. No box is shown, and the
    // answer is whatever safestAnswer gives for these buttons.
    if (!m_logPath.empty()) {
        std::ofstream log(m_logPath, std::ios::app | std::ios::binary);
        log << base::captionOf(kind) << '\t' << base::nameOf(buttons) << '\t'
            << escapeLineBreaks(text) << '\n';
        return base::safestAnswer(buttons);
    }

    const std::string_view caption = base::captionOf(kind);
    // The box starts with no buttons so that the switch below can choose each label and role
    // itself. CRLF is collapsed first, so each line break reaches the box as a single LF.
    QMessageBox box(iconOf(kind), QString::fromUtf8(caption.data(), caption.size()),
                    QString::fromUtf8(text.data(), text.size()).replace("\r\n", "\n"),
                    QMessageBox::NoButton, m_parent);
    // The caller's caption for the button at `index`, else the standard one.
    const auto label = [&captions](std::size_t index, const QString &standard) {
        // A caption is used only if it exists at that index and is not empty. For example,
        // captions {"", "Skip"} with YesNo keep the standard first label and show "Skip" on the
        // second button.
        if (index < captions.size() && !captions[index].empty())
            return QString::fromStdString(captions[index]);
        return standard;
    };
    QPushButton *ok = nullptr, *yes = nullptr, *no = nullptr, *cancel = nullptr;
    // The default button is what Enter presses, and the escape button is what Escape picks. With a
    // single OK, both are that button.
    switch (buttons) {
    case base::MessageButtons::Ok:
        ok = box.addButton(label(0, QStringLiteral("OK")), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
        break;
    case base::MessageButtons::YesNo:
        yes = box.addButton(label(0, QStringLiteral("はい(&Y)")), QMessageBox::YesRole);
        no = box.addButton(label(1, QStringLiteral("いいえ(&N)")), QMessageBox::NoRole);
        box.setDefaultButton(yes);
        box.setEscapeButton(no);
        break;
    case base::MessageButtons::YesNoCancel:
        yes = box.addButton(label(0, QStringLiteral("はい(&Y)")), QMessageBox::YesRole);
        no = box.addButton(label(1, QStringLiteral("いいえ(&N)")), QMessageBox::NoRole);
        cancel = box.addButton(label(2, QStringLiteral("キャンセル")), QMessageBox::RejectRole);
        box.setDefaultButton(yes);
        box.setEscapeButton(cancel);
        break;
    }
    box.exec();
    const QAbstractButton *clicked = box.clickedButton();
    // Cancel is never compared here. A Cancel click, or a close that leaves no clicked button,
    // falls through to safestAnswer(buttons).
    if (clicked && clicked == yes)
        return base::MessageAnswer::Yes;
    if (clicked && clicked == no)
        return base::MessageAnswer::No;
    if (clicked && clicked == ok)
        return base::MessageAnswer::Ok;
    return base::safestAnswer(buttons);
}

} // namespace kesta::ui
