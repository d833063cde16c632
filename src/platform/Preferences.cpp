#include "platform/Preferences.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace kestrova {

namespace {

QString standardFileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Kestrova/Kestrova.conf");
}

QString describe(QSettings::Status status, const QString &fileName)
{
    const QFileInfo info(fileName);
    if (info.exists() && (!info.isFile() || !info.isReadable()))
        return QStringLiteral("cannot read preferences file %1").arg(fileName);
    if (status == QSettings::FormatError)
        return QStringLiteral("preferences file %1 is malformed").arg(fileName);
    if (status == QSettings::AccessError)
        return QStringLiteral("cannot read preferences file %1").arg(fileName);
    return {};
}

} // namespace

Preferences::Preferences(QObject *parent)
    : QObject(parent)
{
    open(standardFileName());
}

Preferences::Preferences(const QString &fileName, QObject *parent)
    : QObject(parent)
{
    open(fileName);
}

Preferences::~Preferences() = default;

void Preferences::open(const QString &fileName)
{
    auto settings = std::make_unique<QSettings>(fileName, QSettings::IniFormat);
    m_problem = describe(settings->status(), fileName);
    if (m_problem.isEmpty())
        m_settings = std::move(settings);
}

QString Preferences::fileName() const
{
    return m_settings ? m_settings->fileName() : QString();
}

QVariant Preferences::value(const QString &key, const QVariant &defaultValue) const
{
    if (!m_settings)
        return m_memory.value(key, defaultValue);
    return m_settings->value(key, defaultValue);
}

bool Preferences::contains(const QString &key) const
{
    return m_settings ? m_settings->contains(key) : m_memory.contains(key);
}

void Preferences::setValue(const QString &key, const QVariant &value)
{
    if (m_settings) {
        m_settings->setValue(key, value);
        m_settings->sync();
    } else {
        m_memory.insert(key, value);
    }
    emit changed(key, value);
}

PreferenceCell::PreferenceCell(Preferences &store, QString key, QVariant defaultValue, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_key(std::move(key))
    , m_default(std::move(defaultValue))
{
    connect(&m_store, &Preferences::changed, this, [this](const QString &changedKey, const QVariant &) {
        if (changedKey == m_key)
            emit changed(value());
    });
}

} // namespace kestrova
