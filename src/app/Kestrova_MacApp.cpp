#include "app/Kestrova_MacApp.h"

#include "app/DeviceIdentity.h"
#include "app/InstanceService.h"
#include "app/TrayItem.h"
#include "platform/SystemPasteboard.h"

#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>

namespace kestrova {

Kestrova_MacApp::Kestrova_MacApp(QObject *parent)
    : QObject(parent)
{
    setUpPersistence();
    createPreferenceCells();
    createUpdater();
    createPanel();
    establishDevice();
    startRecorderIfWanted();
    registerShortcuts();
    openFirstRunIfDue();
}

Kestrova_MacApp::~Kestrova_MacApp() = default;

void Kestrova_MacApp::setUpPersistence()
{
}

void Kestrova_MacApp::createPreferenceCells()
{
    m_preferences = std::make_unique<Preferences>();
    if (!m_preferences->problem().isEmpty())
        std::fprintf(stderr, "kestrova: %s; running on defaults\n", qPrintable(m_preferences->problem()));
    m_clipHistory = std::make_unique<Preference<bool>>(prefs::clipHistoryCell(*m_preferences));
    m_historySize = std::make_unique<Preference<double>>(prefs::historySizeCell(*m_preferences));
    m_deviceCell = std::make_unique<Preference<QString>>(prefs::deviceCell(*m_preferences));
    m_firstLoad = std::make_unique<Preference<bool>>(prefs::firstLoadCell(*m_preferences));
    m_shortcuts = std::make_unique<ShortcutStore>(*m_preferences);
}

void Kestrova_MacApp::createUpdater()
{
}

void Kestrova_MacApp::createPanel()
{
}

void Kestrova_MacApp::establishDevice()
{
    m_device = ensureDeviceIdentifier(*m_preferences);
}

void Kestrova_MacApp::startRecorderIfWanted()
{
    m_pasteboard = std::make_unique<SystemPasteboard>(QGuiApplication::clipboard());
}

void Kestrova_MacApp::registerShortcuts()
{
    m_shortcuts->define(shortcuts::contextHotKey, shortcuts::contextHotKeyDefault);
    m_shortcuts->define(shortcuts::addHotKey, shortcuts::addHotKeyDefault);
}

void Kestrova_MacApp::openFirstRunIfDue()
{
}

void Kestrova_MacApp::buildScenes()
{
    m_tray = std::make_unique<TrayItem>();
    connect(m_tray.get(), &TrayItem::quitRequested, this, &Kestrova_MacApp::quitRequested);
    m_tray->show();
}

void Kestrova_MacApp::serve(InstanceService &service)
{
    connect(&service, &InstanceService::quitRequested, this, &Kestrova_MacApp::quitRequested);
}

} // namespace kestrova
