// Locales in codesets a machine may not have installed, made for a test.
#ifndef CHAR16_TESTS_LOCALE_UTIL_H
#define CHAR16_TESTS_LOCALE_UTIL_H

#include <locale.h>
#include <stdlib.h>

#include <cstdlib>
#include <string>

// The locale localedef makes from `source` with `charmap`, built into a
// scratch directory that LOCPATH names only while it loads, then removed;
// null when localedef or its data is missing here. Free it with freelocale.
inline locale_t MakeScratchLocale(const std::string& source, const std::string& charmap) {
    char dir[] = "/tmp/char16-locale-XXXXXX";
    if (mkdtemp(dir) == nullptr) return static_cast<locale_t>(0);
    const std::string name = source + "." + charmap;
    const std::string command = "localedef -c -i " + source + " -f " + charmap + " " + std::string(dir) + "/" +
                                name + " >/dev/null 2>&1";
    locale_t locale = static_cast<locale_t>(0);
    const int status = std::system(command.c_str());
    if (status == 0 || status == 256) {  // 1: made, with warnings
        setenv("LOCPATH", dir, 1);
        locale = newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(0));
        unsetenv("LOCPATH");
    }
    std::system(("rm -rf " + std::string(dir)).c_str());
    return locale;
}

#endif  // CHAR16_TESTS_LOCALE_UTIL_H
