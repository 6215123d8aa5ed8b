// Any bytes as "cache/fb.login", the remembered login.
#include "FuzzSupport.h"
#include "Tools/CCRememberedLogin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    quietOutput();
    const std::string text = textOf(bytes, size);
    QString email;
    QString password;
    bool legacy = true;
    CCRememberedLogin::Parse(text.c_str(), email, password, legacy);
    // The address is one line; a password comes only with the two-line form.
    FUZZ_CHECK(!email.contains('\n') && !password.contains('\n'));
    FUZZ_CHECK(legacy || password.isEmpty());
    return 0;
}
