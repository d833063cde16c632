#include "settings/FirstLoadView.h"

#include "platform/LaunchAtLoginSwitch.h"
#include "platform/LoginItem.h"
#include "platform/PreferenceKeys.h"
#include "platform/Shortcut.h"
#include "platform/ShortcutRecorder.h"
#include "platform/ShortcutStore.h"
#include "platform/SwitchButton.h"
#include "settings/HistorySize.h"
#include "settings/ShortcutWayLabel.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

namespace kestrova {

namespace {

QLabel *text(const QString &string, QWidget *parent, Qt::Alignment alignment = Qt::AlignHCenter)
{
    auto *label = new QLabel(string, parent);
    label->setWordWrap(true);
    label->setAlignment(alignment);
    return label;
}

// A centred row: the recorder's label, then the recorder.
QWidget *recorderRow(const QString &label, const SettingsFacilities &facilities, const QString &name,
                     QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    layout->addWidget(new QLabel(label, row));
    layout->addWidget(new ShortcutRecorder(facilities.shortcuts, name, facilities.registration, row));
    layout->addStretch();
    return row;
}

void shortcutPage(QWidget *page, const QString &prompt, const QString &label, const SettingsFacilities &facilities,
                      const QString &name, OnboardingPages &flow)
{
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch();
    column->addWidget(text(prompt, page));
    column->addWidget(recorderRow(label, facilities, name, page));
    auto *way = new ShortcutWayLabel(facilities.shortcuts, facilities.shortcutWay, facilities.session, page);
    way->setAlignment(Qt::AlignHCenter);
    column->addWidget(way);
    column->addStretch();
    column->addWidget(new NextButton(flow, page));
}

} // namespace

NextButton::NextButton(OnboardingPages &flow, QWidget *parent)
    : QWidget(parent)
    , m_flow(flow)
    , m_back(new QPushButton(QStringLiteral("Back"), this))
    , m_forward(new QPushButton(this))
{
    m_back->setObjectName(QStringLiteral("backButton"));
    m_forward->setObjectName(QStringLiteral("forwardButton"));
    m_forward->setDefault(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_back);
    row->addStretch();
    row->addWidget(m_forward);
    connect(m_back, &QPushButton::clicked, &flow, &OnboardingPages::back);
    connect(m_forward, &QPushButton::clicked, &flow, &OnboardingPages::next);
    connect(&flow, &OnboardingPages::changed, this, &NextButton::refresh);
    refresh();
}

void NextButton::refresh()
{
    m_back->setVisible(m_flow.showsBack());
    m_forward->setText(m_flow.buttonText());
}

WelcomeView::WelcomeView(OnboardingPages &flow, QWidget *parent)
    : QWidget(parent)
{
    auto *title = text(QStringLiteral("Welcome to Kestrova"), this);
    QFont large = title->font();
    large.setPointSizeF(large.pointSizeF() * 2.4);
    large.setBold(true);
    title->setFont(large);
    auto *shadow = new QGraphicsDropShadowEffect(title);
    shadow->setBlurRadius(5);
    shadow->setOffset(0, 0);
    shadow->setColor(palette().color(QPalette::WindowText));
    title->setGraphicsEffect(shadow);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(title);
    column->addStretch();
    column->addWidget(text(QStringLiteral("Let's quickly set up some key features."), this));
    column->addStretch();
    column->addWidget(new NextButton(flow, this));
}

PasteMenuShortcutView::PasteMenuShortcutView(const SettingsFacilities &facilities, OnboardingPages &flow,
                                             QWidget *parent)
    : QWidget(parent)
{
    shortcutPage(this, QStringLiteral("Choose a keyboard shortcut to bring up the Paste menu"),
                 QStringLiteral("Default: Shift + Super + V: "), facilities, shortcuts::contextHotKey, flow);
}

AddSnippetShortcutView::AddSnippetShortcutView(const SettingsFacilities &facilities, OnboardingPages &flow,
                                               QWidget *parent)
    : QWidget(parent)
{
    shortcutPage(this, QStringLiteral("Choose a keyboard shortcut to quickly add a new Snippet"),
                 QStringLiteral("Default: Shift + Super + C: "), facilities, shortcuts::addHotKey, flow);
}

ClipHistoryToggleView::ClipHistoryToggleView(const SettingsFacilities &facilities, OnboardingPages &flow,
                                             QWidget *parent)
    : QWidget(parent)
    , m_clipHistory(std::make_unique<Preference<bool>>(prefs::clipHistoryCell(facilities.preferences)))
    , m_switch(new SwitchButton(QStringLiteral("Enabling Clipboard History will save all your copied text for future "
                                               "pasting from all your synced devices:"),
                                this))
    , m_historySize(new QWidget(this))
{
    m_historySize->setObjectName(QStringLiteral("historySizeArea"));
    auto *area = new QVBoxLayout(m_historySize);
    area->setContentsMargins(0, 0, 0, 0);
    area->addStretch(1);
    area->addWidget(new HistorySizeRow(
        facilities.preferences,
        QStringLiteral("What's the maximum number of items we should keep in your Clipboard History?"), m_historySize));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The flexible spaces share the free height equally; the slider area brings its own.
    column->addWidget(m_switch);
    column->addWidget(m_historySize, 1);
    column->addStretch(1);
    column->addWidget(text(QStringLiteral("Enable this option to make sure Kestrova automatically loads each time "
                                          "you restart your computer:"),
                           this, Qt::AlignLeft));
    column->addWidget(new LaunchAtLoginSwitch(facilities.loginItem, this));
    column->addStretch(1);
    column->addWidget(new NextButton(flow, this));

    connect(m_switch, &SwitchButton::toggled, this, [this](bool on) { m_clipHistory->set(on); });
    m_clipHistory->onChange(this, [this](bool) { refresh(); });
    refresh();
}

ClipHistoryToggleView::~ClipHistoryToggleView() = default;

void ClipHistoryToggleView::refresh()
{
    const QSignalBlocker blocker(m_switch);
    m_switch->setChecked(m_clipHistory->value());
    m_historySize->setVisible(m_clipHistory->value());
}

SummaryView::SummaryView(const SettingsFacilities &facilities, OnboardingPages &flow, QWidget *parent)
    : QWidget(parent)
    , m_facilities(facilities)
    , m_lines(new QVBoxLayout)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_lines, 1);
    column->addWidget(new NextButton(flow, this));
    connect(&facilities.shortcuts, &ShortcutStore::shortcutChanged, this, &SummaryView::refresh);
    connect(&facilities.shortcuts, &ShortcutStore::desktopTriggerChanged, this, &SummaryView::refresh);
    connect(&facilities.preferences, &Preferences::changed, this, &SummaryView::refresh);
    connect(&facilities.loginItem, &LoginItem::registrationChanged, this, &SummaryView::refresh);
    refresh();
}

QStringList SummaryView::lines() const
{
    QStringList shown;
    for (const QLabel *label : findChildren<QLabel *>(QStringLiteral("summaryLine")))
        shown << label->text();
    return shown;
}

void SummaryView::showEvent(QShowEvent *event)
{
    refresh();
    QWidget::showEvent(event);
}

void SummaryView::refresh()
{
    while (QLayoutItem *item = m_lines->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Each line with a flexible space before it, and one after the last.
    for (const QString &line : summaryLines(m_facilities)) {
        m_lines->addStretch();
        QLabel *label = text(line, this, Qt::AlignLeft);
        label->setObjectName(QStringLiteral("summaryLine"));
        label->setTextFormat(Qt::PlainText);
        m_lines->addWidget(label);
    }
    m_lines->addStretch();
}

FirstLoadView::FirstLoadView(const SettingsFacilities &facilities, std::function<void()> dismiss, QWidget *parent)
    : QWidget(parent)
    , m_model(facilities.preferences, std::move(dismiss))
    , m_pages(new QStackedWidget(this))
{
    OnboardingPages &flow = m_model.flow();
    for (const OnBoardingPage page : OnboardingPages::views) {
        switch (page) {
        case OnBoardingPage::WelcomeView:
            m_pages->addWidget(new WelcomeView(flow));
            break;
        case OnBoardingPage::PasteMenuShortcutView:
            m_pages->addWidget(new PasteMenuShortcutView(facilities, flow));
            break;
        case OnBoardingPage::AddSnippetShortcutView:
            m_pages->addWidget(new AddSnippetShortcutView(facilities, flow));
            break;
        case OnBoardingPage::ClipHistoryToggleView:
            m_pages->addWidget(new ClipHistoryToggleView(facilities, flow));
            break;
        case OnBoardingPage::SummaryView:
            m_pages->addWidget(new SummaryView(facilities, flow));
            break;
        }
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 30, 30, 30);
    layout->addWidget(m_pages);
    setFixedSize(600, 400);
    connect(&flow, &OnboardingPages::changed, this, &FirstLoadView::refresh);
    refresh();
}

QWidget *FirstLoadView::currentPage() const
{
    return m_pages->currentWidget();
}

void FirstLoadView::refresh()
{
    m_pages->setCurrentIndex(int(m_model.flow().page()));
}

} // namespace kestrova
