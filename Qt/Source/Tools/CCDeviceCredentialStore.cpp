#include "CCDeviceCredentialStore.h"

#include <qt6keychain/keychain.h>

#include <QPointer>
#include <QTimer>

#include <stdio.h>

bool CCDeviceCredentialStore::unavailableReported = false;

const char *CCDeviceCredentialStore::ServiceName()
{
    return "Glimmerbox login";
}

static void reportUnavailable(const QString &reason)
{
    if (!CCDeviceCredentialStore::unavailableReported)
    {
        CCDeviceCredentialStore::unavailableReported = true;
        printf("CCFBWebView: no credential store could be used (%s); the login password is not remembered\n",
               reason.toUtf8().constData());
    }
}

// A store that never answers (a keyring waiting for a prompt nobody sees) is as good as none;
// the job may still finish later.
static void watchJob(QKeychain::Job *job)
{
    QPointer<QKeychain::Job> pending(job);
    QTimer::singleShot(15000, [pending] {
        if (pending != nullptr)
        {
            reportUnavailable("no answer");
        }
    });
    job->start();
}

// True when the job worked or the entry simply is not there; a store that cannot be reached
// is said once per run.
static bool storeAnswered(QKeychain::Job *job)
{
    const QKeychain::Error error = job->error();
    if (error == QKeychain::NoError || error == QKeychain::EntryNotFound)
    {
        return true;
    }
    reportUnavailable(job->errorString());
    return false;
}

void CCDeviceCredentialStore::ReadPassword(const QString &email, QObject *context,
                                           std::function<void(bool, const QString &)> done)
{
    QKeychain::ReadPasswordJob *job = new QKeychain::ReadPasswordJob(QString::fromUtf8(ServiceName()));
    job->setAutoDelete(true);
    // Never fall back to a plain settings file: the password is kept protected or not at all.
    job->setInsecureFallback(false);
    job->setKey(email);
    QPointer<QObject> guard(context);
    QObject::connect(job, &QKeychain::Job::finished, [guard, done](QKeychain::Job *finished) {
        const bool answered = storeAnswered(finished);
        const bool found = answered && finished->error() == QKeychain::NoError;
        const QString password = found ? static_cast<QKeychain::ReadPasswordJob *>(finished)->textData() : QString();
        if (guard != nullptr && done)
        {
            done(found, password);
        }
    });
    watchJob(job);
}

void CCDeviceCredentialStore::WritePassword(const QString &email, const QString &password, std::function<void(bool)> done)
{
    QKeychain::WritePasswordJob *job = new QKeychain::WritePasswordJob(QString::fromUtf8(ServiceName()));
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(email);
    job->setTextData(password);
    QObject::connect(job, &QKeychain::Job::finished, [done](QKeychain::Job *finished) {
        const bool ok = storeAnswered(finished) && finished->error() == QKeychain::NoError;
        if (done)
        {
            done(ok);
        }
    });
    watchJob(job);
}

void CCDeviceCredentialStore::DeletePassword(const QString &email, std::function<void(bool)> done)
{
    QKeychain::DeletePasswordJob *job = new QKeychain::DeletePasswordJob(QString::fromUtf8(ServiceName()));
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(email);
    QObject::connect(job, &QKeychain::Job::finished, [done](QKeychain::Job *finished) {
        const bool ok = storeAnswered(finished);
        if (done)
        {
            done(ok);
        }
    });
    watchJob(job);
}
