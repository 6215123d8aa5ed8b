// The file of the remembered login, "cache/fb.login": the e-mail address alone, or, as it was
// once written, the e-mail address, a line break and the password.
#ifndef CCREMEMBEREDLOGIN_H
#define CCREMEMBEREDLOGIN_H

#include <QString>

class CCRememberedLogin
{
public:
    // Reads the file's text (up to its first zero byte): one line is the e-mail address, two
    // lines the e-mail address and the password (legacy set); anything else leaves both empty.
    static void Parse(const char *text, QString &email, QString &password, bool &legacy);
};

#endif
