#pragma once

#include "model/Snippet.h"

#include <QObject>
#include <QString>

#include <optional>

namespace kestrova {

class ObjectContext;

// The rules of the detail column for one record: the title (and, for a snippet, the content)
// written to the record and saved on every change. A save that fails keeps the typed text in
// the record, reports why in `saveFailure`, and is tried again at the next change.
class SnippetDetailModel : public QObject
{
    Q_OBJECT
public:
    enum class Field { titleField, contentField };

    // Missing title and content become the empty text here, saved with the next save.
    SnippetDetailModel(ObjectContext &viewContext, SnippetPtr snippet, QObject *parent = nullptr);

    const SnippetPtr &snippet() const { return m_snippet; }
    bool isFolder() const { return m_snippet->isFolder(); }
    QString title() const { return m_snippet->title().value_or(QString()); }
    QString content() const { return m_snippet->content().value_or(QString()); }
    void setTitle(const QString &title);
    void setContent(const QString &content);

    // The input that takes the focus each time the view comes on screen.
    Field initialFocus() const;

    // Why the last save failed, or none once a save succeeded.
    const std::optional<QString> &saveFailure() const { return m_saveFailure; }

signals:
    void saveFailureChanged();

private:
    void save();

    ObjectContext &m_viewContext;
    SnippetPtr m_snippet;
    std::optional<QString> m_saveFailure;
};

} // namespace kestrova
