#pragma once

#include <QHash>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>

namespace kestrova {

// The per-user preference store (~/.config/Kestrova/Kestrova.conf). Every cell bound to a key
// reads and writes through one instance, which tells all of them about a write.
class Preferences : public QObject
{
    Q_OBJECT
public:
    // Opens the standard per-user file. When it can't be read or parsed, the store keeps
    // values in memory only, so the user's file is never overwritten with defaults.
    explicit Preferences(QObject *parent = nullptr);
    // Opens an explicit file (tests, tools).
    explicit Preferences(const QString &fileName, QObject *parent = nullptr);
    ~Preferences() override;

    QVariant value(const QString &key, const QVariant &defaultValue = {}) const;
    bool contains(const QString &key) const;
    void setValue(const QString &key, const QVariant &value);

    // Empty when the file was read fine; otherwise which file could not be read, and why.
    QString problem() const { return m_problem; }
    QString fileName() const;

signals:
    void changed(const QString &key, const QVariant &value);

private:
    void open(const QString &fileName);

    std::unique_ptr<QSettings> m_settings;
    QHash<QString, QVariant> m_memory; // used instead of m_settings when the file is unusable
    QString m_problem;
};

// One preference bound to a key and its default; reads the stored value or the default,
// writes at once, and emits changed() whenever any cell of the same key is written.
class PreferenceCell : public QObject
{
    Q_OBJECT
public:
    PreferenceCell(Preferences &store, QString key, QVariant defaultValue, QObject *parent = nullptr);

    QString key() const { return m_key; }
    QVariant defaultValue() const { return m_default; }
    QVariant value() const { return m_store.value(m_key, m_default); }
    void setValue(const QVariant &value) { m_store.setValue(m_key, value); }

signals:
    void changed(const QVariant &value);

private:
    Preferences &m_store;
    QString m_key;
    QVariant m_default;
};

// Typed front of a PreferenceCell.
template <typename T>
class Preference
{
public:
    Preference(Preferences &store, const QString &key, const T &defaultValue)
        : m_cell(std::make_unique<PreferenceCell>(store, key, QVariant::fromValue(defaultValue)))
    {
    }

    T value() const { return m_cell->value().template value<T>(); }
    void set(const T &value) { m_cell->setValue(QVariant::fromValue(value)); }
    PreferenceCell &cell() const { return *m_cell; }

    // Calls f(T) after every write of the key, as long as context lives.
    template <typename F>
    QMetaObject::Connection onChange(const QObject *context, F f) const
    {
        return QObject::connect(m_cell.get(), &PreferenceCell::changed, context,
                                [f](const QVariant &v) { f(v.template value<T>()); });
    }

private:
    std::unique_ptr<PreferenceCell> m_cell;
};

} // namespace kestrova
