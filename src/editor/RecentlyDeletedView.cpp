#include "editor/RecentlyDeletedView.h"

#include "editor/RecentlyDeletedModel.h"
#include "platform/FolderIcon.h"

#include <QDialogButtonBox>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrova {

RecentlyDeletedView::RecentlyDeletedView(ObjectContext &viewContext, QWidget *parent)
    : QDialog(parent)
    , m_model(new RecentlyDeletedModel(viewContext, this))
    , m_list(new QListWidget(this))
    , m_message(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Recently Deleted"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Snippets and folders deleted in the last 30 days:"), this));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(m_list, 1);
    m_message->setWordWrap(true);
    layout->addWidget(m_message);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    m_restore = buttons->addButton(QStringLiteral("Restore"), QDialogButtonBox::ActionRole);
    layout->addWidget(buttons);
    resize(420, 320);

    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    connect(m_restore, &QPushButton::clicked, this, &RecentlyDeletedView::restoreChosen);
    connect(m_list, &QListWidget::itemSelectionChanged, this,
            [this] { m_restore->setEnabled(!m_list->selectedItems().isEmpty()); });
    connect(m_list, &QListWidget::itemActivated, this, &RecentlyDeletedView::restoreChosen);
    connect(m_model, &RecentlyDeletedModel::entriesChanged, this, &RecentlyDeletedView::showEntries);
    showEntries();
}

void RecentlyDeletedView::showEntries()
{
    m_list->clear();
    const QLocale locale;
    QIcon folder;
    for (const RecentlyDeletedModel::Entry &entry : m_model->entries()) {
        auto *item = new QListWidgetItem(
            QStringLiteral("%1 — %2").arg(entry.name, locale.toString(entry.deletedAt.toLocalTime(), QLocale::ShortFormat)), m_list);
        item->setToolTip(entry.id.toString(QUuid::WithoutBraces));
        if (!entry.folder)
            continue;
        if (folder.isNull())
            folder = folderIcon();
        item->setIcon(folder);
    }
    m_restore->setEnabled(false);
    if (m_model->error())
        m_message->setText(m_model->error()->message);
    else
        m_message->setText(m_model->entries().isEmpty() ? QStringLiteral("Nothing was deleted in the last 30 days.") : QString());
}

void RecentlyDeletedView::restoreChosen()
{
    QList<int> rows;
    for (QListWidgetItem *item : m_list->selectedItems())
        rows.append(m_list->row(item));
    if (auto failed = m_model->restore(rows))
        m_message->setText(failed->message);
}

} // namespace kestrova
