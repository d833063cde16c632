#include "settings/HistorySize.h"

#include "platform/PreferenceKeys.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

namespace kestrova {

int historySliderPosition(double stored)
{
    return prefs::historySizeIndex(stored);
}

QString historySizeLabel(double stored)
{
    return QString::asprintf("%lld", static_cast<long long>(prefs::historySizeLimit(stored)));
}

HistorySizeRow::HistorySizeRow(Preferences &preferences, const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_historySize(std::make_unique<Preference<double>>(prefs::historySizeCell(preferences)))
    , m_slider(new QSlider(Qt::Horizontal, this))
    , m_value(new QLabel(this))
{
    m_slider->setObjectName(QStringLiteral("historySizeSlider"));
    m_slider->setRange(0, int(prefs::values.size()) - 1);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(1);
    m_slider->setTickPosition(QSlider::TicksBelow);
    m_value->setObjectName(QStringLiteral("historySizeLabel"));
    QFont bold = m_value->font();
    bold.setBold(true);
    m_value->setFont(bold);

    auto *caption = new QLabel(text, this);
    caption->setWordWrap(true);
    auto *top = new QHBoxLayout;
    top->addWidget(caption, 1);
    top->addWidget(m_value);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("1"), this));
    bottom->addWidget(m_slider, 1);
    bottom->addWidget(new QLabel(QStringLiteral("1000"), this));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(top);
    column->addLayout(bottom);

    connect(m_slider, &QSlider::valueChanged, this, [this](int position) { m_historySize->set(double(position)); });
    m_historySize->onChange(this, [this](double stored) { refresh(stored); });
    refresh(m_historySize->value());
}

HistorySizeRow::~HistorySizeRow() = default;

void HistorySizeRow::refresh(double stored)
{
    const QSignalBlocker blocker(m_slider);
    m_slider->setValue(historySliderPosition(stored));
    m_value->setText(historySizeLabel(stored));
}

} // namespace kestrova
