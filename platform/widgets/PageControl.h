#pragma once

#include <QTabWidget>

class PageTabBar;

// Pages behind tabs. change is emitted only when the user picks another tab
// (mouse, keyboard); selecting a page from code (setCurrentIndex) shows the
// page and emits nothing of the sort.
class PageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit PageControl(QWidget* parent = nullptr);

Q_SIGNALS:
    void change();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void pageChanged();

    PageTabBar* bar_;
    int userInput_ = 0;
};
