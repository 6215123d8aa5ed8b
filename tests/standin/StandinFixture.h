// One stand-in process shared by the tests of this binary, set back to its generated state
// before every test.
#ifndef STANDINFIXTURE_H
#define STANDINFIXTURE_H

#include "StandinHarness.h"

#include <QJsonArray>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>

// Keeps one service process alive for the whole test run and gives each test a known state in it.
// gtest runs the environment's SetUp once before the first test and its TearDown after the last,
// while StandinTest::SetUp runs before each test, resets the service and fetches a token. The
// process is held in a static member because the fixtures reach it through get() and not through
// the environment object. What a test changes in the service lasts until the next reset.
class SharedStandin : public ::testing::Environment
{
public:
    static constexpr const char *Email = "tester@example.test";
    // Blanks, "+", "&", quotes and a non-ASCII letter: everything a form encoder can get wrong.
    static constexpr const char *Password = "pä ss+&'\"word";

    void SetUp() override
    {
        // The constructor blocks until the service is ready or has failed. A failure is not
        // reported here but by the ok() check in StandinTest::SetUp.
        process = std::make_unique<StandinProcess>(QStringList{
            QStringLiteral("--seed"), QStringLiteral("7"), QStringLiteral("--friends"), QStringLiteral("30"),
            QStringLiteral("--email"), QString::fromUtf8(Email), QStringLiteral("--password"), QString::fromUtf8(Password),
            QStringLiteral("--https")});
    }
    // Destroying the object stops the child process, here still within the test run and not during
    // static destruction.
    void TearDown() override { process.reset(); }
    static StandinProcess *get() { return process.get(); }

private:
    static inline std::unique_ptr<StandinProcess> process;
};

class StandinTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes first because standin() dereferences this pointer. A fatal failure in SetUp makes
        // gtest skip the test body.
        ASSERT_NE(SharedStandin::get(), nullptr);
        ASSERT_TRUE(standin().ok()) << standin().error().toStdString();
        ASSERT_TRUE(http.control(standin(), QStringLiteral("reset")).value(QStringLiteral("ok")).toBool());
        // Issued after the reset, so the token belongs to the state the test starts from.
        token = http.control(standin(), QStringLiteral("token/issue")).value(QStringLiteral("access_token")).toString();
        ASSERT_FALSE(token.isEmpty());
    }

    StandinProcess &standin() { return *SharedStandin::get(); }

    // A Graph address with the token, as the client builds it.
    QString graphUrl(const QString &path, const QString &query = QString()) const
    {
        // The token always comes first, so the query is given without a leading "?" or "&":
        // "type=square" ends up as "?access_token=T&type=square".
        return SharedStandin::get()->graph() + path + QStringLiteral("?access_token=") + token
               + (query.isEmpty() ? QString() : '&' + query);
    }
    HttpResult graphGet(const QString &path, const QString &query = QString()) { return http.get(graphUrl(path, query)); }

    QJsonObject people() { return http.controlGet(standin(), QStringLiteral("people")); }
    QJsonObject person(const QString &id) { return http.controlGet(standin(), QStringLiteral("person"), QStringLiteral("id=") + id); }
    QString userId() { return people().value(QStringLiteral("user")).toObject().value(QStringLiteral("id")).toString(); }

    // Ids of the entries of a Graph list reply.
    static QStringList ids(const QJsonObject &page)
    {
        QStringList list;
        for (const QJsonValue &entry : page.value(QStringLiteral("data")).toArray())
            list << entry.toObject().value(QStringLiteral("id")).toString();
        return list;
    }
    static QString next(const QJsonObject &page)
    {
        // Missing keys turn into empty objects and strings, so a page without a following one
        // gives an empty string.
        return page.value(QStringLiteral("paging")).toObject().value(QStringLiteral("next")).toString();
    }

    HttpClient http;
    QString token;
};

#endif
