#include "app/Application.h"

#include "app/ClipRecording.h"
#include "app/ClipboardRecorder.h"
#include "app/DeviceIdentity.h"
#include "app/DataCommands.h"
#include "app/FloatingPanel.h"
#include "app/PasteMenuHost.h"
#include "app/InstanceService.h"
#include "app/SceneWindows.h"
#include "app/SyncSetup.h"
#include "app/TrayItem.h"
#include "app/TrayMenuHost.h"
#include "editor/AddSnippet.h"
#include "editor/EditorWindow.h"
#include "editor/DraggingCell.h"
#include "editor/DropFallback.h"
#include "menu/ClipHistoryView.h"
#include "menu/MenuView.h"
#include "menu/SnippetMenuCache.h"
#include "model/LiveQuery.h"
#include "menu/SnippetMenuView.h"
#include "model/PersistenceController.h"
#include "platform/AutostartLoginItem.h"
#include "platform/DesktopNotification.h"
#include "platform/FreeHeap.h"
#include "platform/KeyCodes.h"
#include "platform/PastePending.h"
#include "platform/PreferenceKeys.h"
#include "platform/ShortcutRegistration.h"
#include "platform/PrimarySelection.h"
#include "platform/SystemPasteboard.h"
#include "platform/Updater.h"
#include "settings/FirstLoadView.h"
#include "settings/SettingsView.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTextStream>
#include <QVBoxLayout>
#include <QWindow>
#include <QTimer>

#include <cstdio>

namespace kestrova {

namespace {
// How long after the start the menu and the search are built once off screen.
constexpr int warmUpDelayMs = 500;
// How long after the warm-up or a closed menu the memory they freed is given back.
constexpr int releaseDelayMs = 300;
} // namespace

Application::Application(QObject *parent)
    : QObject(parent)
{
    setUpPersistence();
    createPreferenceCells();
    chooseDesktop();
    createUpdater();
    createPanel();
    establishDevice();
    startSync();
    startRecorderIfWanted();
    registerShortcuts();
    openFirstRunIfDue();
    warmUpWhenIdle();
}

Application::~Application() = default;

void Application::setUpPersistence()
{
    m_persistence = &PersistenceController::shared();
}

ObjectContext &Application::viewContext()
{
    return m_persistence->viewContext();
}

void Application::createPreferenceCells()
{
    m_preferences = std::make_unique<Preferences>();
    if (!m_preferences->problem().isEmpty())
        std::fprintf(stderr, "kestrova: %s; running on defaults\n", qPrintable(m_preferences->problem()));
    m_clipHistory = std::make_unique<Preference<bool>>(prefs::clipHistoryCell(*m_preferences));
    m_historySize = std::make_unique<Preference<double>>(prefs::historySizeCell(*m_preferences));
    m_deviceCell = std::make_unique<Preference<QString>>(prefs::deviceCell(*m_preferences));
    m_firstLoad = std::make_unique<Preference<bool>>(prefs::firstLoadCell(*m_preferences));
    m_shortcuts = std::make_unique<ShortcutStore>(*m_preferences);
    m_shortcuts->define(shortcuts::contextHotKey, shortcuts::contextHotKeyDefault);
    m_shortcuts->define(shortcuts::addHotKey, shortcuts::addHotKeyDefault);
    m_loginItem = std::make_unique<AutostartLoginItem>();
}

void Application::chooseDesktop()
{
    m_desktop = chooseDesktopBackends(*m_shortcuts);
    if (!m_desktop.notice.isEmpty())
        std::fprintf(stderr, "kestrova: %s\n", qPrintable(m_desktop.notice));
}

void Application::createUpdater()
{
    m_updaterController = UpdaterController::create(*m_preferences, QCoreApplication::applicationVersion());
    if (m_updaterController)
        m_updaterController->startUpdater();
}

SettingsFacilities Application::settingsFacilities()
{
    return {*m_preferences, *m_shortcuts, *m_loginItem, m_registration.get(), m_sync.get(), m_desktop.plan.shortcuts,
            m_desktop.offers.session};
}

void Application::createPanel()
{
    m_window = std::make_unique<FloatingPanel>(QRect(0, 0, 250, 145), m_showMenu, *m_desktop.panelKeyboard,
                                               m_desktop.pointerPlacement.get());
}

void Application::establishDevice()
{
    m_device = ensureDeviceIdentifier(*m_preferences);
    m_persistence->setDeviceIdentifier(m_device);
}

void Application::startSync()
{
    m_sync = std::make_unique<sync::SyncService>(*m_persistence, &webDavConnector);
    const auto configure = [this] {
        QString problem;
        const sync::SyncTarget target = storedSyncTarget(*m_preferences, problem);
        if (!problem.isEmpty())
            std::fprintf(stderr, "kestrova: %s\n", qPrintable(problem));
        if (target != m_sync->target())
            m_sync->setTarget(target);
    };
    connect(m_preferences.get(), &Preferences::changed, this, [configure](const QString &key) {
        if (key == prefs::syncTarget || key == prefs::syncFolder || key == prefs::syncUrl || key == prefs::syncUser)
            configure();
    });
    configure();
}

void Application::startRecorderIfWanted()
{
    if (m_desktop.pasteboard)
        m_pasteboard = std::move(m_desktop.pasteboard);
    else
        m_pasteboard = std::make_unique<SystemPasteboard>(QGuiApplication::clipboard(),
                                                          std::move(m_desktop.clipboardWatcher));
    m_primarySelection = std::make_unique<SystemPrimarySelection>(QGuiApplication::clipboard());
    m_recordings = std::make_unique<ClipRecordingQueue>(*m_persistence);
    m_recorder = std::make_unique<ClipboardRecorder>(*m_pasteboard, [this](const QString &text) {
        m_recordings->record(text, prefs::historySizeLimit(m_historySize->value()), m_device);
    });
    if (m_clipHistory->value())
        m_recorder->start();
    m_clipHistory->onChange(this, [this](bool on) { on ? m_recorder->start() : m_recorder->stop(); });
}

void Application::registerShortcuts()
{
    m_registration = std::make_unique<ShortcutRegistration>();
    connect(m_desktop.globalShortcuts.get(), &GlobalShortcuts::registrationFailed, this,
            &Application::reportShortcutProblem);
    connect(m_desktop.globalShortcuts.get(), &GlobalShortcuts::registered, m_registration.get(),
            [this](const QString &name) { m_registration->reportRegistered(name); });
    connect(m_registration.get(), &ShortcutRegistration::recordingChanged, m_desktop.globalShortcuts.get(),
            &GlobalShortcuts::setSuspended);
    m_registration->setDesktopDialog(
        [shortcuts = m_desktop.globalShortcuts.get()] { return shortcuts->openDesktopDialog(); });
    m_registration->setDesktopDescribesTriggers(m_desktop.globalShortcuts->describesTriggers());

    auto terminalClasses = std::make_shared<Preference<QString>>(prefs::terminalClassesCell(*m_preferences));
    m_pasteMenu = std::make_unique<PasteMenuHost>(PasteMenuHost::Parts{
        *m_window,
        *m_desktop.keySynthesizer,
        *m_desktop.activeWindow,
        *m_desktop.compositor,
        *m_pasteboard,
        *m_primarySelection,
        [this] { return panelMenuEnvironment(); },
        [this] { openAddSnippetWindow(true, viewContext(), m_pasteboard.get()); },
        [terminalClasses] { return parseTerminals(terminalClasses->value()); },
        [this] {
            QList<quint32> keys;
            for (const QString &name : {shortcuts::contextHotKey, shortcuts::addHotKey}) {
                const auto shortcut = m_shortcuts->shortcut(name);
                if (const auto key = shortcut ? keyForVirtualKeyCode(shortcut->carbonKeyCode) : std::nullopt)
                    keys.append(key->keysym);
            }
            return keys;
        },
        m_desktop.pointerPlacement.get(),
    });
    connect(m_pasteMenu.get(), &PasteMenuHost::pasteNotPosted, this,
            [] { showDesktopNotification(QStringLiteral("Copied — press Ctrl+V")); });
    m_desktop.globalShortcuts->onKeyDown(shortcuts::contextHotKey, [this] { openPasteMenu(); });
    m_desktop.globalShortcuts->onKeyUp(shortcuts::addHotKey, [this] { copyAndAdd(); });
}

void Application::reportShortcutProblem(const QString &name, const Shortcut &shortcut, ShortcutProblem problem)
{
    const QString purpose = name == shortcuts::contextHotKey ? QStringLiteral("open the paste menu")
                                                             : QStringLiteral("add a snippet from the selection");
    QString message;
    switch (problem) {
    case ShortcutProblem::Taken:
        m_registration->reportConflict(name, shortcut);
        message = conflictMessage(shortcut);
        break;
    case ShortcutProblem::UnknownKey:
        message = QStringLiteral("The key of %1 is not on this keyboard.").arg(shortcutText(shortcut));
        break;
    case ShortcutProblem::NoDesktop:
        message = QStringLiteral("There is no X11 desktop to register %1 with.").arg(shortcutText(shortcut));
        break;
    }
    message += QStringLiteral(" Kestrova can't use it to %1; choose another shortcut in Kestrova's settings.")
                   .arg(purpose);
    std::fprintf(stderr, "kestrova: %s\n", qPrintable(message));
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Kestrova"), message, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

MenuEnvironment Application::panelMenuEnvironment()
{
    MenuEnvironment environment;
    environment.preferences = m_preferences.get();
    environment.historyList = [this](MenuControls &controls, MenuEnvironment::RequestPaste paste, QWidget *parent) {
        auto *list = new ClipHistoryView(viewContext(), controls, *m_pasteboard, parent);
        connect(list, &ClipHistoryView::doPaste, list, std::move(paste));
        return list;
    };
    environment.counts = recordCounts(viewContext());
    environment.actions.quit = [this] { emit quitRequested(); };
    environment.actions.clearHistory = [this] { clearHistory(viewContext()); };
    environment.snippetList = [this](MenuControls &controls, MenuEnvironment::RequestPaste paste,
                                     const std::optional<QString> &passedSearch, QWidget *parent) -> QWidget * {
        auto *list = new SnippetMenuView(controls, viewContext(), *m_pasteboard, passedSearch, m_snippetCache.get(),
                                         parent);
        connect(list, &SnippetMenuView::doPaste, list, paste);
        return list;
    };
    // "Quick Add..." in the panel opens a window of its own.
    environment.actions.openAddSnippetWindow = [this] {
        openAddSnippetWindow(false, viewContext(), m_pasteboard.get());
    };
    return environment;
}

void Application::openPasteMenu()
{
    m_pasteMenu->openPasteMenu();
}

void Application::copyAndAdd()
{
    m_pasteMenu->copyAndAdd();
}

// The onboarding flow; finishing it closes the window that shows it.
std::unique_ptr<QWidget> Application::onboardingContent()
{
    auto shown = std::make_shared<QPointer<QWidget>>();
    auto view = std::make_unique<FirstLoadView>(settingsFacilities(), [shown] {
        if (*shown)
            (*shown)->window()->close();
    });
    *shown = view.get();
    return view;
}

// The snippet editor on a root that refuses its rows dropped where nothing more specific takes them,
// clearing the record being dragged.
std::unique_ptr<QWidget> Application::editorContent()
{
    auto root = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(root.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new EditorWindow(viewContext(), *m_dragging));
    auto *fallback = new DropFallback([this] { m_dragging->clear(); }, root.get());
    fallback->watch(root.get());
    return root;
}

// The Add Snippet form of the declared windows; it closes the window that shows it.
std::unique_ptr<QWidget> Application::addSnippetContent(bool doCopy)
{
    auto shown = std::make_shared<QPointer<QWidget>>();
    const auto dismiss = [shown] {
        if (*shown)
            (*shown)->window()->close();
    };
    std::unique_ptr<AddSnippet> form;
    if (doCopy) {
        auto *items = new LiveQuery(viewContext(), Entity::Snippet);
        form = std::make_unique<AddSnippet>(dismiss, viewContext(), *items, true, m_pasteboard.get());
        items->setParent(form.get());
    } else {
        form = std::make_unique<AddSnippet>(AddSnippetEnvironment{&viewContext(), m_pasteboard.get(), dismiss});
    }
    *shown = form.get();
    return form;
}

void Application::openFirstRunIfDue()
{
    if (!m_firstLoad->value())
        return;
    QWidget *window = hostInWindow(onboardingContent(), QStringLiteral("Kestrova Setup"),
                                   QStringLiteral("first-run"), true, true, *m_desktop.compositor);
    centreWindow(*window);
    raiseWindow(*window);
}

void Application::warmUpWhenIdle()
{
    m_snippetCache = std::make_unique<SnippetMenuCache>();
    // Well after the start has answered, and once: nothing of it runs again while idle.
    QTimer::singleShot(warmUpDelayMs, this, [this] {
        m_library = std::make_unique<LiveQuery>(viewContext(), Entity::Snippet);
        connect(m_library.get(), &LiveQuery::changed, this,
                [this] { m_snippetCache->update(m_library->snippets()); });
        m_snippetCache->update(m_library->snippets());
        m_pasteMenu->warmUp();
        m_releaseMemory.start();
    });
    // What the library's reading and a menu's rows freed goes back to the system once idle: the
    // store's page cache, which a later read fills again, and the heap's free pages.
    m_releaseMemory.setSingleShot(true);
    m_releaseMemory.setInterval(releaseDelayMs);
    connect(&m_releaseMemory, &QTimer::timeout, this, [this] {
        viewContext().releaseMemory();
        releaseFreeHeap();
    });
    connect(m_window.get(), &FloatingPanel::resignedKey, &m_releaseMemory, qOverload<>(&QTimer::start));
}

void Application::declareScenes()
{
    Scene welcome;
    welcome.identifier = QStringLiteral("welcome-view");
    welcome.title = QStringLiteral("Welcome to Kestrova!");
    welcome.content = [this] { return onboardingContent(); };
    m_scenes->declare(welcome);

    for (const bool doCopy : {false, true}) {
        Scene add;
        add.identifier = doCopy ? QStringLiteral("add-snippet-copy") : QStringLiteral("add-snippet");
        add.title = QStringLiteral("Add Snippet");
        add.kind = Scene::Kind::WindowGroup;
        add.sizedToContent = true;
        add.translucent = true;
        add.content = [this, doCopy] { return addSnippetContent(doCopy); };
        m_scenes->declare(add);
    }

    Scene editor;
    editor.identifier = QStringLiteral("kestrova");
    editor.title = QStringLiteral("Kestrova");
    editor.translucent = true;
    editor.content = [this] { return editorContent(); };
    m_scenes->declare(editor);

    Scene settings;
    settings.identifier = QStringLiteral("settings");
    settings.title = QStringLiteral("Kestrova Settings");
    settings.sizedToContent = true;
    settings.content = [this] { return std::make_unique<SettingsView>(settingsFacilities(), m_updaterController.get()); };
    m_scenes->declare(settings);
}

void Application::buildScenes()
{
    m_scenes = std::make_unique<SceneWindows>(*m_desktop.compositor);
    m_dragging = std::make_unique<DraggingCell>();
    declareScenes();
    TrayMenuHost::Parts trayParts{
        [this] { return trayMenuEnvironment(); },
        [this] { installPendingPasteObserver(); },
    };
    m_trayMenu = std::make_unique<TrayMenuHost>(std::move(trayParts), *m_desktop.panelKeyboard, *m_desktop.compositor);
    connect(&m_trayMenu->window(), &FloatingPanel::resignedKey, &m_releaseMemory, qOverload<>(&QTimer::start));
    m_tray = std::make_unique<TrayItem>(trayCommands());
    connect(m_tray.get(), &TrayItem::activated, this, &Application::openTrayMenu);
    m_tray->show();
}

// The tray icon's context menu: the commands of the tray's window, each in a window of its own.
QList<TrayCommand> Application::trayCommands()
{
    QList<TrayCommand> commands{
        {MenuModel::quickAdd, [this] { openAddSnippetWindow(false, viewContext(), m_pasteboard.get()); }},
        {MenuModel::snippetEditor, [this] { m_scenes->open(QStringLiteral("kestrova")); }},
        {},
        {MenuModel::settings, [this] { m_scenes->open(QStringLiteral("settings")); }},
    };
    if (UpdaterController *controller = m_updaterController.get()) {
        commands.append({MenuModel::checkForUpdates, [controller] {
                             if (controller->updater().canCheckForUpdates())
                                 controller->updater().checkForUpdates();
                         }});
    }
    commands.append(TrayCommand{});
    commands.append({MenuModel::quit, [this] { emit quitRequested(); }});
    return commands;
}

MenuEnvironment Application::trayMenuEnvironment()
{
    MenuEnvironment environment = panelMenuEnvironment();
    environment.actions.openAddSnippetWindow = nullptr; // the tray's menu shows the page inside
    environment.addPage = [this](std::function<void()> close, QWidget *parent) -> QWidget * {
        return new AddSnippet(AddSnippetEnvironment{&viewContext(), m_pasteboard.get(), std::move(close)}, parent);
    };
    environment.actions.openEditor = [this] { m_scenes->open(QStringLiteral("kestrova")); };
    environment.settingsPage = [this](QWidget *parent) {
        return new SettingsView(settingsFacilities(), m_updaterController.get(), parent);
    };
    if (UpdaterController *controller = m_updaterController.get()) {
        environment.actions.canCheckForUpdates = [controller] { return controller->updater().canCheckForUpdates(); };
        environment.actions.checkForUpdates = [controller] { controller->updater().checkForUpdates(); };
    }
    return environment;
}

void Application::openTrayMenu(const QRect &iconGeometry)
{
    m_trayFront = m_desktop.activeWindow->front();
    m_trayMenu->open(iconGeometry);
}

void Application::installPendingPasteObserver()
{
    // Installed the first time the tray's menu shows and kept: one observer does for every
    // later showing. It runs after the paste panel's own observer, which pastes first.
    if (std::exchange(m_pendingPasteObserved, true))
        return;
    const auto pasteLater = [this] {
        QTimer::singleShot(0, this, [this] { m_pasteMenu->performPendingPaste(m_trayFront); });
    };
    connect(qApp, &QGuiApplication::focusWindowChanged, this, pasteLater);
    connect(&m_trayMenu->window(), &FloatingPanel::resignedKey, this, pasteLater);
}

void Application::serve(InstanceService &service)
{
    connect(&service, &InstanceService::quitRequested, this, &Application::quitRequested);
    connect(&service, &InstanceService::menuRequested, this, &Application::openPasteMenu);
    connect(&service, &InstanceService::activationTokenGiven, this,
            [this](const QString &token) { m_desktop.panelKeyboard->setActivationToken(token.toUtf8()); });
    connect(&service, &InstanceService::addRequested, this, &Application::copyAndAdd);
    connect(&service, &InstanceService::editorRequested, this, [this] { m_scenes->open(QStringLiteral("kestrova")); });
    connect(&service, &InstanceService::settingsRequested, this, [this] { m_scenes->open(QStringLiteral("settings")); });
    // A private context per command: a failed import leaves nothing half-applied in the view
    // context, and what it saves reaches the views through the usual merge.
    service.setDataCommandRunner([this](const Command &command, const QByteArray &input) {
        if (command.kind == CommandKind::Sync)
            return runSyncCommand(command, input, *m_preferences, m_sync.get());
        const auto context = m_persistence->newBackgroundContext();
        return runDataCommand(command, input, *context);
    });
}

} // namespace kestrova
