#pragma once

#include "platform/Preferences.h"
#include "settings/OnboardingPages.h"
#include "settings/SettingsFacilities.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

namespace kestrova {

// The summary page's lines, built from what is stored now.
QStringList summaryLines(const SettingsFacilities &facilities);

// The first-run flow's host logic: owns the flow, and when the flow is finished writes false to
// "firstLoad" and asks the host to close.
class FirstLoadModel : public QObject
{
    Q_OBJECT
public:
    FirstLoadModel(Preferences &preferences, std::function<void()> dismiss, QObject *parent = nullptr);
    ~FirstLoadModel() override;

    OnboardingPages &flow() { return m_flow; }
    bool firstLoad() const { return m_firstLoad->value(); }

private:
    std::unique_ptr<Preference<bool>> m_firstLoad;
    std::function<void()> m_dismiss;
    OnboardingPages m_flow;
};

} // namespace kestrova
