#include "app/version.h"

#include <QApplication>
#include <QLabel>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts(fw::kVersion);
            return 0;
        }
    QApplication app(argc, argv);
    QLabel label("Frostwick");
    label.show();
    return app.exec();
}
