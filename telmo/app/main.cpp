// telmo: the window, or the command line when the first argument is a command word.
#include <QApplication>
#include <QPixmap>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "telmo/app/TelmoWindow.h"
#include "telmo/cli/TelmoCommand.h"

int main(int argc, char** argv) {
    if (argc > 1 && telmo::cli::isCommandWord(argv[1])) return telmo::cli::runCommand(argc, argv);
    // A first word that is neither an option nor a file was meant as a command word.
    std::error_code ec;
    if (argc > 1 && argv[1][0] != '-' && !std::filesystem::exists(argv[1], ec))
        return telmo::cli::runCommand(argc, argv);

    QString grabFile;
    QStringList files;
    bool debugCopies = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--grab") == 0 && i + 1 < argc) {
            grabFile = QString::fromLocal8Bit(argv[++i]);
        } else if (std::strcmp(argv[i], "--debug-copies") == 0) {
            debugCopies = true;
        } else if (argv[i][0] == '-') {
            std::fprintf(stderr,
                         "telmo: unknown option '%s'\nusage: telmo [--debug-copies] [FILE...]\n"
                         "       telmo --grab FILE.png [FILE...]   (the window with FILEs and the controller's\n"
                         "                                          directory of port 1, drawn to a PNG)\n"
                         "       telmo send|list|fetch ...          (see telmo --help)\n",
                         argv[i]);
            return 2;
        } else {
            files << QString::fromLocal8Bit(argv[i]);
        }
    }
    if (!grabFile.isEmpty() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "telmo: no display for the window; on the command line: telmo send|list|fetch "
                             "(telmo --help)\n");
        return 2;
    }
    QApplication app(argc, argv);
    telmo::app::TelmoWindow window(debugCopies);
    if (!files.isEmpty()) window.addFiles(files);
    if (!grabFile.isEmpty()) {
        window.readDirectoryNow();
        window.show();
        QApplication::processEvents();
        if (!window.grab().save(grabFile)) {
            std::fprintf(stderr, "telmo: cannot write %s\n", grabFile.toLocal8Bit().constData());
            return 1;
        }
        return 0;
    }
    window.show();
    return app.exec();
}
