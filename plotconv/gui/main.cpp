// `plotconv`: with a command word it works on the command line (no display needed); otherwise it
// opens its window, with the named file open. `--grab FILE.png [FILE]` draws the window to a PNG
// and exits (for the documentation; needs no display).
#include <QApplication>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "plotconv/cli/Commands.h"
#include "plotconv/gui/CMainFrame.h"

int main(int argc, char** argv) {
    if (const int code = plotconv::cli::runCommandLine(argc, argv); code >= 0)
        return code;
    QString grabFile, file;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == "--grab" && i + 1 < argc)
            grabFile = QString::fromLocal8Bit(argv[++i]);
        else if (arg == "-platform" || arg == "-style")
            ++i;
        else if (!arg.startsWith('-'))
            file = arg;
    }
    if (!grabFile.isEmpty() && !std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") &&
        !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Halvard");
    QApplication::setApplicationName("plotconv");
    std::setlocale(LC_NUMERIC, "C");  // plot files are written with "." whatever the user's locale

    plotconv::gui::CMainFrame frame;
    if (!file.isEmpty() && !frame.openFile(file, !grabFile.isEmpty()) && !grabFile.isEmpty()) {
        std::fprintf(stderr, "plotconv: %s cannot be opened\n", file.toLocal8Bit().constData());
        return 1;
    }
    if (!grabFile.isEmpty()) {
        frame.resize(1000, 680);
        frame.show();
        QApplication::processEvents();
        if (!frame.grab().save(grabFile, "PNG")) {
            std::fprintf(stderr, "plotconv: cannot write %s\n", grabFile.toLocal8Bit().constData());
            return 1;
        }
        return 0;
    }
    frame.show();
    return app.exec();
}
