#include "ferolin/app/StatusPanes.h"

#include <QFontMetrics>

namespace ferolin::app {
namespace {

// Indicator panes keep the width of their text and show it only while lit, as the lock
// indicators of the frame do.
QLabel* indicator(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setProperty("indicatorText", text);
    label->setMinimumWidth(QFontMetrics(label->font()).horizontalAdvance(text) + 8);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    return label;
}

void light(QLabel* label, bool on) {
    label->setText(on ? label->property("indicatorText").toString() : QString());
}

}  // namespace

StatusPanes::StatusPanes(QStatusBar* bar) : QObject(bar) {
    panes_[Message] = new QLabel(bar);
    panes_[ObjectText] = new QLabel(bar);
    panes_[Left] = indicator("LINKS", bar);
    panes_[Right] = indicator("RECHTS", bar);
    panes_[CapsLock] = indicator("CAP", bar);
    panes_[NumLock] = indicator("NUM", bar);
    panes_[ScrollLock] = indicator("SCRL", bar);
    panes_[Clock] = indicator("Time", bar);
    bar->addWidget(panes_[Message], 2);
    bar->addWidget(panes_[ObjectText], 3);
    for (int i = Left; i <= Clock; ++i) bar->addPermanentWidget(panes_[i]);
    panes_[Message]->setText("Ready");
}

void StatusPanes::setMessage(const QString& text) { panes_[Message]->setText(text); }

void StatusPanes::setObjectText(const QString& text) { panes_[ObjectText]->setText(text); }

void StatusPanes::setMouseButtons(Qt::MouseButtons buttons) {
    light(panes_[Left], buttons & Qt::LeftButton);
    light(panes_[Right], buttons & Qt::RightButton);
}

void StatusPanes::setLockKeys(const LockKeys& keys) {
    light(panes_[CapsLock], keys.caps);
    light(panes_[NumLock], keys.num);
    light(panes_[ScrollLock], keys.scroll);
}

void StatusPanes::showTime(std::time_t now) {
    char text[64] = {};
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(text, sizeof text, "%X", &local);
    QLabel* clock = panes_[Clock];
    clock->setText(QString::fromLocal8Bit(text));
    clock->setFixedWidth(QFontMetrics(clock->font()).horizontalAdvance(clock->text()) + 12);
}

}  // namespace ferolin::app
