#pragma once
// The main frame's status bar: eight panes in a fixed order (message, the view's object text,
// "LINKS", "RECHTS", caps lock, num lock, scroll lock, clock).
#include <QLabel>
#include <QStatusBar>
#include <ctime>

#include "ferolin/app/LockKeys.h"

namespace ferolin::app {

class StatusPanes : public QObject {
    Q_OBJECT
public:
    explicit StatusPanes(QStatusBar* bar);

    void setMessage(const QString& text);
    void setObjectText(const QString& text);  // the pane the view fills (id 0)
    // "LINKS" is lit while the left button is held, "RECHTS" while the right one is.
    void setMouseButtons(Qt::MouseButtons buttons);
    // "CAP", "NUM" and "SCRL" are lit while their lock key is on.
    void setLockKeys(const LockKeys& keys);
    // The clock pane shows local time as "%X" and takes the width of that text.
    void showTime(std::time_t now);

    QLabel* pane(int index) const { return panes_[index]; }
    static constexpr int kPaneCount = 8;
    enum Pane { Message, ObjectText, Left, Right, CapsLock, NumLock, ScrollLock, Clock };

private:
    QLabel* panes_[kPaneCount];
};

}  // namespace ferolin::app
