#include "app/PasteMenuHost.h"

#include "app/FloatingPanel.h"
#include "app/MenuContent.h"
#include "app/PanelPlacement.h"
#include "platform/Pasteboard.h"
#include "platform/PointerPlacement.h"
#include "platform/PastePending.h"
#include "platform/PrimarySelection.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

namespace kestrova {

namespace {

void paintOffScreen(QWidget &widget)
{
    widget.ensurePolished();
    widget.adjustSize();
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    widget.render(&image);
}

} // namespace

PasteMenuHost::PasteMenuHost(Parts parts, QObject *parent)
    : QObject(parent)
    , m_parts(std::move(parts))
{
    m_addTimer.setSingleShot(true);
    m_addTimer.setInterval(addDelayMs);
    connect(&m_addTimer, &QTimer::timeout, this, [this] {
        if (m_parts.openAddSnippetCopy)
            m_parts.openAddSnippetCopy();
    });
    // The window opens half a second after the copy went out, not after the key-up: the copy
    // itself may wait for the user to let go of the shortcut's modifiers.
    connect(&m_parts.synthesizer, &KeySynthesizer::posted, this, [this](const KeyStroke &posted) {
        if (m_copyAwaited && posted == *m_copyAwaited) {
            m_copyAwaited.reset();
            m_addTimer.start();
        }
    });
    // Where no key can be typed, the window opens all the same with what the clipboard holds,
    // and a pick stays on the clipboard for the user to paste.
    connect(&m_parts.synthesizer, &KeySynthesizer::notPosted, this, [this](const KeyStroke &stroke) {
        if (m_copyAwaited && stroke == *m_copyAwaited) {
            m_copyAwaited.reset();
            m_addTimer.start();
            return;
        }
        emit pasteNotPosted();
    });
}

MenuView *PasteMenuHost::menu() const
{
    const auto *content = qobject_cast<MenuContent *>(m_parts.panel.contentView());
    return content ? content->menu() : nullptr;
}

void PasteMenuHost::openPasteMenu()
{
    const std::optional<QPoint> pointer = m_parts.pointerPlacement ? m_parts.pointerPlacement->pointer()
                                                                   : std::optional<QPoint>(QCursor::pos());
    // Where the session doesn't tell the pointer, the screen the toolkit last saw it on.
    QScreen *screen = QGuiApplication::screenAt(pointer.value_or(QCursor::pos()));
    const bool atPointer = pointer && screen;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return; // nowhere to show a menu
    FloatingPanel &panel = m_parts.panel;
    if (!panel.isVisible())
        m_front = m_parts.activeWindow.front();

    auto *controls = new MenuControls;
    auto *view = new MenuView(*controls, true, &panel, m_parts.environment ? m_parts.environment() : MenuEnvironment{});
    controls->setParent(view);
    auto *content = new MenuContent(view, m_parts.compositor);
    const QRect available = screen->availableGeometry();
    const QSize size = content->sizeHint();
    const QPoint topLeft = atPointer ? panelTopLeft(*pointer, available, size)
                                     : available.center() - QPoint(size.width() / 2, size.height() / 2);
    view->setRoom(MenuContent::listRoom(available, topLeft));

    panel.setContent(content);
    panel.setFrameTopLeftPoint(topLeft);
    panel.orderFront();
    panel.makeKeyWindow();
    if (!m_resignObserver)
        m_resignObserver = connect(&panel, &FloatingPanel::resignedKey, this, &PasteMenuHost::panelResignedKey);
    emit menuShown();
}

void PasteMenuHost::warmUp()
{
    MenuControls controls;
    const MenuEnvironment environment = m_parts.environment ? m_parts.environment() : MenuEnvironment{};
    MenuContent content(new MenuView(controls, true, nullptr, environment), m_parts.compositor);
    paintOffScreen(content);
    const auto noPaste = [] {};
    if (environment.historyList) {
        const std::unique_ptr<QWidget> list(environment.historyList(controls, noPaste, nullptr));
        paintOffScreen(*list);
    }
    if (environment.snippetList) {
        const std::unique_ptr<QWidget> list(environment.snippetList(controls, noPaste, std::nullopt, nullptr));
        paintOffScreen(*list);
    }
}

void PasteMenuHost::panelResignedKey()
{
    disconnect(m_resignObserver);
    m_resignObserver = {};
    m_parts.panel.setContent(nullptr);
    performPendingPaste(m_front);
}

void PasteMenuHost::performPendingPaste(const FrontWindow &front)
{
    if (!isPastePending())
        return;
    setPastePending(false);
    m_parts.activeWindow.refocus(front);
    const FrontChords chords = chordsFor(front);
    if (chords.pasteFromPrimary)
        m_parts.primarySelection.setText(m_parts.pasteboard.string().value_or(QString()));
    m_parts.synthesizer.post(chords.paste, m_parts.shortcutKeys ? m_parts.shortcutKeys() : QList<quint32>{});
}

void PasteMenuHost::copyAndAdd()
{
    const FrontChords chords = chordsFor(m_parts.activeWindow.front());
    if (!chords.copy) {
        const std::optional<QString> selected = m_parts.primarySelection.text();
        if (selected && !selected->isEmpty())
            m_parts.pasteboard.setString(*selected);
        if (m_parts.openAddSnippetCopy)
            m_parts.openAddSnippetCopy();
        return;
    }
    m_copyAwaited = *chords.copy;
    m_parts.synthesizer.post(*chords.copy, m_parts.shortcutKeys ? m_parts.shortcutKeys() : QList<quint32>{});
}

FrontChords PasteMenuHost::chordsFor(const FrontWindow &window) const
{
    return chordsForWindow(window.instanceName, window.className,
                           m_parts.userTerminals ? m_parts.userTerminals() : QList<TerminalEntry>{});
}

} // namespace kestrova
