#include "settings/OnBoardingViews.h"

namespace kestrova {

OnBoardingPage onBoardingViews::page() const
{
    return views[m_currentView.isEmpty() ? 0 : std::size_t(m_currentView.last())];
}

void onBoardingViews::next()
{
    const int count = int(views.size());
    m_pointer += 1;
    if (m_pointer == count - 1)
        m_buttonText = QStringLiteral("Finish");
    if (m_pointer < count) {
        m_currentView.append(m_pointer);
        emit changed();
        return;
    }
    const bool was = std::exchange(m_dismiss, true);
    emit changed();
    if (!was)
        emit dismissChanged(true);
}

void onBoardingViews::back()
{
    m_buttonText = QStringLiteral("Next");
    if (m_pointer >= 1) {
        m_pointer -= 1;
        if (!m_currentView.isEmpty())
            m_currentView.removeLast();
    }
    emit changed();
}

} // namespace kestrova
