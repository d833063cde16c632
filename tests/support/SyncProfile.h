#pragma once

// A running profile for tests of sync between devices: its own store folder, controller and
// sync service. Header-only: tests that use it link the model and the platform.
#include "model/ObjectContext.h"
#include "model/PersistenceController.h"
#include "model/sync/SyncService.h"
#include "support/WebDavModule.h"

#include <QDir>
#include <QTest>
#include <QUuid>

namespace kestrova::test {

// How long a change may take to reach the other profile: generous for a loaded machine, yet
// under the folder's 30 s rescan, so that a folder watch missing the first change still fails.
inline constexpr int deliveryMs = 25000;

struct SyncProfile
{
    explicit SyncProfile(const QString &directory)
        : controller(made(directory))
        , service(controller, &webDavConnector)
    {
        controller.setDeviceIdentifier(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    }

    static QString made(const QString &directory)
    {
        QDir().mkpath(directory);
        return directory;
    }

    QStringList snippetContents()
    {
        QStringList contents;
        for (const SnippetPtr &snippet : controller.viewContext().fetchSnippets().valueOr({}))
            contents.append(snippet->content().value_or(QString()));
        return contents;
    }

    QStringList clipContents()
    {
        QStringList contents;
        for (const ClipPtr &clip : controller.viewContext().fetchClips().valueOr({}))
            contents.append(clip->content().value_or(QString()));
        return contents;
    }

    void addSnippet(const QString &content, int order)
    {
        SnippetPtr snippet = controller.viewContext().insertSnippet();
        snippet->setId(QUuid::createUuid());
        snippet->setContent(content);
        snippet->setOrder(order);
        QVERIFY(!controller.viewContext().save());
    }

    PersistenceController controller;
    sync::SyncService service;
};

} // namespace kestrova::test
