// The platform's protected credential store (Secret Service through QtKeychain): where the
// remembered login password lives. Every operation is asynchronous, so the GUI thread never
// waits on the store; without a reachable store the password is simply not remembered.
#ifndef CCDEVICECREDENTIALSTORE_H
#define CCDEVICECREDENTIALSTORE_H

#include <QObject>
#include <QString>

#include <functional>

class CCDeviceCredentialStore
{
public:
    // Runs done(found, password) on the GUI thread once the store has answered, unless context
    // has been deleted by then.
    static void ReadPassword(const QString &email, QObject *context, std::function<void(bool, const QString &)> done);
    static void WritePassword(const QString &email, const QString &password, std::function<void(bool)> done = nullptr);
    static void DeletePassword(const QString &email, std::function<void(bool)> done = nullptr);

    // The entry's service name; every password of this program is kept under it, keyed by e-mail.
    static const char *ServiceName();

    // Whether the "no credential store" line has been printed in this run.
    static bool unavailableReported;
};

#endif
