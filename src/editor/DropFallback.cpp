#include "editor/DropFallback.h"

#include "editor/RowDragData.h"

#include <QDropEvent>
#include <QWidget>

namespace kestrova {

DropFallback::DropFallback(std::function<void()> onDrop, QObject *parent)
    : QObject(parent)
    , m_onDrop(std::move(onDrop))
{
}

void DropFallback::watch(QWidget *widget)
{
    widget->setAcceptDrops(true);
    widget->installEventFilter(this);
}

bool DropFallback::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    auto *drop = static_cast<QDropEvent *>(event);
    if (!rowDragSerial(drop->mimeData()))
        return QObject::eventFilter(watched, event);
    if (type != QEvent::Drop) {
        drop->acceptProposedAction();
        return true;
    }
    m_onDrop();
    drop->ignore();
    return true;
}

} // namespace kestrova
