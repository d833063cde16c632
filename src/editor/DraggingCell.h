#pragma once

#include "model/Snippet.h"

#include <QObject>

namespace kestrova {

// The record being dragged out of the editor's list, or none. The application owns one cell for
// its editor window and hands the editor a reference, so the window's own fallback drop target
// can clear it too (see DropFallback).
class DraggingCell : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    const SnippetPtr &value() const { return m_value; }
    void set(SnippetPtr value);
    void clear() { set(nullptr); }

signals:
    void changed();

private:
    SnippetPtr m_value;
};

} // namespace kestrova
