#pragma once

#include <QObject>

#include <functional>

namespace kestrova {

// A drop target of last resort for the widgets it watches (install with watch()): it takes
// plain-text drags that nothing more specific took, and on a drop runs `onDrop` and refuses the
// drop, so nothing is inserted anywhere. With `rowDragsOnly` it only takes drags of the editor's
// own rows and leaves other text to the widget (a text field still accepts text from elsewhere).
// The editor uses it for its list and detail column; the editor window can use it for its root.
class DropFallback : public QObject
{
    Q_OBJECT
public:
    DropFallback(std::function<void()> onDrop, bool rowDragsOnly, QObject *parent = nullptr);

    void watch(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_onDrop;
    bool m_rowDragsOnly;
};

} // namespace kestrova
