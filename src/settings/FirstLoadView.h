#pragma once

#include "settings/FirstLoadModel.h"
#include "settings/SettingsFacilities.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace kestrova {

class HistorySizeRow;
class SwitchButton;

// "Back" (from the second page on) and the forward button titled with the flow's buttonText.
class NextButton : public QWidget
{
    Q_OBJECT
public:
    explicit NextButton(OnboardingPages &flow, QWidget *parent = nullptr);

private:
    void refresh();

    OnboardingPages &m_flow;
    QPushButton *m_back;
    QPushButton *m_forward;
};

class WelcomeView : public QWidget
{
    Q_OBJECT
public:
    explicit WelcomeView(OnboardingPages &flow, QWidget *parent = nullptr);
};

class PasteMenuShortcutView : public QWidget
{
    Q_OBJECT
public:
    PasteMenuShortcutView(const SettingsFacilities &facilities, OnboardingPages &flow, QWidget *parent = nullptr);
};

class AddSnippetShortcutView : public QWidget
{
    Q_OBJECT
public:
    AddSnippetShortcutView(const SettingsFacilities &facilities, OnboardingPages &flow, QWidget *parent = nullptr);
};

class ClipHistoryToggleView : public QWidget
{
    Q_OBJECT
public:
    ClipHistoryToggleView(const SettingsFacilities &facilities, OnboardingPages &flow, QWidget *parent = nullptr);
    ~ClipHistoryToggleView() override;

private:
    void refresh();

    std::unique_ptr<Preference<bool>> m_clipHistory;
    SwitchButton *m_switch;
    QWidget *m_historySize;
};

// The choices made, recomputed every time the page comes on screen and whenever one changes.
class SummaryView : public QWidget
{
    Q_OBJECT
public:
    SummaryView(const SettingsFacilities &facilities, OnboardingPages &flow, QWidget *parent = nullptr);
    QStringList lines() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    SettingsFacilities m_facilities;
    QVBoxLayout *m_lines;
};

// The first-run walkthrough: five pages driven by OnboardingPages. Finishing writes false to
// "firstLoad" and calls dismiss, which closes the host window.
class FirstLoadView : public QWidget
{
    Q_OBJECT
public:
    FirstLoadView(const SettingsFacilities &facilities, std::function<void()> dismiss, QWidget *parent = nullptr);

    OnboardingPages &flow() { return m_model.flow(); }
    QWidget *currentPage() const;

private:
    void refresh();

    FirstLoadModel m_model;
    QStackedWidget *m_pages;
};

} // namespace kestrova
