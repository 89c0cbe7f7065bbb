// Message boxes of the Qt layer. With KESTA_MESSAGE_LOG set nothing is shown: each message is
// appended to that file as kind<TAB>buttons<TAB>text (line breaks escaped) and answered with
// the safest button, so process tests and benches run without a person.
#pragma once

#include "base/messages.hpp"

#include <string>
#include <vector>

class QWidget;

namespace kesta::ui {

class QtMessageService : public base::MessageService
{
public:
    // Reads KESTA_MESSAGE_LOG once.
    explicit QtMessageService(QWidget *parent = nullptr);

    base::MessageAnswer show(base::MessageKind kind, base::MessageButtons buttons,
                             std::string_view text) override;
    base::MessageAnswer showWithCaptions(base::MessageKind kind, base::MessageButtons buttons,
                                         std::string_view text,
                                         const std::vector<std::string> &captions) override;
    void setParent(QWidget *parent) { m_parent = parent; }

private:
    QWidget *m_parent;
    std::string m_logPath;
};

} // namespace kesta::ui
