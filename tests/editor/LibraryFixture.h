#pragma once

#include "editor/EditorWindowModel.h"
#include "editor/DraggingCell.h"
#include "model/ObjectContext.h"
#include "model/PersistenceController.h"
#include "support/TestSupport.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>

namespace kestrova::test {

// A saved library written as words: "A F+ B C=apple G D". F, G and H are folders, '+' stores
// a folder open, '=text' sets the content; the others are snippets titled by their word.
// Records get the orders 0, 1, … unless `orders` gives them.
class LibraryFixture
{
public:
    explicit LibraryFixture(const QString &words, const QList<int> &orders = {})
        : m_dir(testRoot() + QStringLiteral("/library-XXXXXX"))
        , store(m_dir.path(), stderr)
    {
        const QStringList list = words.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (qsizetype k = 0; k < list.size(); ++k) {
            QString word = list[k];
            const SnippetPtr record = context().insertSnippet();
            const qsizetype equals = word.indexOf(QLatin1Char('='));
            if (equals >= 0) {
                record->setContent(word.mid(equals + 1));
                word.truncate(equals);
            }
            const bool open = word.endsWith(QLatin1Char('+'));
            word.remove(QLatin1Char('+'));
            record->setId(QUuid::createUuid());
            record->setTitle(word);
            record->setIsFolder(QStringLiteral("FGH").contains(word) && word.size() == 1);
            record->setExpanded(open);
            record->setOrder(orders.isEmpty() ? int(k) : orders[k]);
        }
        if (context().save())
            qFatal("could not save the fixture library");
    }

    ObjectContext &context() { return store.viewContext(); }

    SnippetPtr record(const QString &title)
    {
        for (const SnippetPtr &snippet : context().fetchSnippets().valueOr({}))
            if (snippet->title() == title)
                return snippet;
        return nullptr;
    }

    // The titles in stored order, "A F B C G D".
    static QString sequence(const QList<SnippetPtr> &records)
    {
        QStringList titles;
        for (const SnippetPtr &record : records)
            titles << record->title().value_or(QStringLiteral("?"));
        return titles.join(QLatin1Char(' '));
    }

    // Whether the orders are exactly 0 … n − 1 in stored order.
    static bool compact(const QList<SnippetPtr> &records)
    {
        for (qsizetype k = 0; k < records.size(); ++k)
            if (records[k]->orderValue() != k)
                return false;
        return true;
    }

    // The tree written back: "A F+(B C) G(D)".
    static QString tree(const QList<SnippetNode> &snips)
    {
        QStringList out;
        for (const SnippetNode &node : snips) {
            QString word = node.snippet->title().value_or(QStringLiteral("?"));
            if (node.list) {
                QStringList members;
                for (const SnippetNode &member : *node.list)
                    members << member.snippet->title().value_or(QStringLiteral("?"));
                word += (node.expanded ? QStringLiteral("+(") : QStringLiteral("(")) + members.join(QLatin1Char(' '))
                        + QLatin1Char(')');
            }
            out << word;
        }
        return out.join(QLatin1Char(' '));
    }

    // The first row showing the record titled `title`: top-level first, then folder members.
    static RowRef row(const EditorWindowModel &model, const QString &title)
    {
        const QList<SnippetNode> &snips = model.snips();
        for (int top = 0; top < snips.size(); ++top)
            if (snips[top].snippet->title() == title)
                return {top, -1};
        for (int top = 0; top < snips.size(); ++top)
            for (int child = 0; snips[top].list && child < snips[top].list->size(); ++child)
                if ((*snips[top].list)[child].snippet->title() == title)
                    return {top, child};
        return {};
    }

private:
    QTemporaryDir m_dir;

public:
    PersistenceController store;
    DraggingCell dragging;
};

} // namespace kestrova::test
