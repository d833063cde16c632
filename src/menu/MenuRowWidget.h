#pragma once

#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;

namespace kestrova {

// One row of the menu root: its text, optionally a chevron, highlighted in the accent colour
// while the model says so. Reports the pointer entering and leaving, and clicks.
class MenuRowWidget : public QWidget
{
    Q_OBJECT
public:
    MenuRowWidget(const QString &text, bool chevron, QWidget *parent = nullptr);

    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return m_highlighted; }
    QString text() const;
    // For the Clear History row's buttons, after the text.
    QHBoxLayout *rowLayout() const { return m_layout; }

signals:
    void hovered(bool hovering);
    void clicked();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout *m_layout;
    QLabel *m_label;
    bool m_highlighted = false;
};

} // namespace kestrova
