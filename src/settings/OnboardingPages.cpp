#include "settings/OnboardingPages.h"

namespace kestrova {

OnBoardingPage OnboardingPages::page() const
{
    return views[m_currentView.isEmpty() ? 0 : std::size_t(m_currentView.last())];
}

void OnboardingPages::next()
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

void OnboardingPages::back()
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
