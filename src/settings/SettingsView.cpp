#include "settings/SettingsView.h"

#include "platform/LaunchAtLoginSwitch.h"
#include "platform/Shortcut.h"
#include "platform/ShortcutRecorder.h"
#include "platform/SwitchButton.h"
#include "platform/Updater.h"
#include "settings/HistorySize.h"
#include "settings/ShortcutWayLabel.h"
#include "settings/SyncSettingsView.h"

#include <QFormLayout>
#include <QFrame>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kestrova {

namespace {

// One section of the grouped form: a framed box without a header.
QFrame *section(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("settingsSection"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setAutoFillBackground(true);
    frame->setBackgroundRole(QPalette::Base);
    return frame;
}

} // namespace

UpdaterSettingsView::UpdaterSettingsView(Updater &updater, QWidget *parent)
    : QWidget(parent)
    , m_model(updater)
    , m_checks(new SwitchButton(QStringLiteral("Automatically check for updates"), this))
    , m_downloads(new SwitchButton(QStringLiteral("Automatically download updates"), this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_checks);
    column->addWidget(m_downloads);
    connect(m_checks, &SwitchButton::toggled, &m_model, &UpdaterSettingsModel::setAutomaticallyChecksForUpdates);
    connect(m_downloads, &SwitchButton::toggled, &m_model, &UpdaterSettingsModel::setAutomaticallyDownloadsUpdates);
    connect(&m_model, &UpdaterSettingsModel::changed, this, &UpdaterSettingsView::refresh);
    refresh();
}

void UpdaterSettingsView::refresh()
{
    const QSignalBlocker checks(m_checks);
    const QSignalBlocker downloads(m_downloads);
    m_checks->setChecked(m_model.automaticallyChecksForUpdates());
    m_downloads->setChecked(m_model.automaticallyDownloadsUpdates());
    m_downloads->setEnabled(m_model.canChangeAutomaticDownloads());
}

SettingsView::SettingsView(const SettingsFacilities &facilities, UpdaterController *updaterController,
                           QWidget *parent)
    : QWidget(parent)
    , m_model(facilities.preferences, updaterController)
    , m_clipHistory(new SwitchButton(QStringLiteral("Keep Clipboard History")))
    , m_historySize(new HistorySizeRow(facilities.preferences, QStringLiteral("Max clipboard history items:")))
{
    auto *form = new QWidget(this);
    form->setObjectName(QStringLiteral("settingsForm"));
    form->setFixedWidth(400);
    auto *sections = new QVBoxLayout(form);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(10);

    QFrame *shortcuts = section(form);
    auto *shortcutRows = new QFormLayout(shortcuts);
    shortcutRows->addRow(QStringLiteral("Paste keyboard shortcut:"),
                         new ShortcutRecorder(facilities.shortcuts, shortcuts::contextHotKey, facilities.registration));
    shortcutRows->addRow(QStringLiteral("Add Snippet keyboard shortcut:"),
                         new ShortcutRecorder(facilities.shortcuts, shortcuts::addHotKey, facilities.registration));
    shortcutRows->addRow(new ShortcutWayLabel(facilities.shortcuts, facilities.shortcutWay, facilities.session));
    sections->addWidget(shortcuts);

    QFrame *history = section(form);
    auto *historyRows = new QVBoxLayout(history);
    historyRows->addWidget(m_clipHistory);
    historyRows->addWidget(m_historySize);
    sections->addWidget(history);

    QFrame *login = section(form);
    (new QVBoxLayout(login))->addWidget(new LaunchAtLoginSwitch(facilities.loginItem));
    sections->addWidget(login);

    if (updaterController) {
        QFrame *updates = section(form);
        (new QVBoxLayout(updates))->addWidget(new UpdaterSettingsView(updaterController->updater()));
        sections->addWidget(updates);
    }

    QFrame *syncing = section(form);
    (new QVBoxLayout(syncing))->addWidget(new SyncSettingsView(facilities.preferences, facilities.sync));
    sections->addWidget(syncing);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(20, 20, 20, 20);
    page->addWidget(form, 0, Qt::AlignHCenter | Qt::AlignTop);

    connect(m_clipHistory, &SwitchButton::toggled, &m_model, &SettingsModel::setClipHistory);
    connect(&m_model, &SettingsModel::changed, this, &SettingsView::refresh);
    refresh();
}

void SettingsView::refresh()
{
    const QSignalBlocker blocker(m_clipHistory);
    m_clipHistory->setChecked(m_model.clipHistory());
    m_historySize->setVisible(m_model.showsHistorySize());
}

} // namespace kestrova
