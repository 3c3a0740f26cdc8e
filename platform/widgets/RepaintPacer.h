#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

// Paces the repaints of one window while it lives: at most one repaint per
// interval, the changes made in between painted together at the end of it.
//
// A long run that updates the window after every item and pumps the event
// queue would otherwise repaint the whole tree of changed widgets once per
// item. Input and every other event still go through at once; nothing is
// lost, only drawn later. A repaint held back when the pacer ends is let
// through at the next turn of the event loop.
class RepaintPacer : public QObject {
public:
    explicit RepaintPacer(QWidget* window, int intervalMs = 40);
    ~RepaintPacer() override;
    RepaintPacer(const RepaintPacer&) = delete;
    RepaintPacer& operator=(const RepaintPacer&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void release();

    QWidget* window_;
    int interval_;
    QElapsedTimer sincePaint_;
    QTimer timer_;
    bool held_ = false;
    bool releasing_ = false;
};
