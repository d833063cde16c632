#include "editor/AddSnippetModel.h"

#include "model/LiveQuery.h"
#include "model/ObjectContext.h"
#include "platform/Pasteboard.h"

#include <QUuid>

#include <limits>

namespace kestrova {

namespace {

constexpr int maxOrder = std::numeric_limits<qint16>::max();

SnippetPtr createRecord(ObjectContext &context, const QList<SnippetPtr> &items, int order, const QString &title,
                        const QString &content, bool isFolder)
{
    SnippetPtr record = context.insertSnippet();
    record->setId(QUuid::createUuid());
    record->setIsFolder(isFolder);
    record->setTimestamp(QDateTime::currentDateTime());
    record->setTitle(title);
    record->setContent(content);
    for (const SnippetPtr &item : items) {
        if (item->orderValue() >= order)
            item->setOrder(item->orderValue() + 1);
    }
    record->setOrder(order);
    return record;
}

int highestOrder(const QList<SnippetPtr> &items)
{
    int highest = std::numeric_limits<int>::min();
    for (const SnippetPtr &item : items)
        highest = std::max(highest, item->orderValue());
    return highest;
}

// Whether inserting at `order` (and shifting what is at or after it) passes the 16-bit range.
bool passesRange(const QList<SnippetPtr> &items, int order)
{
    return order > maxOrder || (highestOrder(items) >= order && highestOrder(items) + 1 > maxOrder);
}

} // namespace

SnippetPtr addNewSnippet(ObjectContext &context, const QList<SnippetPtr> &items, const NewSnippet &fields)
{
    const bool newFolder = fields.selectedFolder == createNewFolder;
    const auto chosen = std::find_if(items.cbegin(), items.cend(), [&](const SnippetPtr &item) {
        return item->isFolder() && item->orderValue() == fields.selectedFolder;
    });
    const SnippetPtr folder = chosen == items.cend() ? nullptr : *chosen;
    const auto firstOrder = [&] {
        if (newFolder)
            return items.isEmpty() ? 1 : items.last()->orderValue() + 1;
        if (fields.selectedFolder == noFolder || !folder)
            return fields.selectedFolder + 1;
        return folder->orderValue() + 1;
    };
    if (newFolder ? firstOrder() + 1 > maxOrder : passesRange(items, firstOrder())) {
        for (qsizetype i = 0; i < items.size(); ++i)
            items.at(i)->setOrder(int(i));
    }

    if (!newFolder)
        return createRecord(context, items, firstOrder(), fields.title, fields.text, false);
    const int folderOrder = firstOrder();
    QList<SnippetPtr> library = items;
    library.append(createRecord(context, items, folderOrder, fields.newFolder, QString(), true));
    return createRecord(context, library, folderOrder + 1, fields.title, fields.text, false);
}

AddSnippetModel::AddSnippetModel(ObjectContext &context, LiveQuery &items, bool doCopy, Pasteboard *pasteboard,
                                 std::function<void()> dismiss, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_items(&items)
    , m_doCopy(doCopy)
    , m_pasteboard(pasteboard)
    , m_dismiss(std::move(dismiss))
{
    connect(&items, &LiveQuery::changed, this, &AddSnippetModel::foldersChanged);
}

QList<SnippetPtr> AddSnippetModel::folders() const
{
    QList<SnippetPtr> result;
    if (!m_items)
        return result;
    for (const SnippetPtr &item : m_items->snippets()) {
        if (item->isFolder())
            result << item;
    }
    return result;
}

QList<AddSnippetModel::FolderChoice> AddSnippetModel::folderChoices() const
{
    QList<FolderChoice> choices{{QStringLiteral("None"), noFolder}};
    for (const SnippetPtr &folder : folders())
        choices << FolderChoice{folder->title().value_or(QString()), folder->order()};
    choices << FolderChoice{QStringLiteral("Create new folder..."), createNewFolder};
    return choices;
}

void AddSnippetModel::setSelectedFolder(int value)
{
    fields.selectedFolder = qint16(value);
    emit changed();
}

void AddSnippetModel::appear()
{
    if (!m_doCopy)
        return;
    fields.text = m_pasteboard ? m_pasteboard->string().value_or(QString()) : QString();
    emit changed();
}

void AddSnippetModel::cancel()
{
    if (m_dismiss)
        m_dismiss();
}

void AddSnippetModel::add()
{
    addNewSnippet(m_context, m_items ? m_items->snippets() : QList<SnippetPtr>(), fields);
    (void)m_context.save(); // a failed save leaves the records in the context, as for every editor command
    if (m_dismiss)
        m_dismiss();
}

} // namespace kestrova
