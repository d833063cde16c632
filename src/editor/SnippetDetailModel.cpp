#include "editor/SnippetDetailModel.h"

#include "model/ObjectContext.h"

namespace kestrova {

SnippetDetailModel::SnippetDetailModel(ObjectContext &viewContext, SnippetPtr snippet, QObject *parent)
    : QObject(parent)
    , m_viewContext(viewContext)
    , m_snippet(std::move(snippet))
{
    if (!m_snippet->title())
        m_snippet->setTitle(QString());
    if (!m_snippet->isFolder() && !m_snippet->content())
        m_snippet->setContent(QString());
}

void SnippetDetailModel::setTitle(const QString &title)
{
    if (m_snippet->title() == title)
        return;
    m_snippet->setTitle(title);
    save();
}

void SnippetDetailModel::setContent(const QString &content)
{
    if (m_snippet->content() == content)
        return;
    m_snippet->setContent(content);
    save();
}

SnippetDetailModel::Field SnippetDetailModel::initialFocus() const
{
    const bool titled = !m_snippet->title().value_or(QString()).isEmpty();
    return !m_snippet->isFolder() && titled ? Field::contentField : Field::titleField;
}

void SnippetDetailModel::save()
{
    std::optional<QString> failure;
    if (const SaveError error = m_viewContext.save())
        failure = error->message;
    if (failure == m_saveFailure)
        return;
    m_saveFailure = std::move(failure);
    emit saveFailureChanged();
}

} // namespace kestrova
