#include "app/DataCommands.h"

#include "app/SyncSetup.h"

#include "app/DeviceIdentity.h"
#include "app/LibraryArchive.h"
#include "editor/AddSnippetModel.h"
#include "model/DisplayName.h"
#include "model/PersistenceController.h"
#include "model/StoreLocation.h"
#include "model/TextLimit.h"
#include "model/Trash.h"
#include "platform/Preferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

namespace kestrova {

namespace {

CommandOutcome storeFailure(const StoreError &error)
{
    return {ExitCode::Failure, {}, error.message};
}

// One line of a text listing: line breaks and other control characters become spaces.
QString oneLine(QString text)
{
    for (QChar &c : text) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return text;
}

template <typename Ptr>
QByteArray jsonList(const QList<Ptr> &records)
{
    QJsonArray list;
    for (const auto &record : records)
        list.append(encodeRecord(*record));
    return QJsonDocument(list).toJson(QJsonDocument::Indented);
}

CommandOutcome listSnippets(const Command &command, ObjectContext &context)
{
    auto library = context.fetchSnippets();
    if (!library)
        return storeFailure(library.error());
    if (command.json)
        return {ExitCode::Ok, jsonList(library.value()), {}};
    QString text;
    bool inFolder = false;
    for (const SnippetPtr &snippet : library.value()) {
        inFolder = inFolder || snippet->isFolder();
        const bool indented = inFolder && !snippet->isFolder();
        text += (indented ? QStringLiteral("    ") : QString()) + oneLine(displayName(*snippet)) + QLatin1Char('\n');
    }
    return {ExitCode::Ok, text.toUtf8(), {}};
}

CommandOutcome listHistory(const Command &command, ObjectContext &context)
{
    auto history = context.fetchClips();
    if (!history)
        return storeFailure(history.error());
    if (command.json)
        return {ExitCode::Ok, jsonList(history.value()), {}};
    QString text;
    for (const ClipPtr &clip : history.value())
        text += QStringLiteral("%1  %2\n").arg(clip->position()).arg(oneLine(shortenedText(clip->content().value_or(QString()), 100)));
    return {ExitCode::Ok, text.toUtf8(), {}};
}

std::optional<QString> decodeUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

CommandOutcome addSnippetCommand(const Command &command, const QByteArray &input, ObjectContext &context)
{
    const auto content = decodeUtf8(input);
    if (!content)
        return {ExitCode::BadInput, {}, QStringLiteral("standard input is not UTF-8 text")};
    if (!fitsTextLimit(*content) || !fitsTextLimit(command.title))
        return {ExitCode::BadInput, {}, QStringLiteral("the %1 is larger than %2, the largest text Kestrova keeps")
                                            .arg(fitsTextLimit(*content) ? QStringLiteral("title") : QStringLiteral("content"),
                                                 maxTextSize())};
    auto library = context.fetchSnippets();
    if (!library)
        return storeFailure(library.error());
    addSnippet(context, library.value(), command.title, *content, command.folder);
    if (auto failed = context.save())
        return storeFailure(*failed);
    return {};
}

QList<QUuid> idsOf(const Command &command)
{
    QList<QUuid> ids;
    for (const QString &id : command.ids)
        ids.append(QUuid::fromString(id));
    return ids;
}

CommandOutcome listTrash(const Command &command, ObjectContext &context)
{
    auto trash = context.fetchTrash();
    if (!trash)
        return storeFailure(trash.error());
    if (command.json) {
        QJsonArray list;
        for (const ObjectContext::TrashedSnippet &entry : std::as_const(trash.value())) {
            QJsonObject object = encodeRecord(*entry.snippet);
            object.insert(QStringLiteral("deletedAt"), entry.deletedAt.toUTC().toString(Qt::ISODateWithMs));
            list.append(object);
        }
        return {ExitCode::Ok, QJsonDocument(list).toJson(QJsonDocument::Indented), {}};
    }
    QString text;
    for (const ObjectContext::TrashedSnippet &entry : std::as_const(trash.value())) {
        const QString name = entry.snippet->isFolder() ? QStringLiteral("%1/").arg(displayName(*entry.snippet))
                                                       : displayName(*entry.snippet);
        text += QStringLiteral("%1  %2  %3\n")
                    .arg(entry.snippet->id()->toString(QUuid::WithoutBraces),
                         entry.deletedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")), oneLine(name));
    }
    return {ExitCode::Ok, text.toUtf8(), {}};
}

CommandOutcome changeOutcome(const SaveError &failed)
{
    return failed ? storeFailure(*failed) : CommandOutcome{};
}

CommandOutcome exportCommand(ObjectContext &context)
{
    auto exported = exportArchive(context);
    if (auto *error = std::get_if<StoreError>(&exported))
        return storeFailure(*error);
    return {ExitCode::Ok, std::get<QByteArray>(std::move(exported)), {}};
}

CommandOutcome importCommand(const Command &command, const QByteArray &input, ObjectContext &context)
{
    const QString name = command.file == QLatin1String("-") ? QStringLiteral("standard input") : command.file;
    if (input.size() > maxCommandInput)
        return {ExitCode::BadInput, {}, QStringLiteral("%1 is too large").arg(name)};
    auto decoded = decodeArchive(input);
    if (auto *problem = std::get_if<QString>(&decoded))
        return {ExitCode::BadInput, {}, QStringLiteral("%1: %2").arg(name, *problem)};
    auto merged = importArchive(std::get<Archive>(decoded), context);
    if (auto *error = std::get_if<StoreError>(&merged))
        return storeFailure(*error);
    return {};
}

} // namespace

SnippetPtr addSnippet(ObjectContext &context, const QList<SnippetPtr> &library, const QString &title,
                      const QString &content, const std::optional<QString> &folder)
{
    NewSnippet fields{title, content, {}, noFolder};
    if (folder) {
        const auto existing = std::find_if(library.cbegin(), library.cend(), [&](const SnippetPtr &item) {
            return item->isFolder() && item->title().value_or(QString()) == *folder;
        });
        fields.selectedFolder = existing != library.cend() ? (*existing)->order() : createNewFolder;
        fields.newFolder = *folder;
    }
    return addNewSnippet(context, library, fields);
}

CommandOutcome runDataCommand(const Command &command, const QByteArray &input, ObjectContext &context)
{
    switch (command.kind) {
    case CommandKind::Snippets:
        return listSnippets(command, context);
    case CommandKind::History:
        return listHistory(command, context);
    case CommandKind::SnippetAdd:
        return addSnippetCommand(command, input, context);
    case CommandKind::SnippetDelete:
        return changeOutcome(deleteSnippets(context, idsOf(command)));
    case CommandKind::Trash:
        return listTrash(command, context);
    case CommandKind::TrashRestore:
        return changeOutcome(restoreFromTrash(context, idsOf(command)));
    case CommandKind::Export:
        return exportCommand(context);
    case CommandKind::Import:
        return importCommand(command, input, context);
    default:
        return {ExitCode::Usage, {}, QStringLiteral("not a data command")};
    }
}

CommandOutcome runDataCommandOnStore(const Command &command, const QByteArray &input)
{
    if (command.kind == CommandKind::Sync) {
        Preferences preferences;
        return runSyncCommand(command, input, preferences, nullptr);
    }
    const QString directory = storeDirectory();
    if (directory.isEmpty())
        return {ExitCode::Failure, {}, QStringLiteral("no folder for the library can be created")};
    Preferences preferences;
    PersistenceController persistence(directory, stderr);
    persistence.setDeviceIdentifier(ensureDeviceIdentifier(preferences));
    return runDataCommand(command, input, persistence.viewContext());
}

} // namespace kestrova
