#pragma once

#include "model/sync/SyncService.h"
#include "platform/DesktopBackends.h"
#include "platform/PreferenceKeys.h"
#include "platform/Preferences.h"
#include "platform/ShortcutStore.h"

#include <QObject>
#include <QTimer>

#include <QList>

#include <memory>

class QClipboard;
class QWidget;

namespace kestrova {

class ClipboardRecorder;
class DraggingCell;
class ClipRecordingQueue;
class FloatingPanel;
class InstanceService;
class LiveQuery;
class LoginItem;
struct MenuEnvironment;
class PasteMenuHost;
class ShortcutRegistration;
class SnippetMenuCache;
class ObjectContext;
class PersistenceController;
class PrimarySelection;
class SystemPasteboard;
class SceneWindows;
class TrayItem;
struct TrayCommand;
class TrayMenuHost;
class UpdaterController;
struct SettingsFacilities;

// The application value: runs the start-up sequence once, in order, on construction, then
// only reacts. Each step is its own function so the order stays readable here.
class Application : public QObject
{
    Q_OBJECT
public:
    explicit Application(QObject *parent = nullptr);
    ~Application() override;

    // Builds the scenes: the tray item is shown, nothing else unless the first-run window opened.
    void buildScenes();

    // Answers the commands of a second "kestrova" that reach the service.
    void serve(InstanceService &service);

    // The two shortcut handlers; also reached from the command line ("kestrova menu", "kestrova add").
    void openPasteMenu();
    void copyAndAdd();

    Preferences &preferences() { return *m_preferences; }
    // What the shortcut grabber and the recorder controls tell each other (conflicts, recording).
    ShortcutRegistration &shortcutRegistration() { return *m_registration; }
    ShortcutStore &shortcutStore() { return *m_shortcuts; }
    QString deviceIdentifier() const { return m_device; }
    // The shared container and its view context, handed to every window.
    PersistenceController &persistence() { return *m_persistence; }
    sync::SyncService &syncService() { return *m_sync; }
    ObjectContext &viewContext();
    // The clipboard recorder (its task is `monitor`); follows "clipHistory".
    ClipboardRecorder &recorder() { return *m_recorder; }

signals:
    void quitRequested();

private:
    void setUpPersistence();      // 1
    void createPreferenceCells(); // 2
    void chooseDesktop();         // 2b: the desktop's facilities for this session
    void createUpdater();         // 3
    void createPanel();           // 4
    void establishDevice();       // 5
    void startSync();             // 5b: mirror both stores to the target set in the settings
    void startRecorderIfWanted(); // 6
    void registerShortcuts();     // 7
    void openFirstRunIfDue();     // 8
    void warmUpWhenIdle();        // 9: what the first opening and the first search would build

    SettingsFacilities settingsFacilities();
    std::unique_ptr<QWidget> onboardingContent();
    std::unique_ptr<QWidget> addSnippetContent(bool doCopy);
    std::unique_ptr<QWidget> editorContent();
    void declareScenes();
    MenuEnvironment panelMenuEnvironment();
    MenuEnvironment trayMenuEnvironment();
    QList<TrayCommand> trayCommands();
    void openTrayMenu(const QRect &iconGeometry);
    void installPendingPasteObserver();
    void reportShortcutProblem(const QString &name, const Shortcut &shortcut, ShortcutProblem problem);

    PersistenceController *m_persistence = nullptr; // the process's shared instance
    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<Preference<bool>> m_clipHistory;
    std::unique_ptr<Preference<double>> m_historySize;
    std::unique_ptr<Preference<QString>> m_deviceCell;
    std::unique_ptr<Preference<bool>> m_firstLoad;
    std::unique_ptr<ShortcutStore> m_shortcuts;
    DesktopBackends m_desktop;
    std::unique_ptr<LoginItem> m_loginItem;
    std::unique_ptr<UpdaterController> m_updaterController; // none without a configured feed
    std::unique_ptr<Pasteboard> m_pasteboard;
    std::unique_ptr<PrimarySelection> m_primarySelection;
    std::unique_ptr<ClipRecordingQueue> m_recordings;
    std::unique_ptr<ClipboardRecorder> m_recorder;
    // Folded texts and folder tree of the library, built after start and kept up to date as the
    // library changes, so that no opening or search builds more than what changed.
    std::unique_ptr<SnippetMenuCache> m_snippetCache;
    std::unique_ptr<LiveQuery> m_library;
    QTimer m_releaseMemory; // after the warm-up and after each closing of a menu
    std::unique_ptr<TrayItem> m_tray;
    std::unique_ptr<FloatingPanel> m_window;
    std::unique_ptr<ShortcutRegistration> m_registration;
    std::unique_ptr<PasteMenuHost> m_pasteMenu;
    std::unique_ptr<SceneWindows> m_scenes;
    std::unique_ptr<DraggingCell> m_dragging; // the record dragged in the editor window
    std::unique_ptr<TrayMenuHost> m_trayMenu;
    FrontWindow m_trayFront; // the window in front when the tray's menu opened
    bool m_pendingPasteObserved = false;
    QString m_device;
    std::unique_ptr<sync::SyncService> m_sync;
    bool m_showMenu = false;
};

} // namespace kestrova
