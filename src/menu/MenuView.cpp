#include "menu/MenuView.h"

#include "menu/MenuRowWidget.h"
#include "menu/PopoverPlacement.h"
#include "platform/PreferenceKeys.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrova {

namespace {

constexpr int popoverMaximumHeight = 400;

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

// A widget leaves the menu without being deleted inside the event that made it leave: Qt may still
// hold it for that event (the widget under the pointer, the target of enter and leave events).
// Hidden at once, it is deleted when control is back in the event loop.
void retire(QWidget *widget)
{
    widget->hide();
    widget->deleteLater();
}

// A compact button of white text on a rounded fill, drawn here: a style sheet would bring in the
// toolkit's style-sheet engine and its parser, for every opening and for as long as the program runs.
class FilledButton : public QAbstractButton
{
public:
    FilledButton(const QString &text, const QColor &fill, QWidget *parent)
        : QAbstractButton(parent)
        , m_fill(fill)
    {
        setText(text);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics = fontMetrics();
        return {metrics.horizontalAdvance(text()) + 2 * horizontalPadding, metrics.height() + 2 * verticalPadding};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill);
        painter.drawRoundedRect(rect(), cornerRadius, cornerRadius);
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    static constexpr int horizontalPadding = 7;
    static constexpr int verticalPadding = 1;
    static constexpr int cornerRadius = 4;
    QColor m_fill;
};

MenuActions withWindow(MenuActions actions, QWidget *window)
{
    if (window) {
        actions.closeWindow = [guarded = QPointer<QWidget>(window)] {
            if (guarded)
                guarded->close();
        };
    }
    return actions;
}

} // namespace

MenuView::MenuView(MenuControls &controls, bool contextMenu, QWidget *window, MenuEnvironment environment,
                   QWidget *parent)
    : QWidget(parent)
    , m_environment(std::move(environment))
    , m_model(controls, contextMenu, m_environment.counts, withWindow(m_environment.actions, window))
    , m_stack(new QStackedLayout(this))
    , m_main(new QWidget(this))
    , m_rootColumn(new QWidget(m_main))
    , m_rowsLayout(new QVBoxLayout(m_rootColumn))
    , m_pageHost(new QWidget(this))
    , m_pageTitle(new QLabel(m_pageHost))
{
    setFocusPolicy(Qt::StrongFocus);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_main);
    m_stack->addWidget(m_pageHost);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    m_rootColumn->setFixedWidth(rootWidth);
    // The rows' column tells a change of its size here (the parent it is placed in by hand).
    m_main->installEventFilter(this);

    auto *pageLayout = new QVBoxLayout(m_pageHost);
    auto *header = new QHBoxLayout;
    auto *back = new QToolButton(m_pageHost);
    back->setArrowType(Qt::LeftArrow);
    back->setAutoRaise(true);
    connect(back, &QToolButton::clicked, this, [this] {
        if (m_pageBack)
            m_pageBack();
    });
    QFont titleFont = m_pageTitle->font();
    titleFont.setBold(true);
    m_pageTitle->setFont(titleFont);
    header->addWidget(back);
    header->addWidget(m_pageTitle, 1);
    pageLayout->addLayout(header);

    if (m_environment.preferences) {
        m_clipHistory = std::make_unique<Preference<bool>>(prefs::clipHistoryCell(*m_environment.preferences));
        m_model.setClipHistory(m_clipHistory->value());
        m_clipHistory->onChange(this, [this](bool on) { m_model.setClipHistory(on); });
    }

    MenuKeyboardModel &keyboard = m_model.keyboard();
    connect(&keyboard, &MenuKeyboardModel::hoverOverChanged, this, &MenuView::refreshHighlight);
    connect(&keyboard, &MenuKeyboardModel::showPopoverChanged, this, &MenuView::refreshPopover);
    connect(&keyboard, &MenuKeyboardModel::clearAlertChanged, this, &MenuView::refreshClearAlert);
    connect(&m_model, &MenuModel::rowsChanged, this, &MenuView::buildRows);
    connect(&m_model, &MenuModel::showSettingsChanged, this, [this] {
        if (!m_model.showSettings())
            return closePage();
        if (m_environment.settingsPage)
            showPage(m_environment.settingsPage(m_pageHost), QStringLiteral("Settings"),
                     [this] { m_model.setShowSettings(false); });
    });
    connect(&m_model, &MenuModel::showAddChanged, this, [this] {
        if (!m_model.showAdd())
            return closePage();
        if (m_environment.addPage)
            showPage(m_environment.addPage([this] { m_model.setShowAdd(false); }, m_pageHost),
                     QStringLiteral("Add Snippet"), [this] { m_model.setShowAdd(false); });
    });
    buildRows();
}

MenuView::~MenuView()
{
    // The lists talk to the shared flags while they go; let them go while the model still lives.
    delete m_popover;
}

QPoint MenuView::anchorOffset() const
{
    return m_stack->currentWidget() == m_main ? m_rootColumn->pos() : QPoint();
}

void MenuView::setRoom(const QRect &room)
{
    m_room = room;
    placeParts();
}

MenuRowWidget *MenuView::row(const QString &key) const
{
    return m_rows.value(key);
}

void MenuView::buildRows()
{
    closePopover();
    while (QLayoutItem *item = m_rowsLayout->takeAt(0)) {
        if (item->widget())
            retire(item->widget());
        delete item;
    }
    m_rows.clear();
    m_cancel = m_confirm = nullptr;
    for (const MenuRow &row : m_model.rows())
        addRow(row);
    m_rowsLayout->addStretch(1);
    refreshHighlight();
    refreshClearAlert();
    // Shown now, not later as a layout shows the new children of a shown widget: the menu takes
    // the rows' height at once.
    for (int i = 0; i < m_rowsLayout->count(); ++i) {
        if (QWidget *widget = m_rowsLayout->itemAt(i)->widget())
            widget->show();
    }
    placeParts();
}

void MenuView::addRow(const MenuRow &row)
{
    MenuKeyboardModel &keyboard = m_model.keyboard();
    MenuRowWidget *widget = nullptr;
    switch (row.kind) {
    case MenuRow::Kind::Divider:
        m_rowsLayout->addWidget(divider(m_rootColumn));
        return;
    case MenuRow::Kind::History:
        widget = new MenuRowWidget(QStringLiteral("History"), true, m_rootColumn);
        connect(widget, &MenuRowWidget::hovered, &keyboard, &MenuKeyboardModel::hoverHistory);
        break;
    case MenuRow::Kind::Snippets:
        widget = new MenuRowWidget(QStringLiteral("Snippets"), true, m_rootColumn);
        connect(widget, &MenuRowWidget::hovered, &keyboard, &MenuKeyboardModel::hoverSnippets);
        break;
    case MenuRow::Kind::ClearHistory:
        widget = new MenuRowWidget(QStringLiteral("Clear History"), false, m_rootColumn);
        connect(widget, &MenuRowWidget::hovered, &keyboard, &MenuKeyboardModel::hoverClear);
        connect(widget, &MenuRowWidget::clicked, &m_model, &MenuModel::clickClearRow);
        buildClearButtons(widget);
        break;
    case MenuRow::Kind::Command:
        widget = new MenuRowWidget(row.key, false, m_rootColumn);
        connect(widget, &MenuRowWidget::hovered, &keyboard,
                [&keyboard, key = row.key](bool hovering) { keyboard.hoverCommand(key, hovering); });
        connect(widget, &MenuRowWidget::clicked, &m_model, [this, key = row.key] { m_model.runCommand(key); });
        break;
    }
    m_rowsLayout->addWidget(widget);
    m_rows.insert(row.key, widget);
    keyboard.rowShown(row.key);
}

void MenuView::buildClearButtons(MenuRowWidget *row)
{
    // Compact, so the row keeps its height when they appear.
    m_cancel = new FilledButton(QStringLiteral("Cancel"), Qt::black, row);
    m_confirm = new FilledButton(QStringLiteral("Confirm?"), QColor(0xff, 0x2d, 0x55), row);
    for (QAbstractButton *button : {m_cancel, m_confirm}) {
        button->setFocusPolicy(Qt::NoFocus);
        // Their room is kept while they are hidden: the row and the menu keep their height.
        QSizePolicy policy = button->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        button->setSizePolicy(policy);
        row->rowLayout()->addWidget(button);
    }
    connect(m_cancel, &QAbstractButton::clicked, &m_model, &MenuModel::cancelClear);
    connect(m_confirm, &QAbstractButton::clicked, &m_model, &MenuModel::confirmClear);
}

void MenuView::refreshHighlight()
{
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        it.value()->setHighlighted(m_model.keyboard().hoverOver(it.key()));
}

void MenuView::refreshClearAlert()
{
    if (!m_cancel)
        return;
    const bool shown = m_model.keyboard().clearAlert();
    m_cancel->setVisible(shown);
    m_confirm->setVisible(shown);
}

void MenuView::refreshPopover()
{
    const MenuKeyboardModel &keyboard = m_model.keyboard();
    QString wanted;
    if (keyboard.showPopover(MenuKeyboardModel::historyRow) && m_rows.contains(MenuKeyboardModel::historyRow))
        wanted = MenuKeyboardModel::historyRow;
    else if (keyboard.showPopover(MenuKeyboardModel::snippetsRow))
        wanted = MenuKeyboardModel::snippetsRow;
    if (wanted == m_popoverKey && (m_popover || wanted.isEmpty()))
        return;
    closePopover();
    const MenuEnvironment::RequestPaste requestPaste = [this] { m_model.setDoPaste(true); };
    QWidget *list = nullptr;
    if (wanted == MenuKeyboardModel::historyRow && m_environment.historyList)
        list = m_environment.historyList(m_model.controls(), requestPaste, m_main);
    else if (wanted == MenuKeyboardModel::snippetsRow && m_environment.snippetList)
        list = m_environment.snippetList(m_model.controls(), requestPaste, keyboard.passedSearch(), m_main);
    if (!list)
        return;
    m_popover = list;
    m_popoverKey = wanted;
    list->installEventFilter(this);
    list->setAttribute(Qt::WA_Hover);
    // Placed before it shows: Qt sends enter and leave events to whatever is under the pointer
    // when a widget appears, and the list must not appear over the rows first.
    placeParts();
    list->show();
    setFocus(Qt::OtherFocusReason);
}

void MenuView::closePopover()
{
    if (!m_popover) {
        m_popoverKey.clear();
        return;
    }
    QWidget *old = m_popover;
    const QString key = m_popoverKey;
    m_popover = nullptr;
    m_popoverKey.clear();
    // The closed list hears no more of the flags, which are the next list's from now on.
    MenuControls &controls = m_model.controls();
    disconnect(&controls, nullptr, old, nullptr);
    for (QObject *part : old->findChildren<QObject *>())
        disconnect(&controls, nullptr, part, nullptr);
    old->removeEventFilter(this);
    retire(old);
    if (key == MenuKeyboardModel::historyRow)
        m_model.keyboard().historyPopoverClosed();
    else
        m_model.keyboard().snippetPopoverClosed();
    placeParts();
}

bool MenuView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_popover && m_popoverKey == MenuKeyboardModel::snippetsRow
        && (event->type() == QEvent::Enter || event->type() == QEvent::HoverMove))
        m_model.keyboard().pointerInSnippetPopover(true);
    if (watched == m_popover && event->type() == QEvent::LayoutRequest)
        placeParts();
    return QWidget::eventFilter(watched, event);
}

// The rows stay where the host put them; a list beside them may reach above them or to their
// left, so everything is laid out in the rows' coordinates and then moved by the bounds' corner.
void MenuView::placeParts()
{
    // As tall as the rows: without the history rows the menu is two rows high.
    const QRect root(0, 0, rootWidth, m_rootColumn->sizeHint().height());
    QRect popover;
    if (m_popover) {
        const QSize hint = m_popover->sizeHint();
        const QSize size(std::max(hint.width(), m_popover->minimumWidth()), std::clamp(hint.height(), 1, popoverMaximumHeight));
        const MenuRowWidget *anchor = m_rows.value(m_popoverKey);
        popover = popoverGeometry(root, anchor ? anchor->geometry() : QRect(0, 0, rootWidth, 0), size, m_room);
    }
    const QRect bounds = root.united(popover);
    const QPoint shift = -bounds.topLeft();
    m_rootColumn->setGeometry(root.translated(shift));
    if (m_popover)
        m_popover->setGeometry(popover.translated(shift));
    m_main->setFixedSize(bounds.size());
    if (m_stack->currentWidget() == m_main)
        setMask(QRegion(root.translated(shift)).united(popover.translated(shift)));
    updateGeometry();
}

QSize MenuView::sizeHint() const
{
    if (m_stack->currentWidget() == m_pageHost)
        return m_pageHost->sizeHint().expandedTo(QSize(rootWidth, pageMinimumHeight));
    return m_main->size();
}

bool MenuView::showsPage() const
{
    return m_stack->currentWidget() == m_pageHost;
}

void MenuView::showPage(QWidget *page, const QString &title, const std::function<void()> &back)
{
    closePage();
    closePopover();
    m_page = page;
    m_pageBack = back;
    m_pageTitle->setText(title);
    static_cast<QVBoxLayout *>(m_pageHost->layout())->addWidget(page, 1);
    m_stack->setCurrentWidget(m_pageHost);
    clearMask();
    updateGeometry();
}

void MenuView::closePage()
{
    if (m_page)
        retire(m_page);
    m_pageBack = nullptr;
    m_stack->setCurrentWidget(m_main);
    placeParts();
}

void MenuView::keyPressEvent(QKeyEvent *event)
{
    if (m_stack->currentWidget() == m_main
        && m_model.keyboard().keyPressed(event->key(), event->modifiers(), event->text())) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace kestrova
