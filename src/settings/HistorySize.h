#pragma once

#include "platform/Preferences.h"

#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QSlider;

namespace kestrova {

// The slider position for a stored "historySize" (a stored value outside 0…9 or NaN shows the
// nearest end, or the default, and is never written back unless the user moves the slider).
int historySliderPosition(double stored);
// The slider's label: the number of entries kept, as a whole number ("%lld").
QString historySizeLabel(double stored);

// The history-size slider row: a text, then the slider over the indexes 0…9 with the fixed end
// texts "1" and "1000", labelled with the number of entries; writes "historySize" at once.
class HistorySizeRow : public QWidget
{
    Q_OBJECT
public:
    HistorySizeRow(Preferences &preferences, const QString &text, QWidget *parent = nullptr);
    ~HistorySizeRow() override;

    QSlider *slider() const { return m_slider; }
    QLabel *valueLabel() const { return m_value; }

private:
    void refresh(double stored);

    std::unique_ptr<Preference<double>> m_historySize;
    QSlider *m_slider;
    QLabel *m_value;
};

} // namespace kestrova
