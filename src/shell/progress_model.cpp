// Status-bar progress arithmetic.
#include "shell/progress_model.hpp"

#include <algorithm>
#include <cstdint>

namespace kesta::shell {

void ProgressModel::setMaximum(int maximum)
{
    m_maximum = std::max(1, maximum);
}

void ProgressModel::setProgressSteps(int total)
{
    m_total = std::max(0, total);
    m_count = 0;
}

void ProgressModel::showProgress(int value)
{
    if (value <= 0) {
        update(0, true);
        return;
    }
    const int end = m_total == 0 ? m_maximum : m_total;
    if (value >= end) {
        // The end always counts, even when the bar already stood at that position.
        update(0, false);
        return;
    }
    // 64-bit so that maximum * value cannot overflow; value < total keeps it below maximum.
    const int position = m_total == 0
            ? value
            : static_cast<int>(static_cast<std::int64_t>(m_maximum) * value / m_total);
    update(position, true);
}

void ProgressModel::stepProgress()
{
    if (m_count < m_total) {
        ++m_count;
        showProgress(m_count);
    }
}

void ProgressModel::update(int position, bool visible)
{
    if (position == m_position && visible == m_visible)
        return;
    m_position = position;
    m_visible = visible;
    if (m_view)
        m_view(position, visible);
}

} // namespace kesta::shell
