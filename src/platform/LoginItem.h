#pragma once

#include <QObject>
#include <QString>

namespace kestrova {

// Whether the program starts when the user logs in. Main thread only.
class LoginItem : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isRegistered() const = 0;
    // Registers or unregisters; returns an empty text on success, else what went wrong.
    virtual QString setRegistered(bool registered) = 0;

signals:
    // After every successful setRegistered(), whichever view made it.
    void registrationChanged(bool registered);
};

// A login item of our own, for tests.
class MemoryLoginItem : public LoginItem
{
    Q_OBJECT
public:
    using LoginItem::LoginItem;

    bool isRegistered() const override { return m_registered; }
    QString setRegistered(bool registered) override;

    // The next setRegistered() fails with this text.
    void failNextWith(const QString &error) { m_failure = error; }

private:
    bool m_registered = false;
    QString m_failure;
};

} // namespace kestrova
