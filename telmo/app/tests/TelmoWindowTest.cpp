// The window's buttons run their transfers off the user-interface thread against the simulated
// memory, fill the lists and report with the program's texts.
#include "ferolin/app/tests/QtTestEnvironment.h"

#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "telmo/app/TelmoWindow.h"
#include "telmo/tests/MemoryFixture.h"

namespace telmo::testing {
namespace {

class Window : public MemoryTest {
protected:
    void SetUp() override {
        MemoryTest::SetUp();
        ::setenv("FEROLIN_COM1", memory->devicePath().c_str(), 1);
        ::setenv("FEROLIN_HOME", dir.c_str(), 1);
        window = std::make_unique<app::TelmoWindow>();
        window->notify = [this](const QString& caption, const QString& text) {
            messages << caption + ": " + text;
        };
    }
    void TearDown() override {
        window.reset();
        ::unsetenv("FEROLIN_COM1");
        MemoryTest::TearDown();
    }
    bool waitIdle() {
        return QTest::qWaitFor([this] { return !window->busy(); }, 10000);
    }
    std::unique_ptr<app::TelmoWindow> window;
    QStringList messages;
};

TEST_F(Window, SendListAndFetchWithoutBlockingTheWindow) {
    ASSERT_TRUE(window->addFiles({QString::fromStdString(file("A.pdr", "layout").string()),
                                  QString::fromStdString(file("B.pdr", everyByteValue()).string())}));
    ASSERT_EQ(window->entries().size(), 2u);
    window->sendAll();
    EXPECT_TRUE(window->busy());
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(messages, QStringList{"Datenübertragung: Übertragung der Datei beendet !"});
    EXPECT_EQ(memory->files().size(), 2u);

    window->readDirectoryFromController();
    ASSERT_TRUE(waitIdle());
    auto* list = window->findChildren<QTreeWidget*>().at(1);
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(1)->text(0), "B.pdr");
    EXPECT_EQ(list->topLevelItem(1)->text(3), "768");

    const auto back = dir / "zurueck";
    std::filesystem::create_directory(back);
    window->setDestination(QString::fromStdString(back.string()));
    window->selectControllerFiles({"B.pdr"});
    window->fetchSelected();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(readFile(back / "B.pdr"), everyByteValue());
    EXPECT_FALSE(std::filesystem::exists(back / "A.pdr"));
}

TEST_F(Window, ATransferToASilentControllerCanBeStopped) {
    memory->setFault(ferolin::sim::Fault::Silence);
    ASSERT_TRUE(window->addFiles({QString::fromStdString(file("A.txt", "a").string()),
                                  QString::fromStdString(file("B.txt", "b").string())}));
    window->sendAll();
    QTest::qWait(300);
    ASSERT_TRUE(window->busy());
    window->cancel();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(messages, QStringList{"Fehler: Übertragung abgebrochen !"});  // and B.txt was not begun
    EXPECT_TRUE(memory->files().empty());
}

}  // namespace
}  // namespace telmo::testing
