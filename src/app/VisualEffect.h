#pragma once

#include <QWidget>

namespace kestrova {

class Compositor;

// The background behind our windows' content: the palette's window colour, slightly see-through
// where a compositor runs (a top level that shows one must be created with
// Qt::WA_TranslucentBackground when compositor.isRunning()).
class VisualEffect : public QWidget
{
    Q_OBJECT
public:
    explicit VisualEffect(const Compositor &compositor, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_translucent;
};

} // namespace kestrova
