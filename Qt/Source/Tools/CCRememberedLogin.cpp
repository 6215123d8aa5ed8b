/*
 * Splits the stored login text at line breaks; all three results are reset first, so empty text or
 * three or more parts leave no login.
 */
#include "CCRememberedLogin.h"

#include <QStringList>

void CCRememberedLogin::Parse(const char *text, QString &email, QString &password, bool &legacy)
{
    email.clear();
    password.clear();
    legacy = false;
    if (text == nullptr || text[0] == 0)
    {
        return;
    }
    const QStringList parts = QString::fromUtf8(text).split('\n');
    if (parts.size() == 1)
    {
        email = parts[0];
    }
    else if (parts.size() == 2)
    {
        email = parts[0];
        password = parts[1];
        legacy = true;
    }
}
