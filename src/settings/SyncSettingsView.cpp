#include "settings/SyncSettingsView.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kestrova {

SyncSettingsView::SyncSettingsView(Preferences &preferences, sync::SyncService *service, QWidget *parent)
    : QWidget(parent)
    , m_model(preferences, service)
    , m_kind(new QComboBox(this))
    , m_folder(new QLineEdit(m_model.folder(), this))
    , m_url(new QLineEdit(m_model.url(), this))
    , m_user(new QLineEdit(m_model.user(), this))
    , m_password(new QLineEdit(this))
    , m_status(new QLabel(this))
    , m_folderRow(new QWidget(this))
    , m_webDavRows(new QWidget(this))
{
    m_kind->addItem(QStringLiteral("Off (this computer only)"), int(sync::SyncTarget::Kind::None));
    m_kind->addItem(QStringLiteral("Folder"), int(sync::SyncTarget::Kind::Folder));
    m_kind->addItem(QStringLiteral("WebDAV server"), int(sync::SyncTarget::Kind::WebDav));
    m_kind->setCurrentIndex(m_kind->findData(int(m_model.kind())));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(QStringLiteral("unchanged"));
    m_url->setPlaceholderText(QStringLiteral("https://example.com/remote.php/dav/files/me/Kestrova"));
    m_status->setWordWrap(true);

    auto *choose = new QPushButton(QStringLiteral("Choose…"), m_folderRow);
    auto *folderLine = new QHBoxLayout(m_folderRow);
    folderLine->setContentsMargins(0, 0, 0, 0);
    folderLine->addWidget(m_folder);
    folderLine->addWidget(choose);
    auto *webDav = new QFormLayout(m_webDavRows);
    webDav->setContentsMargins(0, 0, 0, 0);
    webDav->addRow(QStringLiteral("Address:"), m_url);
    webDav->addRow(QStringLiteral("User:"), m_user);
    webDav->addRow(QStringLiteral("Password:"), m_password);
    auto *applyButton = new QPushButton(QStringLiteral("Apply"), this);

    auto *rows = new QFormLayout(this);
    rows->addRow(QStringLiteral("Sync:"), m_kind);
    rows->addRow(m_folderRow);
    rows->addRow(m_webDavRows);
    rows->addRow(applyButton);
    rows->addRow(m_status);

    connect(m_kind, &QComboBox::currentIndexChanged, this, &SyncSettingsView::showKind);
    connect(choose, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Sync Folder"), m_folder->text());
        if (!chosen.isEmpty())
            m_folder->setText(chosen);
    });
    connect(applyButton, &QPushButton::clicked, this, &SyncSettingsView::apply);
    connect(&m_model, &SyncSettingsModel::statusChanged, this, &SyncSettingsView::refreshStatus);
    showKind();
    refreshStatus();
}

void SyncSettingsView::showKind()
{
    const auto kind = sync::SyncTarget::Kind(m_kind->currentData().toInt());
    m_folderRow->setVisible(kind == sync::SyncTarget::Kind::Folder);
    m_webDavRows->setVisible(kind == sync::SyncTarget::Kind::WebDav);
}

void SyncSettingsView::apply()
{
    const auto kind = sync::SyncTarget::Kind(m_kind->currentData().toInt());
    const QString where = kind == sync::SyncTarget::Kind::Folder ? m_folder->text() : m_url->text();
    const QString problem = m_model.apply(kind, where, m_user->text(), m_password->text());
    m_password->clear();
    if (!problem.isEmpty())
        m_status->setText(problem);
}

void SyncSettingsView::refreshStatus()
{
    m_status->setText(m_model.statusText());
}

} // namespace kestrova
