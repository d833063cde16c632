#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <array>

namespace kestrova {

// The pages of the first-run flow, in order.
enum class OnBoardingPage { WelcomeView, PasteMenuShortcutView, AddSnippetShortcutView, ClipHistoryToggleView,
                            SummaryView };

// The state of the first-run flow: which page is on screen, the forward button's title, and
// whether the user has finished. Pages change it only through next() and back().
class OnboardingPages : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    static constexpr std::array<OnBoardingPage, 5> views{
        OnBoardingPage::WelcomeView, OnBoardingPage::PasteMenuShortcutView, OnBoardingPage::AddSnippetShortcutView,
        OnBoardingPage::ClipHistoryToggleView, OnBoardingPage::SummaryView};

    // The pages pushed on top of the first one.
    QList<int> currentView() const { return m_currentView; }
    bool dismiss() const { return m_dismiss; }
    int pointer() const { return m_pointer; }
    QString buttonText() const { return m_buttonText; }
    bool showsBack() const { return m_pointer > 0; }
    // The page on screen: the last one pushed, or the first.
    OnBoardingPage page() const;

    void next();
    void back();

signals:
    void changed();
    void dismissChanged(bool dismiss);

private:
    QList<int> m_currentView;
    bool m_dismiss = false;
    int m_pointer = 0;
    QString m_buttonText = QStringLiteral("Next");
};

} // namespace kestrova
