// Shared helpers for the tests: a controllable engine clock, scratch root folders and a way
// to run the real program as a separate process.
#ifndef TESTSUPPORT_H
#define TESTSUPPORT_H

#include "CCEngine.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// A clock the test moves by hand; sleeping moves it forward instantly.
class FakeClock : public CCEngineClock
{
public:
    double now() override { return seconds; }
    void sleep(double duration) override
    {
        sleeps++;
        seconds += duration;
    }

    double seconds = 0.0;
    int sleeps = 0;
};

// A fresh folder below the system's temporary folder, removed when the object goes.
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    QString path() const { return folder; }
    // Path of a file inside; parent folders are created.
    QString file(const QString &relative) const;
    bool write(const QString &relative, const QByteArray &bytes) const;
    QByteArray read(const QString &relative) const;

private:
    QString folder;
};

// Runs the given lines after the scope ends (resets of process-wide state).
class ScopeExit
{
public:
    explicit ScopeExit(std::function<void()> action) : action(std::move(action)) {}
    ~ScopeExit() { action(); }

private:
    std::function<void()> action;
};

// A copy of the real program in a root folder of its own: its "cache/" never mixes with other
// runs. Resources and the login page module are linked from the build folder.
class ProgramRoot
{
public:
    ProgramRoot();
    QString root() const { return scratch.path(); }
    QString binary() const;
    QString loginModule() const;
    ScratchFolder scratch;
};

// Pumps the Qt event loop until the condition holds or the timeout passes.
bool waitFor(const std::function<bool()> &condition, int timeoutMs);

#endif
