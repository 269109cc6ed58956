/* A stock report, written as code for a platform whose wchar_t is 16 bits
 * (L"..." is UTF-16 there, and %ls and wcslen count its units), and built
 * here unchanged: with -fshort-wchar, over <Char16/wchar16.h>.
 *
 * It splits a list with wcstok, reads prices with wcstod, lays out lines
 * with swprintf, writes them to a UTF-8 file with fwprintf("%ls"), reads
 * the file back through mbstowcs and checks that every line came back as
 * it was written.
 *
 *   cc -fshort-wchar inventory.c $(pkg-config --cflags --libs char16)
 *   ./a.out report.txt */
#include <Char16/wchar16.h>

#include <stdio.h>
#include <string.h>

#define kMaxItems 8
#define kLine 64

static const wchar_t kStock[] =
    L"caf\u00e9 cr\u00e8me:3.50;th\u00e9 vert:2.25;\u4e2d\u6587\u4e66:12;\U0001F600 mug:7.5e0";

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "inventory.txt";
    wchar_t stock[sizeof kStock / sizeof *kStock];
    wchar_t lines[kMaxItems][kLine];
    wchar_t* saved = NULL;
    wchar_t* item;
    double total = 0;
    int items = 0, same = 0;
    char bytes[4 * kLine];
    FILE* file = fopen(path, "w");
    if (file == NULL) {
        perror(path);
        return 1;
    }

    wcscpy(stock, kStock);
    for (item = wcstok(stock, L";", &saved); item != NULL && items < kMaxItems;
         item = wcstok(NULL, L";", &saved)) {
        wchar_t* colon = wcschr(item, L':');
        double price;
        *colon = L'\0';
        price = wcstod(colon + 1, NULL);
        total += price;
        swprintf(lines[items], kLine, L"%-12ls|%6.2f|%2d units", item, price, (int)wcslen(item));
        fwprintf(file, L"%ls\n", lines[items]);
        wprintf(L"%ls\n", lines[items]);
        ++items;
    }
    fclose(file);

    /* Back through UTF-8: the file's bytes, converted line by line. */
    file = fopen(path, "r");
    if (file == NULL) {
        perror(path);
        return 1;
    }
    while (fgets(bytes, sizeof bytes, file) != NULL && same < items) {
        wchar_t back[kLine];
        bytes[strcspn(bytes, "\n")] = '\0';
        if (mbstowcs(back, bytes, kLine) != (size_t)-1 && wcscmp(back, lines[same]) == 0) ++same;
    }
    fclose(file);
    wprintf(L"%d items, %.2f in all; %d of %d lines read back unchanged\n", items, total, same, items);
    return same == items ? 0 : 1;
}
