#pragma once

#include <QWidget>

namespace kestrova {

// The background behind our windows' content: the palette's window colour, slightly see-through
// where a compositor runs (a top level that shows one must be created with
// Qt::WA_TranslucentBackground, see wantsTranslucency()).
class VisualEffect : public QWidget
{
    Q_OBJECT
public:
    explicit VisualEffect(QWidget *parent = nullptr);

    // Whether a compositor draws translucent windows on this desktop right now.
    static bool wantsTranslucency();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_translucent;
};

} // namespace kestrova
